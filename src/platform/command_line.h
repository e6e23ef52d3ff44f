// The program's command line: fills Host.options and opens the outputs it names. Bad input
// prints one line and a usage hint on stderr and exits 2; --help and --version exit 0.
#pragma once

void ParseCommandLine(int argc, char** argv);
// Creates `path` and its parents as needed; false if it cannot be created or written.
bool PrepareOutputDirectory(const char* path);
