// The host's ways out for sound: the live audio device (SDL2), and the headless sound track
// that goes to --wav and --record. The music's renderer opens one of them at MusicStart; the
// host calls back into it through the two functions it hands over.
#pragma once
#include <cstdint>

#include "platform/audio.h"

// Chooses where the sound goes and says why on stderr when the show plays silent. Device: the
// device is open but paused until HostAudioBegin; Track: the headless host calls catchUp after
// every move of its clock and the renderer hands frames to HostAudioWrite. `rate` gets the
// output rate.
AudioOutputKind HostAudioOpen(bool cardPresent, AudioFillFunction fill,
                              AudioCatchUpFunction catchUp, uint32_t* rate);
void HostAudioBegin();
void HostAudioWrite(const int16_t* frames, uint32_t count);
void HostAudioClose();
// Called after the headless clock moved: brings the sound track up to it.
void HostAudioCatchUp(int64_t timerTicks);

// The live device (audio_sdl.cpp; in the web build the page, host_web.cpp). AudioDeviceOpen
// returns false with a reason.
bool AudioDeviceOpen(AudioFillFunction fill, uint32_t* rate, const char** reason);
void AudioDeviceBegin();
void AudioDeviceClose();
bool AudioDeviceRunning();
// For a pause or a seek: the sound ramps out over the buffer being played, then the device
// stops asking for more. AudioDeviceResumeAt has it go on from timer time t (the renderer has
// rendered up to that frame), ramping in, with the heard clock put there.
void AudioDeviceHold();
void AudioDeviceResumeAt(int64_t timerTicks);
// The timer time (ticks since MusicStart) of the frame being heard now: rendered frames less those still queued in the output, advanced
// smoothly between the device's callbacks and never running backwards.
int64_t AudioDeviceHeardTicks();
