// EncodeWavHeader, EncodeWavFrames and the writes of sound frames and silence.
#include "platform/wav_encoder.h"

#include "platform/output_file.h"

namespace {
void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}
}  // namespace

void EncodeWavHeader(uint8_t* header, uint32_t rate, uint64_t frames) {
  const uint8_t riff[16] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  for (int i = 0; i < 16; i++) header[i] = riff[i];
  bool unknown = frames == WavUnknownFrames;
  uint32_t dataBytes = unknown ? 0xFFFFFFFFu : uint32_t(frames * 4);
  Put32(header + 4, unknown ? 0xFFFFFFFFu : 36 + dataBytes);
  Put32(header + 16, 16);        // format chunk size
  Put16(header + 20, 1);         // PCM
  Put16(header + 22, 2);         // channels
  Put32(header + 24, rate);
  Put32(header + 28, rate * 4);  // bytes per second
  Put16(header + 32, 4);         // bytes per frame
  Put16(header + 34, 16);        // bits per value
  header[36] = 'd', header[37] = 'a', header[38] = 't', header[39] = 'a';
  Put32(header + 40, dataBytes);
}

void EncodeWavFrames(const int16_t* frames, uint32_t count, uint8_t* out) {
  for (uint32_t i = 0; i < count * 2; i++) Put16(out + 2 * i, uint16_t(frames[i]));
}

bool WriteWavFrames(OutputFile& file, const int16_t* frames, uint32_t count) {
  constexpr uint32_t Block = 1024;
  uint8_t bytes[Block * 4];
  for (uint32_t done = 0; done < count;) {
    uint32_t n = count - done < Block ? count - done : Block;
    EncodeWavFrames(frames + 2 * done, n, bytes);
    if (!WriteOutputFile(file, bytes, size_t(n) * 4)) return false;
    done += n;
  }
  return true;
}

bool WriteSilence(int64_t frames, bool (*write)(const int16_t* frames, uint32_t count)) {
  constexpr uint32_t Block = 1024;
  static const int16_t silence[Block * 2] = {};
  for (int64_t left = frames; left > 0;) {
    uint32_t n = left < Block ? uint32_t(left) : Block;
    if (!write(silence, n)) return false;
    left -= n;
  }
  return true;
}
