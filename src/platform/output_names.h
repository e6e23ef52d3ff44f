// The names a headless run writes, checked against each other and against its input before
// anything is opened: two outputs on one file, or an output on the module file, are refused.
#pragma once
#include <cstddef>

// False, with one line in `reason`, when two of the run's outputs name one file or one of them
// names the module file.
bool OutputNamesApart(char* reason, size_t size);
