// The H.264 encoder's settings for a recording: x264's preset, tune and constant quality, and
// a few of its own parameters. The default is the cheapest setting measured to keep this
// picture's quality (bench/encoder_settings.sh); --x264 changes single settings of it.
#pragma once

struct X264Settings {
  char preset[12];
  char tune[12];     // "none": no tune
  char crf[8];
  char params[256];  // x264's KEY=VALUE parameters joined by ':', possibly empty (all fit)
};

constexpr X264Settings DefaultX264Settings = {"ultrafast", "animation", "20", "cabac=1:deblock=1,1"};

// Applies "KEY=VALUE[:KEY=VALUE...]" to `settings`; false, with what is wrong in `problem`,
// when a key is unknown or a value out of its range (then `settings` is unchanged).
bool ChangeX264Settings(X264Settings& settings, const char* text, char* problem, int problemBytes);
