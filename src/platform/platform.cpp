// The platform services, dispatched to the host chosen on the command line, and the host's
// state records.
#include "platform/platform.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/audio_out.h"
#include "platform/frame_log_hasher.h"
#include "platform/headless_outputs.h"
#include "platform/host.h"
#include "platform/platform_state.h"
#include "platform/video_encoder.h"
#include "platform/video_pieces.h"

uint8_t VgaMemory[ScreenBytes];
Dac ColourTable;
HostState Host;
AudioOutputState AudioOutput;
AudioDeviceState AudioDevice;
VideoEncoderState VideoEncoder;
VideoPiecesState VideoPieces;
HeadlessOutputState HeadlessOutputs;
FrameHasherState FrameHasher;
ExitHandler ExitProgramHandler = nullptr;

void ResetHost() {
  HostOptions options = Host.options;
  Host = HostState{};
  Host.options = options;
  std::memset(VgaMemory, 0, sizeof VgaMemory);
  ColourTable = Dac{};
  AudioOutput = AudioOutputState{};
  AudioDevice.device = 0;
  AudioDevice.fill = nullptr;
  AudioDevice.rate = 48000;
  AudioDevice.queuedFrames = 0;
  AudioDevice.sequence.store(0);
  AudioDevice.callbackFrames.store(0);
  AudioDevice.callbackNanos.store(0);
  AudioDevice.renderedFrames = 0;
  AudioDevice.heardFloor = 0;
  AudioDevice.fade.store(AudioPlaying);
  AudioDevice.rampInLeft = 0;
  AudioDevice.held = false;
  ResetVideoEncoder();
  ResetHeadlessOutputs();
  ResetVideoPieces();
  ResetFrameHasher();
}

void HostStart() {
  if (Host.options.kind == HostKind::Headless) OpenHeadlessOutputs();
}

void HostExpectShowLength(int64_t timerTicks) { Host.expectedShowTicks = timerTicks; }

void* Allocate(size_t bytes) {
  constexpr size_t Page = 4096;
  size_t rounded = (bytes + Page - 1) / Page * Page;
  void* block = std::calloc(rounded ? rounded : Page, 1);
  if (!block) {
    std::fputs("plonkworthy: out of memory at start-up\n", stderr);
    std::exit(1);
  }
  if (Host.allocationCount < 64) Host.allocationSizes[Host.allocationCount] = uint32_t(bytes);
  Host.allocationCount++;
  Host.allocatedBytes += bytes;
  return block;
}

void SetVideoMode(int mode) {
  if (mode == VideoModeText && Host.videoMode == VideoModeGraphics && Host.options.kind == HostKind::Headless)
    EndHeadlessFrames();
  if (mode == VideoModeGraphics) {
    std::memset(VgaMemory, 0, sizeof VgaMemory);
    ColourTable = Dac{};
  }
  switch (Host.options.kind) {
    case HostKind::Window:
      if (mode == VideoModeGraphics && !WindowOpen()) {
        std::fputs("VGA Card required\n", stderr);
        ExitProgram(1);
      }
      if (mode == VideoModeText) WindowClose();
      break;
    case HostKind::Headless:
    case HostKind::Web:
      break;
  }
  Host.videoMode = mode;
}

void WaitRetrace() {
  if (Host.replaying) {
    ReplayWaitRetrace();
    return;
  }
  switch (Host.options.kind) {
    case HostKind::Window: WindowWaitRetrace(); break;
    case HostKind::Headless: HeadlessWaitRetrace(); break;
    case HostKind::Web: WebWaitRetrace(); break;
  }
}

void WritePort(uint16_t port, uint8_t value) {
  if (port == DacWriteIndexPort) {
    ColourTable.writeEntry = value;
    ColourTable.writeComponent = 0;
  } else if (port == DacDataPort) {
    ColourTable.levels[ColourTable.writeEntry * 3 + ColourTable.writeComponent] = value & 63;
    if (++ColourTable.writeComponent == 3) {
      ColourTable.writeComponent = 0;
      ColourTable.writeEntry = uint8_t(ColourTable.writeEntry + 1);
    }
  }
}

void WritePortBlock(uint16_t port, const uint8_t* values, size_t count) {
  // The common case, whole entries into the table from the start of an entry, goes straight in.
  if (port == DacDataPort && ColourTable.writeComponent == 0) {
    size_t at = size_t(ColourTable.writeEntry) * 3;
    size_t whole = count / 3 * 3;
    if (whole > sizeof ColourTable.levels - at) whole = (sizeof ColourTable.levels - at) / 3 * 3;
    for (size_t i = 0; i < whole; i++) ColourTable.levels[at + i] = values[i] & 63;
    ColourTable.writeEntry = uint8_t(ColourTable.writeEntry + whole / 3);
    values += whole;
    count -= whole;
  }
  for (size_t i = 0; i < count; i++) WritePort(port, values[i]);
}

uint8_t ReadScanCode() {
  if (Host.replaying) return 0;
  uint8_t code = Host.scanCode;
  Host.scanCodeRead = true;
  if (Host.pendingScanCode) {
    // The release of a tap: the port shows it from the next read on.
    Host.scanCode = Host.pendingScanCode;
    Host.pendingScanCode = 0;
  }
  return code;
}

void PrintText(const char* text) {
  if (Host.printsNothing) return;
  size_t length = 0;
  while (text[length] != 0 && text[length] != '$') length++;
  FILE* out = Host.signOffToStderr ? stderr : stdout;
  std::fwrite(text, 1, length, out);
  std::fflush(out);
#ifndef __EMSCRIPTEN__
  // (The web build's standard streams always look like terminals: they are the page's or node's.)
  if (length > 0) Host.textLeftOnTerminal = isatty(fileno(out)) ? out : nullptr;
#endif
}

void ExitProgram(int status) {
  // On a terminal the prompt then starts on a fresh line, as it did after the intro on DOS; a
  // file or a pipe gets exactly the text printed.
  if (Host.textLeftOnTerminal) std::fputc('\n', Host.textLeftOnTerminal);
  Host.textLeftOnTerminal = nullptr;
  std::fflush(stdout);
  if (Host.options.kind == HostKind::Headless) status = FinishHeadlessOutputs(status);
  if (ExitProgramHandler) ExitProgramHandler(status);
  std::exit(status);
}
