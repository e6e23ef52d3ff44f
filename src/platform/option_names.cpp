// The words of a refused command line, shared by the program and the module tools.
#include "platform/option_names.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

// Edits (insert, delete, change, swap of neighbours) that turn a into b.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); i++) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); j++) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); i++)
    for (size_t j = 1; j <= b.size(); j++) {
      size_t best = std::min(d[i - 1][j] + 1, d[i][j - 1] + 1);
      best = std::min(best, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1));
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) best = std::min(best, d[i - 2][j - 2] + 1);
      d[i][j] = best;
    }
  return d[a.size()][b.size()];
}

// The names that start with NAME (an abbreviation is not taken: it would change meaning when a
// name is added), else the nearest one if it is near enough to be a slip: one edit, a third of
// a long name at most; as "; did you mean PREFIXa or PREFIXb?", or empty.
std::string NearestHint(const std::string& name, const std::vector<const char*>& names, const char* prefix) {
  if (name.empty()) return "";
  std::vector<const char*> starting;
  for (const char* candidate : names)
    if (!std::strncmp(candidate, name.c_str(), name.size())) starting.push_back(candidate);
  if (starting.empty()) {
    size_t nearestDistance = std::max<size_t>(1, name.size() / 3) + 1;
    for (const char* candidate : names) {
      size_t distance = EditDistance(name, candidate);
      if (distance < nearestDistance) nearestDistance = distance, starting = {candidate};
    }
  }
  std::string hint;
  for (size_t i = 0; i < starting.size(); i++)
    hint += (i == 0 ? "; did you mean " : i + 1 == starting.size() ? " or " : ", ") + std::string(prefix) + starting[i];
  return starting.empty() ? "" : hint + "?";
}

}  // namespace

std::string NearestOptionHint(const char* word, const option* table) {
  std::string name(word);
  name.erase(0, std::min(name.find_first_not_of('-'), size_t(2)));
  name = name.substr(0, name.find('='));
  std::vector<const char*> names;
  for (const option* o = table; o->name; o++) names.push_back(o->name);
  return NearestHint(name, names, "--");
}

std::string NearestWordHint(const char* word, const char* const* words) {
  std::vector<const char*> names;
  for (const char* const* w = words; *w; w++) names.push_back(*w);
  return NearestHint(word, names, "");
}

std::string ExplainRefusedOption(const char* argument, const option* table) {
  std::string given(argument);
  size_t equals = given.find('=');
  if (given.rfind("--", 0) == 0)
    for (const option* o = table; o->name; o++)
      if (given.substr(2, equals - 2) == o->name && o->has_arg == no_argument && equals != std::string::npos)
        return "--" + std::string(o->name) + " takes no value";
  return "unknown option " + given.substr(0, equals) + NearestOptionHint(argument, table);
}

std::string CheckOptionWord(const char* word, const option* table) {
  if (word[0] != '-' || !word[1] || !std::strcmp(word, "--")) return "";
  if (word[1] != '-') return word[2] ? ExplainRefusedOption(word, table) : "";
  std::string name(word + 2);
  name = name.substr(0, name.find('='));
  for (const option* o = table; o->name; o++)
    if (name == o->name) return "";
  return ExplainRefusedOption(word, table);
}

std::string RefuseOptionAsValue(const char* name, const char* value, bool attached, bool path) {
  // A minus and a letter, or two minuses: an option. "-" alone and "-1" are values (the one
  // standard output, the other a number that the option's own check refuses).
  bool option = value[0] == '-' && (value[1] == '-' || std::isalpha(static_cast<unsigned char>(value[1])));
  if (attached || !option) return "";
  std::string line = std::string("missing value for --") + name + " (" + value + " is an option";
  if (path) line += std::string("; ./") + value + " names a file so called";
  return line + ")";
}
