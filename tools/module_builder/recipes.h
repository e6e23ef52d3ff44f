// Instrument recipes of the module builder: each synthesizes one 8-bit sample from a few
// numbers, with integer noise and a polynomial sine, so every machine builds the same bytes.
#pragma once
#include <map>
#include <string>

#include "module/mxm_model.h"

using RecipeParameters = std::map<std::string, std::string>;

// Fills sample.values (and the loop and relative pitch the recipe implies) for the named recipe
// (kick, snare, hat, bass, lead, pad). Returns false with a reason for an unknown recipe or a
// bad parameter.
bool SynthesizeSample(const std::string& recipe, const RecipeParameters& parameters,
                      mxm::SampleModel& sample, std::string& error);
