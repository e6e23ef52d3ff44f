// WriteXm and ExportXm: an MXM module as an .xm file (format version 0x0104), with packed
// patterns and per-sample delta coding, naming whatever XM cannot hold.
#include <cstdio>
#include <cstring>

#include "module/xm_reader.h"

namespace mxm {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutText(std::vector<uint8_t>& out, const char* text, size_t width) {
  size_t length = std::strlen(text);
  for (size_t i = 0; i < width; i++) out.push_back(i < length ? uint8_t(text[i]) : 0);
}

const uint8_t VibratoToXm[4] = {0, 2, 1, 3};  // MXM's E4x order to XM's sine, square, down, up

// XM envelope fields for one MXM envelope: 12 points of absolute (x, y), the count, sustain,
// loop start, loop end and the type bits.
struct XmEnvelope {
  uint16_t x[EnvelopePoints] = {}, y[EnvelopePoints] = {};
  uint8_t count = 0, sustain = 0, loopStart = 0, loopEnd = 0, type = 0;
};

XmEnvelope EnvelopeToXm(const Envelope& e, uint16_t neutral, const std::string& where,
                        ConversionLog& log) {
  XmEnvelope out;
  out.loopStart = e.loopStart;
  if (e.sustainPoint != EnvNone) {
    out.type |= 2;
    out.sustain = e.sustainPoint;
  }
  if (e.loopEnd != EnvNone) {
    out.type |= 4;
    out.loopEnd = e.loopEnd;
  }
  if (e.lastPoint >= EnvelopePoints) {
    log.losses.push_back(where + Format(": last point %ld past the 12 points", e.lastPoint));
    return out;
  }
  for (int i = e.lastPoint + 1; i < EnvelopePoints; i++)
    if (e.ticks[i] || e.value[i]) {
      log.losses.push_back(where + ": values in points past the last one are not kept");
      break;
    }
  if (e.lastPoint == 0) {
    if (e.ticks[0] != 0 || e.value[0] != neutral)
      log.losses.push_back(where + ": point 0 of an absent envelope is not kept");
    return out;
  }
  if (e.ticks[e.lastPoint] != 0)
    log.losses.push_back(where + ": ticks after the last point are not kept");
  out.type |= 1;
  out.count = uint8_t(e.lastPoint + 1);
  uint32_t position = 0;
  for (int i = 0; i <= e.lastPoint; i++) {
    if (position > 0xFFFF) {
      log.losses.push_back(where + ": the envelope is longer than XM's 65,535 ticks");
      position = 0xFFFF;
    }
    out.x[i] = uint16_t(position);
    out.y[i] = e.value[i];
    position += e.ticks[i];
  }
  return out;
}

// One row's cells, FastTracker II's way: a cell with all five fields is stored whole, any
// other is packed behind a byte saying which fields follow.
void PackCell(std::vector<uint8_t>& out, const uint8_t cell[5]) {
  uint8_t head = 0x80;
  for (int i = 0; i < 5; i++)
    if (cell[i]) head = uint8_t(head | (1u << i));
  if (head == 0x9F) {
    out.insert(out.end(), cell, cell + 5);
    return;
  }
  out.push_back(head);
  for (int i = 0; i < 5; i++)
    if (cell[i]) out.push_back(cell[i]);
}

bool EventToCell(const EventModel& event, unsigned pattern, size_t instruments, uint8_t cell[5],
                 ConversionLog& log) {
  std::string where = Format("pattern %ld row %ld channel %ld", pattern, event.row, event.channel);
  std::memset(cell, 0, 5);
  if (event.fields == 0) log.losses.push_back(where + ": an event with no fields is not kept");
  if (event.fields & EventNoteInstrument) {
    if (event.note == 0 && event.instrument == 0)
      log.losses.push_back(where + ": an empty note and instrument field is not kept");
    if (event.note > NoteKeyOff)
      log.losses.push_back(where + Format(": note value %ld is not kept", event.note));
    else
      cell[0] = event.note;
    if (event.instrument > instruments)
      // MXM ignores it; FastTracker II would take it as an empty instrument (volume 0).
      log.losses.push_back(where + Format(": instrument %ld past the count of %ld (ignored) is not kept",
                                          event.instrument, long(instruments)));
    else
      cell[1] = event.instrument;
  }
  if (event.fields & EventVolume) {
    if (event.volume == 0) log.losses.push_back(where + ": a volume-column byte of 0 is not kept");
    cell[2] = event.volume;
  }
  if (event.fields & EventEffect) {
    uint8_t code = event.effect, parameter = event.parameter;
    if (code == 0 && parameter == 0) {
      log.losses.push_back(where + ": effect 0 with parameter 0 (nothing) is not kept");
    } else if (code >= FirstIgnoredEffect) {
      log.losses.push_back(where + Format(": effect code 0x%02lx (ignored in play) is not kept", code));
    } else if (code == 0x0E) {
      log.losses.push_back(where + ": effect code 0x0E (E written without its own code) is not kept");
    } else if (code >= ExtendedEffectBase) {
      if (parameter > 15)
        log.losses.push_back(where + Format(": E%lX parameter %ld is cut to its low digit",
                                            code - ExtendedEffectBase, parameter));
      cell[3] = 0x0E;
      cell[4] = uint8_t((code - ExtendedEffectBase) << 4 | (parameter & 15));
    } else {
      cell[3] = code;
      cell[4] = parameter;
    }
  }
  return true;
}

}  // namespace

