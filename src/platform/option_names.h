// Words for a command line that getopt_long refused: the option meant, the nearest name to a
// mistyped one, and values that are really the next option.
#pragma once
#include <getopt.h>

#include <string>

// Why getopt_long refused ARGUMENT (an unknown, ambiguous or mistyped option, or a value given
// to an option that takes none), as one line without the program's name, such as
// "unknown option --headles; did you mean --headless?". TABLE ends with a zero entry.
std::string ExplainRefusedOption(const char* argument, const option* table);

// "; did you mean --NAME?" for the option of TABLE nearest to WORD (with or without its
// minuses and any "=VALUE"), or an empty string when none is near.
std::string NearestOptionHint(const char* word, const option* table);

// The same for a word that is no option, such as a command: "; did you mean info?" for the
// word of WORDS (ending with a null pointer) nearest to WORD, or an empty string.
std::string NearestWordHint(const char* word, const char* const* words);

// Before getopt_long reads WORD, the next word of the command line: an empty string for a value,
// an operand, "--", a short option or a long option spelt in full (with or without "=VALUE"),
// else why it is refused. getopt_long itself would take an abbreviation (--head for --headless)
// and read -headless as -h and more.
std::string CheckOptionWord(const char* word, const option* table);

// The line for a value that getopt_long took from the next argument although that argument is an
// option (`--wav --headless`), or an empty string when VALUE is a value. NAME is the option's
// long name; a value attached with '=' is always a value, and so are "-" alone and numbers such
// as "-1". PATH: the value names a file, and the line says how to name one that starts so.
std::string RefuseOptionAsValue(const char* name, const char* value, bool attached, bool path);
