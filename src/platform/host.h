// The hosts behind the platform services. platform.cpp switches on Host.options.kind and calls
// the matching host; only the host files know SDL or the browser.
#pragma once
#include <cstdint>

// Headless: the virtual clock, frame log and PNG frames.
void HeadlessWaitRetrace();

// Window (SDL2). WindowOpen returns false when there is no display to open a window on. The
// live clock (window_clock.cpp) counts timer ticks from WindowMarkMusicStart.
bool WindowOpen();
void WindowWaitRetrace();
void WindowClose();
int64_t WindowTimerTicks();
void WindowMarkMusicStart();
// Draws the window's icon, `size` x `size` ARGB pixels; the program hands it in (nullptr: none).
using IconPainter = void (*)(uint32_t* argb, int size);
extern IconPainter WindowIconPainter;

// Web page (emscripten): frames go to the page's canvas, the clock follows the page's sound
// output, keys come from the page (host_web_page.cpp holds the entry points the page calls).
void WebWaitRetrace();
int64_t WebTimerTicks();
void WebMarkMusicStart();
extern int32_t WebSoundRate;  // frames per second of the page's sound; set when the show starts
// The music's renderer while the page plays it (between AudioDeviceOpen and AudioDeviceClose).
extern void (*WebSoundFill)(int16_t* frames, uint32_t count);

// Frame outputs shared by the hosts.
uint64_t FrameHash();  // FNV-1a 64 over video memory and the colour table levels
void WriteFrameOutputs(int64_t frame);
void WriteFinalFrameLog();
bool WritePalettedPng(const char* path, const uint8_t* pixels, int width, int height,
                      const uint8_t* levels);
