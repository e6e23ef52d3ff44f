// The module builder's score: a text file of header lines, instrument recipes and patterns
// written as tracker rows (see plonkworthy.score for the notation).
#pragma once
#include <string>

#include "module/mxm_model.h"

// Reads a whole score into a module, synthesizing the instruments' samples. Returns false with
// "line N: reason" otherwise.
bool ReadScore(const std::string& text, mxm::ModuleModel& module, std::string& error);
