// --record: the show to MP4. ffmpeg runs as a child process (started from an argument vector,
// no shell) and reads the frames, 320x200 RGB, from one pipe and the sound track, 48 kHz
// stereo, from another; it scales the frames nearest-neighbour to the 4:3 video size and
// encodes H.264 and AAC into a temporary file beside the target, renamed on success.
#include "platform/record_video.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "music/audio_render.h"
#include "platform/platform.h"
#include "platform/platform_state.h"

extern char** environ;

namespace {

constexpr size_t FrameBytes = size_t(ScreenBytes) * 3;
constexpr size_t AudioRingBytes = size_t(1) << 24;  // 87 s of sound track
// The built-in module's show: the last scene ends at order 35, row 32, every row lasting 5
// ticks at 125 BPM after the first tick's delay. Only the progress line uses it.
constexpr int64_t ExpectedShowTicks = 65536 + (35 * 64 + 32) * 5 * (2983615 / 125);

struct Recording {
  pid_t child = 0;
  int videoFd = -1, audioFd = -1;
  FILE* log = nullptr;            // ffmpeg's messages
  std::string target, temporary;
  uint8_t* frame = nullptr;       // RGB of the picture being sent
  uint8_t* audio = nullptr;       // ring of sound track bytes not yet taken by ffmpeg
  size_t audioHead = 0, audioTail = 0;  // written, taken (both count all bytes so far)
  int64_t framesSent = 0;
  int64_t audioFramesSent = 0;
  int64_t lastFrame = -1;
  bool failed = false;
  bool terminal = false;
  std::chrono::steady_clock::time_point started, lastReport;
  int reportsPrinted = 0;
};
Recording Rec;

// For the signal handler: what to stop and remove, without touching the heap.
volatile sig_atomic_t ChildForSignal = 0;
char TemporaryForSignal[4096];

void StopOnSignal(int signal) {
  if (ChildForSignal > 0) {
    kill(pid_t(ChildForSignal), SIGKILL);
    waitpid(pid_t(ChildForSignal), nullptr, 0);
  }
  unlink(TemporaryForSignal);
  const char message[] = "\nplonkworthy: recording stopped; no video written\n";
  ssize_t ignored = write(2, message, sizeof message - 1);
  (void)ignored;
  _exit(128 + signal);
}

bool FindFfmpeg(std::string& path) {
  const char* list = std::getenv("PATH");
  std::string paths = list && *list ? list : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= paths.size()) {
    size_t colon = paths.find(':', start);
    std::string dir = paths.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/ffmpeg";
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      path = candidate;
      return true;
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return false;
}

void Fail(const char* message, const std::string& detail) {
  std::fprintf(stderr, "plonkworthy: %s%s%s\n", message, detail.empty() ? "" : ": ", detail.c_str());
}

// Passes ffmpeg's own messages on, so an encoder error says what went wrong.
void PrintFfmpegLog() {
  if (!Rec.log) return;
  std::fflush(Rec.log);
  std::rewind(Rec.log);
  char line[1024];
  int printed = 0;
  while (std::fgets(line, sizeof line, Rec.log) && printed < 20) {
    std::fprintf(stderr, "ffmpeg: %s", line);
    if (!std::strchr(line, '\n')) std::fputc('\n', stderr);
    printed++;
  }
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Writes what it can of `bytes` to fd without blocking; false when ffmpeg is gone.
bool WriteSome(int fd, const uint8_t* bytes, size_t size, size_t* written) {
  ssize_t n = write(fd, bytes, size);
  if (n >= 0) {
    *written = size_t(n);
    return true;
  }
  *written = 0;
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

size_t AudioPending() { return Rec.audioHead - Rec.audioTail; }

// Feeds both pipes until `video` is sent (and, with drainAudio, the sound track too), writing
// to whichever ffmpeg is ready to read, so that neither pipe can hold the other up.
bool Pump(const uint8_t* video, size_t videoSize, bool drainAudio) {
  size_t videoSent = 0;
  while (!Rec.failed && (videoSent < videoSize || (drainAudio && AudioPending() > 0))) {
    pollfd fds[2] = {{Rec.videoFd, short(videoSent < videoSize ? POLLOUT : 0), 0},
                     {Rec.audioFd, short(AudioPending() > 0 ? POLLOUT : 0), 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Rec.failed = true;
      break;
    }
    for (const pollfd& p : fds) {
      if (p.revents & (POLLERR | POLLNVAL)) Rec.failed = true;
    }
    if (fds[1].revents & (POLLOUT | POLLHUP)) {
      size_t at = Rec.audioTail % AudioRingBytes;
      size_t run = AudioPending();
      if (run > AudioRingBytes - at) run = AudioRingBytes - at;
      size_t n = 0;
      if (!WriteSome(Rec.audioFd, Rec.audio + at, run, &n)) Rec.failed = true;
      Rec.audioTail += n;
    }
    if (fds[0].revents & (POLLOUT | POLLHUP)) {
      size_t n = 0;
      if (!WriteSome(Rec.videoFd, video + videoSent, videoSize - videoSent, &n)) Rec.failed = true;
      videoSent += n;
    }
  }
  return !Rec.failed;
}

void AppendAudio(const uint8_t* bytes, size_t size) {
  while (size > 0 && !Rec.failed) {
    if (AudioPending() == AudioRingBytes) {
      Pump(nullptr, 0, true);
      continue;
    }
    size_t at = Rec.audioHead % AudioRingBytes;
    size_t run = AudioRingBytes - AudioPending();
    if (run > AudioRingBytes - at) run = AudioRingBytes - at;
    if (run > size) run = size;
    std::memcpy(Rec.audio + at, bytes, run);
    Rec.audioHead += run;
    bytes += run;
    size -= run;
  }
}

// Every frame the video gets: the black screen at the music's start (frame 0) and the presented
// frames 1..K, the last being the first at or after the end cue.
int64_t ExpectedFrames() {
  int64_t frames = ExpectedShowTicks * Host.options.fps / TimerHz + 2;
  if (Host.options.stopAfterFrames > 0 && Host.options.stopAfterFrames + 1 < frames)
    frames = Host.options.stopAfterFrames + 1;
  return frames;
}

void FormatTime(double seconds, char* text, size_t size) {
  long whole = long(seconds + 0.5);
  std::snprintf(text, size, "%ld:%02ld", whole / 60, whole % 60);
}

// The sign-off line ends without a line break in a file (on a terminal the exit adds one); the
// summary starts its own line after it when both go to the same file.
bool SignOffSharesStderr() {
  struct stat out, err;
  if (isatty(1) || fstat(1, &out) != 0 || fstat(2, &err) != 0) return false;
  return out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

void Report(bool final) {
  auto now = std::chrono::steady_clock::now();
  double elapsed = std::chrono::duration<double>(now - Rec.started).count();
  double shown = double(Rec.framesSent) / Host.options.fps;
  double speed = elapsed > 0 ? shown / elapsed : 0;
  if (final) {
    char took[32];
    FormatTime(elapsed, took, sizeof took);
    std::fprintf(stderr, "%srecorded %s: %lld frames, %.1f s of show in %s (%.1fx real time)\n",
                 SignOffSharesStderr() ? "\n" : "", Rec.target.c_str(), (long long)Rec.framesSent, shown, took,
                 speed);
    return;
  }
  double sinceLast = std::chrono::duration<double>(now - Rec.lastReport).count();
  if (Rec.terminal ? sinceLast < 0.25 : sinceLast < 30) return;
  if (!Rec.terminal && Rec.reportsPrinted >= 8) return;
  Rec.lastReport = now;
  Rec.reportsPrinted++;
  int64_t expected = ExpectedFrames();
  int64_t done = Rec.framesSent < expected ? Rec.framesSent : expected - 1;
  double fraction = double(done) / double(expected);
  char left[32] = "?";
  if (speed > 0) FormatTime(double(expected - done) / Host.options.fps / speed, left, sizeof left);
  std::fprintf(stderr, "%srecording %s: %3d%%  %lld/%lld frames  %.1fx real time  %s left%s",
               Rec.terminal ? "\r\033[K" : "", Rec.target.c_str(), int(fraction * 100), (long long)done,
               (long long)expected, speed, left, Rec.terminal ? "" : "\n");
  std::fflush(stderr);
}

// The picture video memory and the colour table hold, as 320x200 RGB.
void ConvertFrame() {
  uint8_t rgb[768];
  for (int i = 0; i < 768; i++) {
    uint8_t level = ColourTable.levels[i];
    rgb[i] = uint8_t((level << 2) | (level >> 4));
  }
  for (int p = 0; p < ScreenBytes; p++) std::memcpy(Rec.frame + 3 * p, rgb + 3 * VgaMemory[p], 3);
}

void SendFrame() {
  if (Pump(Rec.frame, FrameBytes, false)) Rec.framesSent++;
}

// ffmpeg gave up: let it finish its messages, pass them on and remove the partial file.
void Abandon() {
  CloseFd(Rec.videoFd);
  CloseFd(Rec.audioFd);
  while (waitpid(Rec.child, nullptr, 0) < 0 && errno == EINTR) {
  }
  ChildForSignal = 0;
  Rec.child = 0;
  unlink(Rec.temporary.c_str());
  if (Rec.terminal) std::fputc('\n', stderr);
  PrintFfmpegLog();
  Fail("ffmpeg stopped while recording; no video written", "");
  ExitProgram(2);
}

}  // namespace

bool OpenRecording(const char* path) {
  Rec = Recording{};
  Rec.target = path;
  Rec.temporary = Rec.target + ".tmp";
  std::string ffmpeg;
  if (!FindFfmpeg(ffmpeg)) {
    Fail("ffmpeg not found: install the ffmpeg package", "");
    return false;
  }
  // The target's folder must take the file before the show is spent on it.
  int probe = open(Rec.temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (probe < 0) {
    Fail("cannot write the video", Rec.target + " (" + std::strerror(errno) + ")");
    return false;
  }
  close(probe);
  std::snprintf(TemporaryForSignal, sizeof TemporaryForSignal, "%s", Rec.temporary.c_str());

  // Both pipes' ends are moved above the descriptors ffmpeg reads (3 and 4) and closed on exec,
  // so ffmpeg keeps only its two read ends and sees the end of each stream.
  int video[2], audio[2];
  if (pipe2(video, O_CLOEXEC) != 0 || pipe2(audio, O_CLOEXEC) != 0) {
    unlink(Rec.temporary.c_str());
    Fail("cannot start ffmpeg", std::strerror(errno));
    return false;
  }
  for (int* fd : {&video[0], &video[1], &audio[0], &audio[1]}) {
    int moved = fcntl(*fd, F_DUPFD_CLOEXEC, 10);
    close(*fd);
    *fd = moved;
  }
  fcntl(video[1], F_SETPIPE_SZ, 1 << 20);
  fcntl(audio[1], F_SETPIPE_SZ, 1 << 20);
  Rec.log = std::tmpfile();
  if (Rec.log) fcntl(fileno(Rec.log), F_SETFD, FD_CLOEXEC);

  char size[32], scale[160], fps[16], rate[16];
  std::snprintf(size, sizeof size, "%dx%d", ScreenWidth, ScreenHeight);
  std::snprintf(fps, sizeof fps, "%d", Host.options.fps);
  std::snprintf(rate, sizeof rate, "%u", AudioFileRate);
  std::snprintf(scale, sizeof scale,
                "scale=%d:%d:flags=neighbor:out_color_matrix=bt709:out_range=tv,setsar=1,format=yuv420p",
                Host.options.videoWidth, Host.options.videoHeight);
  std::vector<std::string> args = {
      ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
      // Raw inputs need no probing; probing would wait for seconds of one stream while the
      // other's pipe is full.
      "-probesize", "32", "-analyzeduration", "0",
      "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", size, "-framerate", fps,
      "-thread_queue_size", "64", "-i", "pipe:3",
      "-probesize", "32", "-analyzeduration", "0", "-f", "s16le", "-ar", rate, "-ac", "2", "-thread_queue_size", "256", "-i", "pipe:4",
      "-map", "0:v", "-map", "1:a", "-vf", scale,
      "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-tune", "animation",
      "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
      "-c:a", "aac", "-b:a", "192k",
      "-movflags", "+faststart", "-f", "mp4", Rec.temporary};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (Rec.log) posix_spawn_file_actions_adddup2(&actions, fileno(Rec.log), 2);
  posix_spawn_file_actions_adddup2(&actions, video[0], 3);
  posix_spawn_file_actions_adddup2(&actions, audio[0], 4);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group: Ctrl+C reaches only the intro, which then stops ffmpeg itself.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  int spawned = posix_spawn(&Rec.child, ffmpeg.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(video[0]);
  close(audio[0]);
  if (spawned != 0) {
    close(video[1]);
    close(audio[1]);
    unlink(Rec.temporary.c_str());
    Fail("cannot start ffmpeg", std::strerror(spawned));
    return false;
  }
  Rec.videoFd = video[1];
  Rec.audioFd = audio[1];
  fcntl(Rec.videoFd, F_SETFL, O_NONBLOCK);
  fcntl(Rec.audioFd, F_SETFL, O_NONBLOCK);
  ChildForSignal = sig_atomic_t(Rec.child);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGINT, StopOnSignal);
  signal(SIGTERM, StopOnSignal);
  signal(SIGHUP, StopOnSignal);

  Rec.frame = static_cast<uint8_t*>(std::calloc(FrameBytes, 1));
  Rec.audio = static_cast<uint8_t*>(std::malloc(AudioRingBytes));
  if (!Rec.frame || !Rec.audio) {
    Fail("out of memory for the recording", "");
    return false;
  }
  Rec.terminal = isatty(2) != 0;
  Rec.started = Rec.lastReport = std::chrono::steady_clock::now();
  return true;
}

void RecordFrame(int64_t k) {
  if (!Rec.child || Rec.failed) return;
  // Frames the show did not present (before the first, or skipped) repeat the picture shown.
  while (Rec.lastFrame + 1 < k && !Rec.failed) {
    SendFrame();
    Rec.lastFrame++;
  }
  ConvertFrame();
  SendFrame();
  Rec.lastFrame = k;
  if (Rec.failed) Abandon();
  Report(false);
}

void EndRecordingProgress() {
  if (Rec.child && Rec.terminal) std::fputs("\r\033[K", stderr);
}

void RecordAudioFrames(const int16_t* frames, uint32_t count) {
  if (!Rec.child) return;
  if (Rec.failed) Abandon();
  uint8_t bytes[4096];
  uint32_t done = 0;
  while (done < count) {
    uint32_t n = count - done < 1024 ? count - done : 1024;
    for (uint32_t i = 0; i < 2 * n; i++) {
      uint16_t v = uint16_t(frames[2 * done + i]);
      bytes[2 * i] = uint8_t(v);
      bytes[2 * i + 1] = uint8_t(v >> 8);
    }
    AppendAudio(bytes, size_t(n) * 4);
    done += n;
  }
  Rec.audioFramesSent += count;
}

int FinishRecording(int status) {
  if (!Rec.child) return status;
  if (status == 0 && !Rec.failed) {
    // The sound track runs to the end of the last frame's display, in silence after the music.
    int64_t videoTicks = (Rec.lastFrame + 1) * TimerHz / Host.options.fps;
    int64_t wanted = AudioFrameAt(videoTicks, AudioFileRate);
    static const int16_t silence[2048] = {};
    while (Rec.audioFramesSent < wanted && !Rec.failed) {
      int64_t n = wanted - Rec.audioFramesSent;
      RecordAudioFrames(silence, uint32_t(n < 1024 ? n : 1024));
    }
    Pump(nullptr, 0, true);
  }
  bool keep = status == 0 && !Rec.failed;
  CloseFd(Rec.videoFd);
  CloseFd(Rec.audioFd);
  if (!keep) kill(Rec.child, SIGKILL);
  int childStatus = 0;
  while (waitpid(Rec.child, &childStatus, 0) < 0 && errno == EINTR) {
  }
  ChildForSignal = 0;
  Rec.child = 0;
  bool encoded = keep && WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0;
  if (encoded && std::rename(Rec.temporary.c_str(), Rec.target.c_str()) == 0) {
    Report(true);
    if (Rec.log) std::fclose(Rec.log);
    return status;
  }
  unlink(Rec.temporary.c_str());
  if (status == 0) {
    if (Rec.terminal) std::fputc('\n', stderr);
    PrintFfmpegLog();
    Fail("cannot write the video", Rec.target);
    status = 2;
  }
  if (Rec.log) std::fclose(Rec.log);
  return status;
}