bool WriteXm(const ModuleModel& module, std::vector<uint8_t>& xm, ConversionLog& log,
             std::string& error) {
  xm.clear();
  if (module.orders.empty() || module.orders.size() > 256 || module.channels == 0 ||
      module.channels > unsigned(MaxChannels) || module.patterns.size() > 256 ||
      module.instruments.size() > 128) {
    error = "the module's counts do not fit XM";
    return false;
  }
  for (uint32_t c = 0; c < module.channels; c++)
    if (module.channelPanning[c] != 128) {
      log.losses.push_back(Format("channel %ld starts at panning %ld; XM starts every channel at the centre",
                                  c, module.channelPanning[c]));
      break;
    }
  for (uint32_t c = module.channels; c < uint32_t(MaxChannels); c++)
    if (module.channelPanning[c] != 128) {
      log.losses.push_back("panning of channels past the channel count is not kept");
      break;
    }
  if (module.flags & FlagKeepChannelPanning)
    log.losses.push_back("flag bit 1 (a new instrument keeps the channel's panning) has no XM form");
  if (module.flags & ~(FlagLinearFrequencies | FlagKeepChannelPanning | FlagDeltaCoded))
    log.losses.push_back(Format("unknown header flags 0x%02lx are not kept", module.flags));
  // Other period bounds than FastTracker II's have no XM field: the song title carries them
  // as "periods MIN MAX" for the XM reader, and other players clamp slides at their own.
  char title[32] = "";
  if (module.minimumPeriod != XmMinimumPeriod || module.maximumPeriod != XmMaximumPeriod) {
    std::snprintf(title, sizeof title, "periods %u %u", module.minimumPeriod, module.maximumPeriod);
    if (std::strlen(title) > 20)
      log.losses.push_back(Format("period bounds %ld..%ld do not fit the song title", module.minimumPeriod,
                                  module.maximumPeriod));
    else
      log.notes.push_back(Format("period bounds %ld..%ld go into the song title; other XM players clamp "
                                 "slides at %ld..%ld", module.minimumPeriod, module.maximumPeriod,
                                 XmMinimumPeriod, XmMaximumPeriod));
  }
  if (module.restartOrder >= module.orders.size())
    log.losses.push_back(Format("restart order %ld past the last order is not kept", module.restartOrder));

  PutText(xm, "Extended Module: ", 17);
  PutText(xm, std::strlen(title) <= 20 ? title : "", 20);
  xm.push_back(0x1A);
  PutText(xm, "Plonkworthy mxm", 20);
  Put16(xm, 0x0104);
  Put32(xm, 276);
  Put16(xm, uint32_t(module.orders.size()));
  Put16(xm, module.restartOrder < module.orders.size() ? module.restartOrder : 0);
  Put16(xm, module.channels);
  Put16(xm, uint32_t(module.patterns.size()));
  Put16(xm, uint32_t(module.instruments.size()));
  Put16(xm, module.flags & FlagLinearFrequencies ? 1 : 0);
  Put16(xm, module.speed);
  Put16(xm, module.tempo);
  for (size_t i = 0; i < 256; i++) xm.push_back(i < module.orders.size() ? module.orders[i] : 0);

  for (size_t n = 0; n < module.patterns.size(); n++) {
    const PatternModel& pattern = module.patterns[n];
    if (pattern.rows == 0 || pattern.rows > 256) {
      error = Format("pattern %ld has %ld rows; XM holds 1 to 256", long(n), pattern.rows);
      return false;
    }
    std::vector<uint8_t> packed;
    size_t next = 0;
    for (uint32_t row = 0; row < pattern.rows; row++)
      for (uint32_t channel = 0; channel < module.channels; channel++) {
        uint8_t cell[5] = {};
        if (next < pattern.events.size() && pattern.events[next].row == row &&
            pattern.events[next].channel == channel)
          EventToCell(pattern.events[next++], unsigned(n), module.instruments.size(), cell, log);
        PackCell(packed, cell);
      }
    Put32(xm, 9);
    xm.push_back(0);
    Put16(xm, pattern.rows);
    Put16(xm, uint32_t(packed.size()));
    xm.insert(xm.end(), packed.begin(), packed.end());
  }

  for (size_t i = 0; i < module.instruments.size(); i++) {
    const InstrumentModel& instrument = module.instruments[i];
    std::string where = Format("instrument %ld", long(i + 1));
    size_t samples = instrument.samples.size();
    if (samples > 255) {
      error = where + " has more samples than XM holds";
      return false;
    }
    size_t start = xm.size();
    Put32(xm, samples ? 263 : 29);
    PutText(xm, "", 22);
    xm.push_back(0);
    Put16(xm, uint32_t(samples));
    if (samples == 0) {
      InstrumentModel empty;
      empty.volumeEnvelope.value[0] = 64;
      empty.panningEnvelope.value[0] = 32;
      if (std::memcmp(instrument.keyMap, empty.keyMap, 96) || instrument.fadeOut ||
          instrument.vibratoWaveform || instrument.vibratoSweep || instrument.vibratoDepth ||
          instrument.vibratoRate ||
          std::memcmp(&instrument.volumeEnvelope, &empty.volumeEnvelope, sizeof(Envelope)) ||
          std::memcmp(&instrument.panningEnvelope, &empty.panningEnvelope, sizeof(Envelope)))
        log.losses.push_back(where + ": an instrument without samples keeps no settings in XM");
      continue;
    }
    Put32(xm, 40);
    xm.insert(xm.end(), instrument.keyMap, instrument.keyMap + 96);
    XmEnvelope volume = EnvelopeToXm(instrument.volumeEnvelope, 64, where + " volume envelope", log);
    XmEnvelope panning = EnvelopeToXm(instrument.panningEnvelope, 32, where + " panning envelope", log);
    for (const XmEnvelope* e : {&volume, &panning})
      for (int p = 0; p < EnvelopePoints; p++) {
        Put16(xm, e->x[p]);
        Put16(xm, e->y[p]);
      }
    for (uint8_t b : {volume.count, panning.count, volume.sustain, volume.loopStart, volume.loopEnd,
                      panning.sustain, panning.loopStart, panning.loopEnd, volume.type, panning.type})
      xm.push_back(b);
    uint8_t waveform = instrument.vibratoWaveform;
    if (waveform > 3) {
      log.losses.push_back(where + Format(": vibrato waveform %ld has no XM form", waveform));
      waveform = 0;
    }
    xm.push_back(VibratoToXm[waveform]);
    xm.push_back(instrument.vibratoSweep);
    xm.push_back(instrument.vibratoDepth);
    xm.push_back(instrument.vibratoRate);
    Put16(xm, instrument.fadeOut);
    xm.resize(start + 263, 0);  // reserved bytes, as FastTracker II writes them

    for (size_t s = 0; s < samples; s++) {
      const SampleModel& sample = instrument.samples[s];
      std::string what = where + Format(" sample %ld", long(s));
      uint32_t step = sample.sixteenBit ? 2 : 1, count = uint32_t(sample.values.size());
      if (sample.pingPong && !sample.looped)
        log.losses.push_back(what + ": ping-pong without a loop is not kept");
      int pitch = sample.relativePitch;
      if (pitch & 1) log.losses.push_back(what + ": an odd relative pitch loses its last 1/256 semitone");
      int relativeNote = pitch >> 8;  // arithmetic: rounds toward minus infinity
      int finetune = (pitch - relativeNote * 256) >> 1;
      Put32(xm, count * step);
      Put32(xm, sample.looped ? sample.loopStartValue * step : 0);
      Put32(xm, sample.looped ? (count - sample.loopStartValue) * step : 0);
      xm.push_back(sample.volume);
      xm.push_back(uint8_t(finetune));
      xm.push_back(uint8_t((sample.looped ? (sample.pingPong ? 2 : 1) : 0) | (sample.sixteenBit ? 0x10 : 0)));
      xm.push_back(sample.panning);
      xm.push_back(uint8_t(int8_t(relativeNote)));
      xm.push_back(0);
      PutText(xm, "", 22);
    }
    for (const SampleModel& sample : instrument.samples) {
      int32_t previous = 0;
      for (int16_t value : sample.values) {
        if (sample.sixteenBit) Put16(xm, uint16_t(value - previous));
        else xm.push_back(uint8_t(value - previous));
        previous = value;
      }
    }
  }
  return true;
}

