// mxm render: the replayer into a 16-bit stereo WAV file, for the song's length or --seconds.
#include <cmath>
#include <cstdio>

#include "module/module_file.h"
#include "module/render_wav.h"
#include "module/song_timing.h"
#include "mxm_tool.h"

int RunRender(const ToolOptions& options) {
  const char* in = options.files[0].c_str();
  const char* out = options.files[1].c_str();
  std::vector<uint8_t> image;
  mxm::ConversionLog log;
  std::string error;
  if (!mxm::LoadModuleFile(in, image, log, error)) return Complain(error), 1;
  for (const std::string& loss : log.losses) std::fprintf(stderr, "mxm: warning: %s\n", loss.c_str());
  double seconds = options.seconds;
  if (seconds == 0.0) {
    SongTiming timing;
    if (!MeasureSong(image, 0, timing, error)) return Complain(std::string(in) + ": " + error), 1;
    seconds = timing.seconds;
    if (!timing.ended) {
      seconds = 600;
      std::fprintf(stderr, "mxm: warning: the song does not come back to its start; rendering 600 s (--seconds sets it)\n");
    }
  }
  uint64_t frames = uint64_t(std::ceil(seconds * options.rate));
  std::vector<int16_t> stereo;
  if (!RenderModule(image, options.rate, frames, 0, stereo, error)) return Complain(std::string(in) + ": " + error), 1;
  std::vector<uint8_t> wav = WavBytes(stereo, options.rate);
  if (!mxm::WriteFileAtomically(out, wav.data(), wav.size(), error)) return Complain(error), 1;
  return 0;
}
