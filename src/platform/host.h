// The hosts behind the platform services. platform.cpp switches on Host.options.kind and calls
// the matching host; only the host files know SDL or the browser.
#pragma once
#include <cstdint>

#include "platform/audio.h"

// Headless: the virtual clock (clock.cpp) moved to each retrace; the outputs are
// headless_outputs.h's.
void HeadlessWaitRetrace();
// The virtual clock moved to the end of the next retrace (clock.cpp); returns its number k,
// whose retrace ends at floor(k * TimerHz / fps).
int64_t MoveVirtualClockToNextRetrace();
// The viewer's pause: the clock stands at its reading until a seek moves it (clock.cpp).
void ClockHold();
// A seek's replay: the virtual clock from the music's start, moved by the replay's retraces.
void ClockReplay();
// The end of a seek, with frame `frame` to come next: a headless clock stands at the retrace
// before it; a paused one is held at the frame's time; a live one goes on from that time on the
// sound being heard (the device must already play from there) or on the monotonic clock.
void ClockResume(int64_t frame);

// A seek's replay: the virtual clock moved to the next retrace, nothing presented (show_control.cpp).
void ReplayWaitRetrace();

// Window (SDL2). WindowOpen returns false when there is no display to open a window on.
bool WindowOpen();
void WindowWaitRetrace();
void WindowClose();
// Draws the window's icon, `size` x `size` ARGB pixels; the program hands it in (nullptr: none).
using IconPainter = void (*)(uint32_t* argb, int size);
extern IconPainter WindowIconPainter;

// Web page (emscripten): frames go to the page's canvas, the page is the audio device and its
// sound the clock, keys come from the page (src/runtime/main_web.cpp holds the entry points the
// page calls).
void WebWaitRetrace();
void WebMarkMusicStart();
extern int32_t WebSoundRate;  // frames per second of the page's sound; set when the show starts
// The music's renderer while the page plays it (between AudioDeviceOpen and AudioDeviceClose).
extern AudioFillFunction WebSoundFill;
// Tells the page's script the numbers of the viewer's requests by their names.
void WebLearnRequests();

// FNV-1a 64 over video memory and the colour table levels: the frame log's hash.
uint64_t FrameHash();
// An 8-bit paletted PNG file of `pixels` with the colour table's `levels`, written under a
// temporary name and renamed when complete; false on failure, with the reason (a line of at most
// OutputReasonBytes) in `reason` when it is given.
bool WritePalettedPng(const char* path, const uint8_t* pixels, int width, int height,
                      const uint8_t* levels, char* reason = nullptr);
// The same, staged in the run's folder to be put in place with the run's other outputs
// (PlaceStagedOutputs): a headless run's frames.
bool StagePalettedPng(const char* path, const uint8_t* pixels, int width, int height,
                      const uint8_t* levels, char* reason);
