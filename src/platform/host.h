// The hosts behind the platform services. platform.cpp switches on Host.options.kind and calls
// the matching host; only the host files know SDL or the browser.
#pragma once
#include <cstdint>

// Headless: the virtual clock, frame log and PNG frames.
void HeadlessWaitRetrace();

// Window (SDL2). WindowOpen returns false when there is no display to open a window on.
bool WindowOpen();
void WindowWaitRetrace();
void WindowClose();
int64_t WindowTimerTicks();
void WindowMarkMusicStart();

// Frame outputs shared by the hosts.
uint64_t FrameHash();  // FNV-1a 64 over video memory and the colour table levels
void WriteFrameOutputs(int64_t frame);
void WriteFinalFrameLog();
bool WritePalettedPng(const char* path, const uint8_t* pixels, int width, int height,
                      const uint8_t* levels);
