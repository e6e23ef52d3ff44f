// The program's command line: fills Host.options, nothing more (the outputs it names are opened
// by the host). Bad input prints one line and a usage hint on stderr and exits 2; --help and
// --version exit 0.
#pragma once

void ParseCommandLine(int argc, char** argv);