bool ExportXm(const uint8_t* image, size_t size, bool lossy, std::vector<uint8_t>& xm,
              ConversionLog& log, std::string& error) {
  ModuleModel module;
  if (!ReadMxm(image, size, module, error)) return false;
  // Only an image laid out as WriteMxm lays it out comes back from XM to the same bytes.
  std::vector<uint8_t> same;
  if (!WriteMxm(module, same, error)) return false;
  if (same.size() != size || std::memcmp(same.data(), image, size) != 0) {
    size_t at = 0;
    while (at < size && at < same.size() && same[at] == image[at]) at++;
    log.losses.push_back(Format("the image is not laid out as header, instruments, patterns and samples "
                                "without gaps (first difference at byte 0x%lx), so it would not come "
                                "back to the same bytes",
                                long(at)));
  }
  if (!WriteXm(module, xm, log, error)) return false;
  if (!log.losses.empty() && !lossy) {
    error = "XM cannot hold it exactly: " + log.losses.front() +
            (log.losses.size() > 1 ? Format(" (and %ld more)", long(log.losses.size() - 1)) : "");
    return false;
  }
  if (!log.losses.empty()) return true;
  // The check of exactness: the file imports back to the same module (delta-coded, as
  // imports always are).
  std::vector<uint8_t> again, expected;
  ConversionLog back;
  module.flags |= FlagDeltaCoded;
  if (!WriteMxm(module, expected, error)) return false;
  if (ImportXm(xm.data(), xm.size(), false, again, back, error) && again == expected) return true;
  size_t at = 0;
  while (at < expected.size() && at < again.size() && again[at] == expected[at]) at++;
  error = Format("the XM written does not import back to the same module (byte 0x%lx differs)", long(at));
  return false;
}

}  // namespace mxm
