// DecodeXmAdpcm: ModPlug's 4-bit ADPCM samples into plain 8-bit values.
#include "module/xm_adpcm.h"

namespace mxm {

uint32_t DecodeXmAdpcm(const uint8_t* data, size_t bytes, uint32_t count, int16_t* values) {
  if (bytes < 16) return 0;
  uint64_t available = uint64_t(bytes - 16) * 2;
  uint32_t decoded = available < count ? uint32_t(available) : count;
  int8_t value = 0;
  for (uint32_t i = 0; i < decoded; i++) {
    uint8_t packed = data[16 + i / 2];
    uint8_t index = i & 1 ? packed >> 4 : packed & 15;
    value = int8_t(value + int8_t(data[index]));
    values[i] = value;
  }
  return decoded;
}

}  // namespace mxm
