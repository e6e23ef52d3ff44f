// ReadScore: turns the score's lines into a module. Header lines set the module's fields,
// `instrument` lines name a recipe and its parameters, `pattern` blocks hold rows of cells
// "note instrument volume effect" per channel, separated by '|'.
#include "score.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "recipes.h"

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

bool Number(const std::string& text, long low, long high, long& value, int base = 10) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, base);
  return *end == 0 && value >= low && value <= high;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "C-4", "C#4" (note 1 is C-0), "===" for key-off, "---" for none.
bool ParseNote(const std::string& text, uint8_t& note) {
  static const char* names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  if (text == "---") return note = 0, true;
  if (text == "===") return note = mxm::NoteKeyOff, true;
  if (text.size() != 3 || text[2] < '0' || text[2] > '7') return false;
  for (int i = 0; i < 12; i++)
    if (text.compare(0, 2, names[i]) == 0) return note = uint8_t((text[2] - '0') * 12 + i + 1), true;
  return false;
}

// Effect column: "..." for none, else a digit or letter 0-9/A-Z and two hex digits; "Exy" is
// the extended effect x with parameter y.
bool ParseEffect(const std::string& text, uint8_t& code, uint8_t& parameter) {
  if (text.size() != 3) return false;
  char c = text[0];
  int high = HexDigit(text[1]), low = HexDigit(text[2]);
  if (high < 0 || low < 0) return false;
  int number = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : -1;
  if (number < 0) return false;
  if (number == 0x0E) {
    code = uint8_t(mxm::ExtendedEffectBase + high);
    parameter = uint8_t(low);
  } else {
    code = uint8_t(number);
    parameter = uint8_t(high * 16 + low);
  }
  return true;
}

bool ParseCell(const std::string& text, uint32_t row, uint8_t channel, mxm::EventModel& event,
               std::string& error) {
  std::vector<std::string> parts = Words(text);
  if (parts.size() != 4) return error = "a cell needs note, instrument, volume and effect", false;
  event = mxm::EventModel();
  event.row = row;
  event.channel = channel;
  if (!ParseNote(parts[0], event.note)) return error = "bad note '" + parts[0] + "'", false;
  long value = 0;
  if (parts[1] != "..") {
    if (!Number(parts[1], 1, mxm::MaxInstruments, value, 16))
      return error = "bad instrument '" + parts[1] + "'", false;
    event.instrument = uint8_t(value);
  }
  if (event.note || event.instrument) event.fields |= mxm::EventNoteInstrument;
  if (parts[2] != "..") {
    if (!Number(parts[2], 0, 255, value, 16)) return error = "bad volume '" + parts[2] + "'", false;
    event.volume = uint8_t(value);
    event.fields |= mxm::EventVolume;
  }
  if (parts[3] != "...") {
    if (!ParseEffect(parts[3], event.effect, event.parameter))
      return error = "bad effect '" + parts[3] + "'", false;
    event.fields |= mxm::EventEffect;
  }
  return true;
}

// "POS:VALUE,POS:VALUE,..." with absolute tick positions, stored as ticks to the next point.
bool ParseEnvelope(const std::string& text, mxm::Envelope& envelope, std::string& error) {
  std::vector<long> positions, values;
  std::istringstream in(text);
  std::string point;
  while (std::getline(in, point, ',')) {
    size_t colon = point.find(':');
    long position = 0, value = 0;
    if (colon == std::string::npos || !Number(point.substr(0, colon), 0, 65535, position) ||
        !Number(point.substr(colon + 1), 0, 64, value))
      return error = "bad envelope point '" + point + "'", false;
    if (!positions.empty() ? position <= positions.back() : position != 0)
      return error = "envelope positions must start at 0 and rise", false;
    positions.push_back(position);
    values.push_back(value);
  }
  if (positions.size() < 2 || positions.size() > size_t(mxm::EnvelopePoints))
    return error = "an envelope has 2 to 12 points", false;
  envelope.lastPoint = uint8_t(positions.size() - 1);
  for (size_t i = 0; i < positions.size(); i++) {
    envelope.ticks[i] = uint16_t(i + 1 < positions.size() ? positions[i + 1] - positions[i] : 0);
    envelope.value[i] = uint16_t(values[i]);
  }
  return true;
}

