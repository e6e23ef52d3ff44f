// Checking an MXM image against the format's rules before anything in it is used: every offset,
// count and position is tested against the image's size, and the packed rows of every pattern
// below the pattern count are walked. Patterns, instrument records and samples share no bytes.
// The one definition of a valid image: MusicLoad plays it, ReadMxm reads it and WriteMxm writes
// only such images.
#pragma once
#include <cstdint>

#include "music/mxm_format.h"

struct ModuleProblem {
  uint32_t offset;   // byte offset in the image where the problem is
  char reason[124];  // one line, no trailing newline
};
static_assert(sizeof(ModuleProblem) == 128);

// True when the image is a valid MXM module; otherwise false with the first problem found
// (problem may be null). sampleMemory is the most sample data it may bring: the card's 1 MiB
// for an MXM module, more for the image an XM module is read into.
bool ValidateModule(const uint8_t* image, uint32_t bytes, ModuleProblem* problem,
                    uint32_t sampleMemory = mxm::MxmSampleMemoryBytes);
// Looks for every problem it can (a broken header stops the search, a broken pattern or
// instrument stops only its own walk). Fills up to `capacity` entries and returns how many
// problems were found, which may be more.
int ListModuleProblems(const uint8_t* image, uint32_t bytes, ModuleProblem* problems,
                       int capacity, uint32_t sampleMemory = mxm::MxmSampleMemoryBytes);
