// The --wav file: 16-bit stereo PCM at 48 kHz, written under a temporary name beside the target
// and renamed into place only when the show ended well.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/audio_out.h"
#include "platform/platform_state.h"

namespace {
FILE* WavFile = nullptr;
std::string WavTemporary;
uint64_t WavFrames = 0;
bool WavFailed = false;
constexpr uint64_t MaximumDataBytes = 0xFFFFFFFFull - 36;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

bool WriteHeader() {
  uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  uint32_t dataBytes = uint32_t(WavFrames * 4);
  Put32(header + 4, 36 + dataBytes);
  Put32(header + 16, 16);                // format chunk size
  Put16(header + 20, 1);                 // PCM
  Put16(header + 22, 2);                 // channels
  Put32(header + 24, AudioFileRate);
  Put32(header + 28, AudioFileRate * 4); // bytes per second
  Put16(header + 32, 4);                 // bytes per frame
  Put16(header + 34, 16);                // bits per value
  header[36] = 'd', header[37] = 'a', header[38] = 't', header[39] = 'a';
  Put32(header + 40, dataBytes);
  return std::fseek(WavFile, 0, SEEK_SET) == 0 && std::fwrite(header, 1, 44, WavFile) == 44;
}

// Leaves no temporary file behind however the process ends.
void RemoveWavTemporary() {
  if (!WavFile) return;
  std::fclose(WavFile);
  WavFile = nullptr;
  std::remove(WavTemporary.c_str());
}
}  // namespace

bool OpenWavOutput(const char* path) {
  WavTemporary = std::string(path) + ".tmp";
  WavFile = std::fopen(WavTemporary.c_str(), "wb");
  if (!WavFile) return false;
  WavFrames = 0;
  WavFailed = false;
  static bool registered = false;
  if (!registered) std::atexit(RemoveWavTemporary);
  registered = true;
  if (!WriteHeader()) {
    RemoveWavTemporary();
    return false;
  }
  return true;
}

bool WriteWavFrames(const int16_t* frames, uint32_t count) {
  if (!WavFile || WavFailed) return false;
  if ((WavFrames + count) * 4 > MaximumDataBytes) {
    WavFailed = true;
    return false;
  }
  uint8_t bytes[4096];
  uint32_t done = 0;
  while (done < count) {
    uint32_t n = count - done < 1024 ? count - done : 1024;
    for (uint32_t i = 0; i < n * 2; i++) Put16(bytes + 2 * i, uint16_t(frames[2 * done + i]));
    if (std::fwrite(bytes, 4, n, WavFile) != n) {
      WavFailed = true;
      return false;
    }
    done += n;
  }
  WavFrames += count;
  return true;
}

int FinishWavOutput(int status) {
  if (!WavFile) return status;
  if (status != 0) {
    RemoveWavTemporary();
    return status;
  }
  bool written = !WavFailed && WriteHeader() && std::fflush(WavFile) == 0;
  written = std::fclose(WavFile) == 0 && written;
  WavFile = nullptr;
  if (!written || std::rename(WavTemporary.c_str(), Host.options.wavPath) != 0) {
    std::remove(WavTemporary.c_str());
    std::fprintf(stderr, "plonkworthy: cannot write the WAV file %s\n", Host.options.wavPath);
    return 2;
  }
  return status;
}
