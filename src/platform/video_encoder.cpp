// StartVideoEncoder and the rest: ffmpeg's two pipes fed by whichever it is ready to read, so
// neither can hold the other up; its exit, or a stall with nothing taken for a while, ends the
// encoding instead of a wait for ever.
#include "platform/video_encoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/output_file.h"
#include "platform/platform.h"
#include "platform/platform_state.h"
#include "platform/wav_encoder.h"

extern char** environ;

namespace {

VideoEncoderState& E = VideoEncoder;

constexpr size_t FrameBytes = size_t(ScreenBytes) * 3;
constexpr int PollMilliseconds = 200;
// ffmpeg that takes nothing for this long after printing an error has given up (a full disk
// leaves it waiting on one pipe while we wait on the other); without an error it may just be
// slow, so only a much longer stall counts then.
constexpr int64_t StallAfterErrorNs = 2000000000;
constexpr int64_t StallNs = 120000000000;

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

void Fail(const char* message, const char* detail) {
  std::snprintf(E.failure, sizeof E.failure, "%s%s%s", message, *detail ? ": " : "", detail);
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool LogHasMessages() {
  struct stat info;
  return E.logFd >= 0 && fstat(E.logFd, &info) == 0 && info.st_size > 0;
}

// ffmpeg ended by itself (an error, since its inputs are still open): reaped here.
bool ChildExited() {
  if (!E.child || E.exited) return E.exited;
  int status = 0;
  pid_t done = waitpid(E.child, &status, WNOHANG);
  if (done == E.child) {
    E.exited = true;
    E.exitStatus = status;
    SetOutputChild(0);
  }
  return E.exited;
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

size_t AudioPending() { return E.audioHead - E.audioTail; }

// Feeds both pipes until `video` is sent (and, with drainAudio, the sound too).
bool Pump(const uint8_t* video, size_t videoSize, bool drainAudio) {
  size_t videoSent = 0;
  int64_t lastProgressNs = MonotonicNanoseconds();
  while (!E.failed && (videoSent < videoSize || (drainAudio && AudioPending() > 0))) {
    pollfd fds[2] = {{E.videoFd, short(videoSent < videoSize ? POLLOUT : 0), 0},
                     {E.audioFd, short(AudioPending() > 0 ? POLLOUT : 0), 0}};
    int ready = poll(fds, 2, PollMilliseconds);
    if (ready < 0) {
      if (errno == EINTR) continue;
      E.failed = true;
      break;
    }
    if (ready == 0) {
      int64_t stalled = MonotonicNanoseconds() - lastProgressNs;
      if (ChildExited() || stalled > StallNs || (stalled > StallAfterErrorNs && LogHasMessages()))
        E.failed = true;
      continue;
    }
    for (const pollfd& p : fds) {
      if (p.revents & (POLLERR | POLLNVAL)) E.failed = true;
    }
    if (fds[1].revents & (POLLOUT | POLLHUP)) {
      size_t at = E.audioTail % VideoAudioRingBytes;
      size_t run = AudioPending();
      if (run > VideoAudioRingBytes - at) run = VideoAudioRingBytes - at;
      size_t n = 0;
      if (!WriteSome(E.audioFd, E.audio + at, run, &n)) E.failed = true;
      E.audioTail += n;
      if (n) lastProgressNs = MonotonicNanoseconds();
    }
    if (fds[0].revents & (POLLOUT | POLLHUP)) {
      size_t n = 0;
      if (!WriteSome(E.videoFd, video + videoSent, videoSize - videoSent, &n)) E.failed = true;
      videoSent += n;
      if (n) lastProgressNs = MonotonicNanoseconds();
    }
  }
  return !E.failed;
}

void AppendAudio(const uint8_t* bytes, size_t size) {
  while (size > 0 && !E.failed) {
    if (AudioPending() == VideoAudioRingBytes) {
      Pump(nullptr, 0, true);
      continue;
    }
    size_t at = E.audioHead % VideoAudioRingBytes;
    size_t run = VideoAudioRingBytes - AudioPending();
    if (run > VideoAudioRingBytes - at) run = VideoAudioRingBytes - at;
    if (run > size) run = size;
    std::memcpy(E.audio + at, bytes, run);
    E.audioHead += run;
    bytes += run;
    size -= run;
  }
}

// The child's side of the start: its own process group (Ctrl+C reaches only us, and we stop
// it), killed when we die, then ffmpeg with its two pipes as descriptors 3 and 4.
[[noreturn]] void RunFfmpeg(pid_t parent, const char* ffmpeg, char* const* argv, int video, int audio) {
  setpgid(0, 0);
#ifdef __linux__
  prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  if (getppid() != parent) _exit(127);
  int null = open("/dev/null", O_RDONLY);
  if (null >= 0) dup2(null, 0);
  if (E.logFd >= 0) dup2(E.logFd, 2);
  if (video >= 0) dup2(video, 3);
  if (audio >= 0) dup2(audio, 4);
  // An ignored SIGPIPE would stay ignored across exec; ffmpeg gets the usual one. SIGXFSZ stays
  // ignored, so a file-size limit is an error ffmpeg reports, like a full disk.
  signal(SIGPIPE, SIG_DFL);
  execve(ffmpeg, argv, environ);
  _exit(127);
}

// A fresh unnamed file for ffmpeg's messages, shared with the child as its stderr.
void OpenLog() {
  CloseFd(E.logFd);
  FILE* log = std::tmpfile();
  if (log) {
    E.logFd = fcntl(fileno(log), F_DUPFD_CLOEXEC, 10);
    std::fclose(log);
  }
}

// Starts ffmpeg with `args`, reading pipes `video` and `audio` as 3 and 4 (-1: none).
bool Spawn(std::vector<std::string>& args, const std::string& ffmpeg, int video, int audio) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) RunFfmpeg(parent, ffmpeg.c_str(), argv.data(), video, audio);
  int forkError = errno;
  if (child < 0) {
    Fail("cannot start ffmpeg", std::strerror(forkError));
    return false;
  }
  setpgid(child, child);  // also from this side, so that no signal to our group reaches it first
  E.child = child;
  E.exited = false;
  SetOutputChild(child);
  return true;
}

// A file's name as ffmpeg is given it: absolute and behind "file:", so that no name is read as
// an option ("-x.mp4"), a protocol ("pipe:1.mp4") or a URL.
std::string FfmpegFileName(const char* path) {
  std::string name = "file:";
  if (path[0] != '/') {
    std::vector<char> folder(4096);
    while (!getcwd(folder.data(), folder.size()) && errno == ERANGE) folder.resize(folder.size() * 2);
    name += folder.data();
    name += '/';
  }
  return name + path;
}

}  // namespace

