// The module builder's sampled instruments: samples cut from a SoundFont 2 file.
#pragma once
#include <string>
#include <vector>

#include "module/mxm_model.h"
#include "recipes.h"

// Fills `out` (full scale 1) and the sample's loop and relative pitch from the font's sample the
// parameters name. Returns false with a reason otherwise.
bool SoundFontSample(const RecipeParameters& parameters, std::vector<double>& out, mxm::SampleModel& sample,
                     std::string& error);
