// ChangeX264Settings: every key and value checked here, so that ffmpeg is never handed a
// setting it would refuse once the show is already playing.
#include "platform/x264_settings.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum class ValueKind { Name, Whole, Decimal, Deblock };

struct Key {
  const char* name;
  ValueKind kind;
  int low, high;        // Whole and Decimal
  const char* names;    // Name: the values allowed, separated by spaces
};

// preset, tune and crf first; the rest go to x264 as parameters. Threads and the GOP's
// structure are the recording's to choose and are not offered.
const Key Keys[] = {
    {"preset", ValueKind::Name, 0, 0, "ultrafast superfast veryfast faster fast medium slow slower veryslow"},
    {"tune", ValueKind::Name, 0, 0, "none film animation grain stillimage psnr ssim"},
    {"crf", ValueKind::Decimal, 0, 51, nullptr},
    {"cabac", ValueKind::Whole, 0, 1, nullptr},
    {"deblock", ValueKind::Deblock, -6, 6, nullptr},
    {"ref", ValueKind::Whole, 1, 16, nullptr},
    {"bframes", ValueKind::Whole, 0, 16, nullptr},
    {"b-adapt", ValueKind::Whole, 0, 2, nullptr},
    {"subme", ValueKind::Whole, 0, 11, nullptr},
    {"me", ValueKind::Name, 0, 0, "dia hex umh esa tesa"},
    {"trellis", ValueKind::Whole, 0, 2, nullptr},
    {"aq-mode", ValueKind::Whole, 0, 3, nullptr},
    {"8x8dct", ValueKind::Whole, 0, 1, nullptr},
    {"weightp", ValueKind::Whole, 0, 2, nullptr},
    {"mixed-refs", ValueKind::Whole, 0, 1, nullptr},
    {"fast-pskip", ValueKind::Whole, 0, 1, nullptr},
    {"mbtree", ValueKind::Whole, 0, 1, nullptr},
    {"rc-lookahead", ValueKind::Whole, 0, 250, nullptr},
    {"scenecut", ValueKind::Whole, 0, 100, nullptr},
    {"keyint", ValueKind::Whole, 1, 10000, nullptr},
};

bool WholeIn(const std::string& text, int low, int high) {
  size_t at = text[0] == '-' ? 1 : 0;
  if (at == text.size() || text.size() - at > 5) return false;
  for (size_t i = at; i < text.size(); i++) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  int value = std::stoi(text);
  return value >= low && value <= high;
}

bool Valid(const Key& key, const std::string& value) {
  if (value.empty()) return false;
  switch (key.kind) {
    case ValueKind::Name: {
      std::string names = std::string(" ") + key.names + " ";
      return value.find(' ') == std::string::npos && names.find(" " + value + " ") != std::string::npos;
    }
    case ValueKind::Whole:
      return WholeIn(value, key.low, key.high);
    case ValueKind::Decimal: {
      // A whole number with at most two decimals, e.g. 20 or 19.5.
      size_t point = value.find('.');
      if (point == std::string::npos) return WholeIn(value, key.low, key.high);
      std::string fraction = value.substr(point + 1);
      if (point == 0 || fraction.empty() || fraction.size() > 2 || !WholeIn(fraction, 0, 99)) return false;
      return WholeIn(value.substr(0, point), key.low, fraction == "0" || fraction == "00" ? key.high : key.high - 1);
    }
    case ValueKind::Deblock: {
      // The two strengths: ALPHA,BETA.
      size_t comma = value.find(',');
      return comma != std::string::npos && WholeIn(value.substr(0, comma), key.low, key.high) &&
             WholeIn(value.substr(comma + 1), key.low, key.high);
    }
  }
  return false;
}

// `params` with KEY's value set to VALUE (replacing the one there, or added at the end).
std::string SetParam(const std::string& params, const std::string& key, const std::string& value) {
  std::string result;
  bool replaced = false;
  size_t start = 0;
  while (start < params.size()) {
    size_t colon = params.find(':', start);
    std::string item = params.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (item.compare(0, key.size() + 1, key + "=") == 0) {
      item = key + "=" + value;
      replaced = true;
    }
    result += (result.empty() ? "" : ":") + item;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (!replaced) result += (result.empty() ? "" : ":") + key + "=" + value;
  return result;
}

bool Copy(char* target, size_t bytes, const std::string& text) {
  if (text.size() >= bytes) return false;
  std::memcpy(target, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

bool ChangeX264Settings(X264Settings& settings, const char* text, char* problem, int problemBytes) {
  X264Settings changed = settings;
  std::string list(text);
  size_t start = 0;
  do {
    size_t colon = list.find(':', start);
    std::string item = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    start = colon == std::string::npos ? list.size() + 1 : colon + 1;
    size_t equals = item.find('=');
    std::string name = item.substr(0, equals), value = equals == std::string::npos ? "" : item.substr(equals + 1);
    const Key* key = nullptr;
    for (const Key& k : Keys) {
      if (name == k.name) key = &k;
    }
    if (!key) {
      std::string known;
      for (const Key& k : Keys) known += (known.empty() ? "" : ", ") + std::string(k.name);
      std::snprintf(problem, size_t(problemBytes), "unknown setting '%s' (known: %s)", name.c_str(), known.c_str());
      return false;
    }
    bool fits = Valid(*key, value);
    if (fits && key == &Keys[0]) fits = Copy(changed.preset, sizeof changed.preset, value);
    else if (fits && key == &Keys[1]) fits = Copy(changed.tune, sizeof changed.tune, value);
    else if (fits && key == &Keys[2]) fits = Copy(changed.crf, sizeof changed.crf, value);
    else if (fits) fits = Copy(changed.params, sizeof changed.params, SetParam(changed.params, name, value));
    if (!fits) {
      if (key->kind == ValueKind::Name)
        std::snprintf(problem, size_t(problemBytes), "%s must be one of %s, not '%s'", key->name, key->names,
                      value.c_str());
      else if (key->kind == ValueKind::Deblock)
        std::snprintf(problem, size_t(problemBytes), "deblock must be ALPHA,BETA, each from -6 to 6, not '%s'",
                      value.c_str());
      else
        std::snprintf(problem, size_t(problemBytes), "%s must be a %s from %d to %d, not '%s'", key->name,
                      key->kind == ValueKind::Decimal ? "number" : "whole number", key->low, key->high,
                      value.c_str());
      return false;
    }
  } while (start <= list.size());
  settings = changed;
  return true;
}
