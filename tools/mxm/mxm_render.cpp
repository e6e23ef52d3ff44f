// mxm render: the replayer into a 16-bit stereo WAV file, for the song's length or --seconds.
#include <cmath>
#include <cstdio>
#include <utility>

#include "module/module_file.h"
#include "module/render_wav.h"
#include "module/song_timing.h"
#include "music/music.h"
#include "mxm_tool.h"
#include "platform/wav_encoder.h"

namespace {

// Where the rendered blocks go: converted to the WAV's bytes and written at once.
struct WavStream {
  OutputFile* file;
  std::vector<uint8_t> bytes;
};

bool WriteBlock(const int16_t* stereo, uint32_t frames, void* context) {
  WavStream& stream = *static_cast<WavStream*>(context);
  EncodeWavFrames(stereo, frames, stream.bytes.data());
  return WriteOutputFile(*stream.file, stream.bytes.data(), 4 * size_t(frames));
}

}  // namespace

int RunRender(const ToolOptions& options) {
  const char* in = options.files[0].c_str();
  OutputFile out;
  if (!OpenToolOutput(out, options.files[1].c_str(), options.builtin ? nullptr : options.files[0].c_str())) return OutputFailed;
  std::vector<uint8_t> image;
  mxm::ConversionLog log;
  std::string error;
  auto refuse = [&](const std::string& message) {
    AbandonOutputFile(out);
    Complain(message);
    return 1;
  };
  if (!LoadToolInput(options, image, log, error)) return refuse(error);
  if (!log.damage.empty()) std::fprintf(stderr, "mxm: warning: %s is cut short: %s\n", in, log.damage.c_str());
  for (const std::string& loss : log.losses) std::fprintf(stderr, "mxm: warning: %s\n", loss.c_str());
  // Decoded once, so that the measurement and the render play this image without a copy each.
  if (image[mxm::Flags] & mxm::FlagDeltaCoded) MusicDecodeSamples(image.data());
  double seconds = options.seconds;
  if (seconds == 0.0) {
    SongTiming timing;
    if (!MeasureSong(image, 0, timing, error)) return refuse(std::string(in) + ": " + error);
    seconds = timing.seconds;
    if (!timing.ended) {
      seconds = 600;
      std::fprintf(stderr, "mxm: warning: the song does not come back to its start; rendering 600 s (--seconds sets it)\n");
    }
  }
  uint64_t frames = uint64_t(std::ceil(seconds * options.rate));
  if (frames > WavMaximumFrames) return refuse("the render is too long for a WAV file");
  // The frame count is known before the render, so the header goes first with its sizes and
  // the sound follows block by block: the same bytes on a file, a pipe or a device.
  uint8_t header[WavHeaderBytes];
  EncodeWavHeader(header, options.rate, frames);
  WavStream stream{&out, std::vector<uint8_t>(4 * size_t(RenderBlockFrames))};
  if (WriteOutputFile(out, header, sizeof header) &&
      !RenderModuleBlocks(image, options.rate, frames, 0, WriteBlock, &stream, error) &&
      !error.empty())
    return refuse(std::string(in) + ": " + error);
  if (out.failed) {
    Complain(out.reason);
    AbandonOutputFile(out);
    return OutputFailed;
  }
  return CommitToolOutput(out);
}