bool ReadInstrument(const std::vector<std::string>& words, mxm::ModuleModel& module,
                    std::string& error) {
  long number = 0;
  if (words.size() < 3 || !Number(words[1], 1, mxm::MaxInstruments, number) ||
      size_t(number) != module.instruments.size() + 1)
    return error = "instruments are numbered 1, 2, ... in order: instrument N NAME key=value...", false;
  RecipeParameters parameters;
  for (size_t i = 3; i < words.size(); i++) {
    size_t equals = words[i].find('=');
    if (equals == std::string::npos) return error = "expected key=value, not '" + words[i] + "'", false;
    parameters[words[i].substr(0, equals)] = words[i].substr(equals + 1);
  }
  mxm::InstrumentModel instrument;
  instrument.volumeEnvelope.value[0] = 64;
  instrument.panningEnvelope.value[0] = 32;
  mxm::SampleModel sample;
  std::string recipe = parameters.count("recipe") ? parameters["recipe"] : "";
  if (!SynthesizeSample(recipe, parameters, sample, error)) return false;
  long value = 0;
  auto take = [&](const char* key, long low, long high, auto& field) {
    auto found = parameters.find(key);
    if (found == parameters.end()) return true;
    if (!Number(found->second, low, high, value))
      return error = std::string("bad ") + key + "=" + found->second, false;
    field = static_cast<std::remove_reference_t<decltype(field)>>(value);
    return true;
  };
  // pitch=N: N/256 of a semitone more on the sample's pitch, for a double that beats against it.
  int16_t pitch = 0;
  if (!take("pitch", -128, 128, pitch)) return false;
  sample.relativePitch = int16_t(sample.relativePitch + pitch);
  if (!take("volume", 0, 64, sample.volume) || !take("panning", 0, 255, sample.panning) ||
      !take("fadeout", 0, 65535, instrument.fadeOut) ||
      !take("vsustain", 0, mxm::EnvelopePoints - 1, instrument.volumeEnvelope.sustainPoint))
    return false;
  // vibrato=WAVEFORM:SWEEP:DEPTH:RATE, the instrument's automatic vibrato.
  if (parameters.count("vibrato")) {
    std::istringstream in(parameters["vibrato"]);
    std::string part;
    long fields[4] = {};
    int count = 0;
    bool ok = true;
    while (ok && std::getline(in, part, ':')) {
      ok = count < 4 && Number(part, 0, count == 0 ? 3 : 255, fields[count]);
      count++;
    }
    if (!ok || count != 4) return error = "vibrato=WAVEFORM:SWEEP:DEPTH:RATE, not '" + parameters["vibrato"] + "'", false;
    instrument.vibratoWaveform = uint8_t(fields[0]);
    instrument.vibratoSweep = uint8_t(fields[1]);
    instrument.vibratoDepth = uint8_t(fields[2]);
    instrument.vibratoRate = uint8_t(fields[3]);
  }
  if (parameters.count("venv") && !ParseEnvelope(parameters["venv"], instrument.volumeEnvelope, error))
    return false;
  if (parameters.count("penv") && !ParseEnvelope(parameters["penv"], instrument.panningEnvelope, error))
    return false;
  instrument.samples.push_back(sample);
  module.instruments.push_back(instrument);
  return true;
}

}  // namespace

bool ReadScore(const std::string& text, mxm::ModuleModel& module, std::string& error) {
  module = mxm::ModuleModel();
  std::istringstream in(text);
  std::string line;
  int lineNumber = 0;
  mxm::PatternModel* pattern = nullptr;
  long lastRow = -1;
  auto fail = [&](const std::string& reason) {
    error = "line " + std::to_string(lineNumber) + ": " + reason;
    return false;
  };
  while (std::getline(in, line)) {
    lineNumber++;
    // '#' starts a comment at the line's start or after a space ("C#4" is a note).
    for (size_t i = 0; i < line.size(); i++)
      if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
        line.resize(i);
        break;
      }
    std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    const std::string& key = words[0];
    long value = 0;
    if (pattern && words[0].size() == 2 && Number(words[0], 0, 255, value)) {
      if (value <= lastRow || uint32_t(value) >= pattern->rows) return fail("rows must rise within the pattern");
      lastRow = value;
      std::string cells = line.substr(line.find(words[0]) + 2);
      std::istringstream cellStream(cells);
      std::string cell;
      uint8_t channel = 0;
      while (std::getline(cellStream, cell, '|')) {
        mxm::EventModel event;
        if (!ParseCell(cell, uint32_t(value), channel, event, error)) return fail(error);
        if (event.fields) pattern->events.push_back(event);
        if (++channel > module.channels) return fail("more cells than channels");
      }
    } else if (key == "pattern") {
      long rows = 0;
      if (words.size() != 4 || words[2] != "rows" || !Number(words[1], 0, 255, value) ||
          size_t(value) != module.patterns.size() || !Number(words[3], 1, 256, rows))
        return fail("patterns are numbered 0, 1, ... in order: pattern N rows R");
      module.patterns.emplace_back();
      pattern = &module.patterns.back();
      pattern->rows = uint32_t(rows);
      lastRow = -1;
    } else if (key == "instrument") {
      if (!ReadInstrument(words, module, error)) return fail(error);
    } else if (key == "orders") {
      for (size_t i = 1; i < words.size(); i++) {
        if (!Number(words[i], 0, 255, value)) return fail("bad order entry '" + words[i] + "'");
        module.orders.push_back(uint8_t(value));
      }
    } else if (words.size() == 2 && key == "frequencies" && (words[1] == "amiga" || words[1] == "linear")) {
      if (words[1] == "linear") module.flags |= mxm::FlagLinearFrequencies;
    } else if (words.size() == 3 && key == "periods") {
      long low = 0, high = 0;
      if (!Number(words[1], 1, 0xFFFFFF, low) || !Number(words[2], low, 0x7FFFFFFF, high))
        return fail("periods MIN MAX");
      module.minimumPeriod = uint32_t(low);
      module.maximumPeriod = uint32_t(high);
    } else if (words.size() == 2 && (key == "channels" || key == "speed" || key == "tempo" || key == "restart")) {
      long high = key == "channels" ? 32 : key == "speed" ? 31 : 255;
      if (!Number(words[1], key == "tempo" ? 32 : key == "restart" ? 0 : 1, high, value))
        return fail("bad value for " + key);
      if (key == "channels") module.channels = uint32_t(value);
      if (key == "speed") module.speed = uint8_t(value);
      if (key == "tempo") module.tempo = uint8_t(value);
      if (key == "restart") module.restartOrder = uint32_t(value);
    } else {
      return fail("cannot read '" + key + "'");
    }
  }
  for (uint8_t order : module.orders)
    if (order >= module.patterns.size()) return fail("an order names pattern " + std::to_string(order) + ", which is not in the score");
  return true;
}
