// The platform services, dispatched to the host chosen on the command line.
#include "platform/platform.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/audio_out.h"
#include "platform/host.h"
#include "platform/platform_state.h"
#include "platform/record_video.h"

uint8_t VgaMemory[ScreenBytes];
Dac ColourTable;
HostState Host;
ExitHandler ExitProgramHandler = nullptr;

void ResetHost() {
  HostOptions options = Host.options;
  Host = HostState{};
  Host.options = options;
  std::memset(VgaMemory, 0, sizeof VgaMemory);
  ColourTable = Dac{};
}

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
  if (mode == VideoModeText && Host.videoMode == VideoModeGraphics) {
    WriteFinalFrameLog();
    EndRecordingProgress();
  }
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

uint8_t ReadScanCode() { return Host.scanCode; }

void PrintText(const char* text) {
  size_t length = 0;
  while (text[length] != 0 && text[length] != '$') length++;
  FILE* out = Host.signOffToStderr ? stderr : stdout;
  std::fwrite(text, 1, length, out);
  std::fflush(out);
  if (length > 0) Host.textLeftOnTerminal = isatty(fileno(out)) ? out : nullptr;
}

void ExitProgram(int status) {
  // On a terminal the prompt then starts on a fresh line, as it did after the intro on DOS; a
  // file or a pipe gets exactly the text printed.
  if (Host.textLeftOnTerminal) std::fputc('\n', Host.textLeftOnTerminal);
  Host.textLeftOnTerminal = nullptr;
  std::fflush(stdout);
  status = FinishAudioOutputs(status);
  if (Host.frameLog && Host.frameLog != stdout) {
    // The frame log was written under a temporary name; it gets its own only when complete.
    std::string temporary = std::string(Host.options.frameLogPath) + ".tmp";
    bool written = std::fclose(Host.frameLog) == 0;
    Host.frameLog = nullptr;
    bool renamed = status == 0 && written &&
                   std::rename(temporary.c_str(), Host.options.frameLogPath) == 0;
    if (!renamed) {
      std::remove(temporary.c_str());
      if (status == 0) {
        std::fprintf(stderr, "plonkworthy: cannot write the frame log %s\n", Host.options.frameLogPath);
        status = 2;
      }
    }
  }
  if (ExitProgramHandler) ExitProgramHandler(status);
  std::exit(status);
}

void HostMarkMusicStart() {
  Host.musicStarted = true;
  Host.timerTicks = 0;
  if (Host.options.kind == HostKind::Window) WindowMarkMusicStart();
  if (Host.options.kind == HostKind::Web) WebMarkMusicStart();
}

int64_t HostTimerTicks() {
  if (Host.options.kind == HostKind::Window) return WindowTimerTicks();
  if (Host.options.kind == HostKind::Web) return WebTimerTicks();
  return Host.timerTicks;
}
