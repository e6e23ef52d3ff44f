// Reading packed pattern rows: each row is a run of channel events in increasing channel order,
// closed by a zero byte. Rows are found only by walking from the pattern's first row. The image
// has been validated by MusicLoad, so every row lies within it.
#include "music/player.h"

#include <cstring>

uint32_t ReadRow(const uint8_t* image, uint32_t offset, int channelCount, RowEvent* events) {
  std::memset(events, 0, sizeof(RowEvent) * mxm::MaxChannels);
  for (int channel = 0; channel < channelCount; channel++) {
    uint8_t header = image[offset];
    if (header == 0 || (header & mxm::EventChannelMask) != channel) continue;
    offset++;
    RowEvent& event = events[channel];
    if (header & mxm::EventNoteInstrument) {
      event.note = image[offset];
      event.instrument = image[offset + 1];
      offset += 2;
    }
    if (header & mxm::EventVolume) event.volume = image[offset++];
    if (header & mxm::EventEffect) {
      event.effect = image[offset];
      event.param = image[offset + 1];
      offset += 2;
    }
  }
  return offset + 1;  // the row's closing zero byte
}

uint32_t SkipRow(const uint8_t* image, uint32_t offset, int channelCount) {
  RowEvent events[mxm::MaxChannels];
  return ReadRow(image, offset, channelCount, events);
}
