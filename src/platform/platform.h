// The machine as the intro sees it: memory, display modes, retrace, video memory, the colour
// table ports, the keyboard port, console output, exit, and the music clock. Everything above
// this header reaches the host only through it; hosts live beside it (host_*.cpp).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int VideoModeGraphics = 0x13;  // 320x200, 256 colours
constexpr int VideoModeText = 0x03;      // 80x25 text
constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;
constexpr int ScreenBytes = ScreenWidth * ScreenHeight;

constexpr uint16_t DacWriteIndexPort = 0x3C8;
constexpr uint16_t DacDataPort = 0x3C9;

constexpr uint8_t ScanCodeEscapePressed = 1;
constexpr uint8_t ScanCodeEscapeReleased = 129;

constexpr int64_t TimerHz = 1193182;  // programmable interval timer ticks per second

// Returns a new zero-filled block of at least `bytes` bytes; blocks are never freed.
void* Allocate(size_t bytes);
void SetVideoMode(int mode);
// Returns at the end of the next vertical retrace; presents the frame that video memory and the
// colour table hold at the moment of the call.
void WaitRetrace();
extern uint8_t VgaMemory[ScreenBytes];
void WritePort(uint16_t port, uint8_t value);
// The same as WritePort(port, values[i]) for i = 0..count-1, in one call (a string of OUTs).
void WritePortBlock(uint16_t port, const uint8_t* values, size_t count);
uint8_t ReadScanCode();
// Writes `text` to standard output up to the first '$' or NUL, with no line break added.
void PrintText(const char* text);
[[noreturn]] void ExitProgram(int status);

// The host's start, before the intro runs: a headless run's outputs are checked and opened (a
// bad target ends the program with one line and status 2).
void HostStart();
// How long the show will run, in timer ticks since MusicStart (0: unknown), for the video's
// progress line.
void HostExpectShowLength(int64_t timerTicks);
// The frames the run will present, *first (0: from the start) to *last (0: unknown): --frames
// must keep within them (else the run fails), --frames-out alone says what it will write, and
// --record notes a file name that says another format than MP4.
void HostExpectFrames(int64_t first, int64_t last);
// The run ends with this frame of the show (--stop-after-frames counted from the start).
void HostStopAtFrame(int64_t frame);

// The music clock (clock.cpp): timer ticks since MusicStart (0 before it), on the host's clock.
void HostMarkMusicStart();
int64_t HostTimerTicks();
// The system's monotonic clock in nanoseconds.
int64_t MonotonicNanoseconds();
// The live sound began (true) or ended (false): while it plays, a window's clock is the clock
// of the sound being heard.
void ClockFollowSound(bool following);

// Emulated VGA colour table: 256 entries of red, green, blue 6-bit levels.
struct Dac {
  uint8_t levels[768];
  uint8_t writeEntry;
  uint8_t writeComponent;
};
extern Dac ColourTable;  // written through WritePort, read by the hosts when they present

// A 6-bit colour-table level as an 8-bit intensity: 63 becomes 255, 0 stays 0.
inline uint8_t ExpandColourLevel(uint8_t level) { return uint8_t((level << 2) | (level >> 4)); }