bool StartVideoEncoder(const char* path, const VideoSettings& settings) {
  ResetVideoEncoder();
  std::string ffmpeg;
  if (!FindFfmpeg(ffmpeg)) {
    Fail("ffmpeg not found: install the ffmpeg package", "");
    return false;
  }
  bool sound = settings.soundRate > 0, picture = settings.width > 0;
  if (sound) {
    if (!E.audio) E.audio = static_cast<uint8_t*>(std::malloc(VideoAudioRingBytes));
    if (!E.audio) {
      Fail("out of memory for the recording", "");
      return false;
    }
  }
  // Both pipes' ends are moved above the descriptors ffmpeg reads (3 and 4) and closed on exec,
  // so ffmpeg keeps only its two read ends and sees the end of each stream.
  int video[2] = {-1, -1}, audio[2] = {-1, -1};
  if ((picture && pipe2(video, O_CLOEXEC) != 0) || (sound && pipe2(audio, O_CLOEXEC) != 0)) {
    Fail("cannot start ffmpeg", std::strerror(errno));
    return false;
  }
  for (int* fd : {&video[0], &video[1], &audio[0], &audio[1]}) {
    if (*fd < 0) continue;
    int moved = fcntl(*fd, F_DUPFD_CLOEXEC, 10);
    close(*fd);
    *fd = moved;
  }
  if (picture) fcntl(video[1], F_SETPIPE_SZ, 1 << 20);
  if (sound) fcntl(audio[1], F_SETPIPE_SZ, 1 << 20);
  OpenLog();

  char size[32], scale[160], fps[16], rate[16], threads[16];
  std::snprintf(size, sizeof size, "%dx%d", ScreenWidth, ScreenHeight);
  std::snprintf(fps, sizeof fps, "%d", settings.fps);
  std::snprintf(rate, sizeof rate, "%u", settings.soundRate);
  std::snprintf(threads, sizeof threads, "%d", settings.threads);
  std::snprintf(scale, sizeof scale,
                "scale=%d:%d:flags=neighbor:out_color_matrix=bt709:out_range=tv,setsar=1,format=yuv420p",
                settings.width, settings.height);
  // Raw inputs need no probing; probing would wait for seconds of one stream while the other's
  // pipe is full.
  std::vector<std::string> args = {ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "error", "-xerror", "-y"};
  // A piece's frames wait in a shorter queue: one piece a processor, each queued frame is 192 kB.
  if (picture) {
    args.insert(args.end(), {"-probesize", "32", "-analyzeduration", "0", "-f", "rawvideo", "-pix_fmt", "rgb24",
                             "-video_size", size, "-framerate", fps, "-thread_queue_size", sound ? "64" : "16",
                             "-i", "pipe:3"});
  }
  if (sound) {
    args.insert(args.end(), {"-probesize", "32", "-analyzeduration", "0", "-f", "s16le", "-ar", rate, "-ac", "2",
                             "-thread_queue_size", "256", "-i", "pipe:4"});
  }
  if (picture && sound) args.insert(args.end(), {"-map", "0:v", "-map", "1:a"});
  if (picture) {
    const X264Settings& x264 = Host.options.x264;
    args.insert(args.end(), {"-vf", scale, "-c:v", "libx264", "-preset", x264.preset, "-crf", x264.crf});
    if (std::strcmp(x264.tune, "none") != 0) args.insert(args.end(), {"-tune", x264.tune});
    if (x264.params[0]) args.insert(args.end(), {"-x264-params", x264.params});
    if (settings.threads > 0) args.insert(args.end(), {"-threads", threads});
    args.insert(args.end(), {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                             "-color_range", "tv"});
  }
  if (sound) args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
  if (picture && sound) {
    args.insert(args.end(), {"-movflags", "+faststart"});
  } else if (picture) {
    // A piece to be joined: one time unit a frame in the track and in the file's own durations
    // (by default counted in milliseconds), so that each piece starts exactly where the one
    // before it ends, wherever the cut falls.
    args.insert(args.end(), {"-video_track_timescale", fps, "-movie_timescale", fps});
  }
  args.insert(args.end(), {"-f", "mp4", FfmpegFileName(path)});

  bool spawned = Spawn(args, ffmpeg, video[0], audio[0]);
  if (video[0] >= 0) close(video[0]);
  if (audio[0] >= 0) close(audio[0]);
  if (!spawned) {
    if (video[1] >= 0) close(video[1]);
    if (audio[1] >= 0) close(audio[1]);
    return false;
  }
  E.videoFd = video[1];
  E.audioFd = audio[1];
  if (E.videoFd >= 0) fcntl(E.videoFd, F_SETFL, O_NONBLOCK);
  if (E.audioFd >= 0) fcntl(E.audioFd, F_SETFL, O_NONBLOCK);
  return true;
}

