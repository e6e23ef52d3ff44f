// Instrument recipes of the module builder: each synthesizes one 8-bit sample (16-bit with bits=16)
// from a few numbers, with integer noise and polynomial sines, so every machine builds the same
// bytes; recipe sf2 cuts one from a SoundFont instead (soundfont.h).
#pragma once
#include <map>
#include <string>

#include "module/mxm_model.h"

using RecipeParameters = std::map<std::string, std::string>;

// The named parameter as a number within [low, high], the fallback when it is not given; a value
// that is not such a number sets error and gives the fallback.
double RecipeNumber(const RecipeParameters& parameters, const char* name, double fallback, double low,
                    double high, std::string& error);

// Fills sample.values (and the loop and relative pitch the recipe implies) for the named recipe
// (kick, snare, cymbal, bass, lead, reed, pad, sf2). Returns false with a reason for an unknown
// recipe or a bad parameter.
bool SynthesizeSample(const std::string& recipe, const RecipeParameters& parameters,
                      mxm::SampleModel& sample, std::string& error);