bool JoinVideoFiles(const char* list, const char* sound, const char* path) {
  StopVideoEncoder();
  ResetVideoEncoder();
  std::string ffmpeg;
  if (!FindFfmpeg(ffmpeg)) {
    Fail("ffmpeg not found: install the ffmpeg package", "");
    return false;
  }
  OpenLog();
  std::vector<std::string> args = {
      ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "error", "-xerror", "-y",
      "-f", "concat", "-safe", "0", "-i", FfmpegFileName(list), "-i", FfmpegFileName(sound),
      "-map", "0:v", "-map", "1:a", "-c", "copy", "-movflags", "+faststart", "-f", "mp4", FfmpegFileName(path)};
  if (!Spawn(args, ffmpeg, -1, -1)) return false;
  int status = 0;
  while (waitpid(E.child, &status, 0) < 0 && errno == EINTR) {
  }
  SetOutputChild(0);
  E.child = 0;
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok) PrintVideoEncoderLog();
  return ok;
}

bool EncodeVideoFrame(const uint8_t* rgb) {
  if (!E.child || E.failed) return false;
  return Pump(rgb, FrameBytes, false);
}

bool EncodeVideoSound(const int16_t* frames, uint32_t count) {
  if (!E.child || E.failed) return false;
  uint8_t bytes[4096];
  uint32_t done = 0;
  while (done < count && !E.failed) {
    uint32_t n = count - done < 1024 ? count - done : 1024;
    EncodeWavFrames(frames + 2 * done, n, bytes);  // s16le, as ffmpeg is told
    AppendAudio(bytes, size_t(n) * 4);
    done += n;
  }
  return !E.failed;
}

bool FinishVideoEncoder() {
  if (!E.child) return false;
  if (!E.failed) Pump(nullptr, 0, true);
  CloseFd(E.videoFd);
  CloseFd(E.audioFd);
  if (E.failed) {
    StopVideoEncoder();
    return false;
  }
  int status = E.exitStatus;
  if (!E.exited) {
    while (waitpid(E.child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  SetOutputChild(0);
  E.child = 0;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ForgetVideoEncoder() {
  CloseFd(E.videoFd);
  CloseFd(E.audioFd);
  ResetVideoEncoder();
}

void ResetVideoEncoder() {
  CloseFd(E.logFd);
  uint8_t* ring = E.audio;
  E = VideoEncoderState{};
  E.audio = ring;
}

void StopVideoEncoder() {
  CloseFd(E.videoFd);
  CloseFd(E.audioFd);
  if (!E.child) return;
  if (!E.exited) {
    kill(E.child, SIGKILL);
    while (waitpid(E.child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  SetOutputChild(0);
  E.child = 0;
}

const char* VideoEncoderFailure() { return E.failure; }

bool FindVideoEncoder() {
  std::string ffmpeg;
  if (FindFfmpeg(ffmpeg)) return true;
  Fail("ffmpeg not found: install the ffmpeg package", "");
  return false;
}

void PrintVideoEncoderLog() {
  if (E.logFd < 0) return;
  FILE* log = fdopen(dup(E.logFd), "r");
  if (!log) return;
  std::rewind(log);
  char line[1024];
  int printed = 0;
  while (std::fgets(line, sizeof line, log) && printed < 20) {
    std::fprintf(stderr, "ffmpeg: %s", line);
    if (!std::strchr(line, '\n')) std::fputc('\n', stderr);
    printed++;
  }
  std::fclose(log);
}
