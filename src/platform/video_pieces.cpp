// HostStartPiece and the parent's side of a recording in pieces: the pieces' temporaries, the
// progress the children share, the wait for them and the join. A failed piece ends the whole
// recording: the other children and their ffmpeg are stopped and every temporary is removed.
#include "platform/video_pieces.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/headless_outputs.h"
#include "platform/output_file.h"
#include "platform/platform.h"
#include "platform/platform_state.h"
#include "platform/video_encoder.h"
#include "platform/wav_encoder.h"

namespace {

VideoPiecesState& P = VideoPieces;

int AvailableProcessors() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? int(n) : 1;
}

void SleepMilliseconds(long ms) {
  timespec pause = {0, ms * 1000000};
  nanosleep(&pause, nullptr);
}

void StopChildren() {
  for (int i = 0; i < P.count; i++) {
    if (P.ended[i] || P.children[i] <= 0) continue;
    kill(P.children[i], SIGKILL);
    while (waitpid(P.children[i], nullptr, 0) < 0 && errno == EINTR) {
    }
    P.ended[i] = true;
  }
}

// The concat list: one line a piece, its path quoted as the concat format wants.
bool WriteList() {
  for (int i = 0; i < P.count; i++) {
    // The pieces lie beside the list, and ffmpeg takes names relative to the list's folder.
    const char* path = std::strrchr(P.files[i].temporary, '/');
    path = path ? path + 1 : P.files[i].temporary;
    char line[2 * OutputPathBytes + 32];
    size_t n = 0;
    const char* head = "file './";
    for (const char* c = head; *c; c++) line[n++] = *c;
    for (const char* c = path; *c && n < sizeof line - 8; c++) {
      if (*c == '\'') {
        for (const char* e = "'\\''"; *e; e++) line[n++] = *e;
      } else {
        line[n++] = *c;
      }
    }
    line[n++] = '\'';
    line[n++] = '\n';
    if (!WriteOutputFile(P.list, line, n)) return false;
  }
  return true;
}

}  // namespace

int HostRecordingPieces() {
  if (Host.options.kind != HostKind::Headless || !Host.options.recordPath) return 0;
  int jobs = Host.options.jobs > 0 ? Host.options.jobs : AvailableProcessors();
  if (jobs > MaxVideoPieces) jobs = MaxVideoPieces;
  return jobs > 1 ? jobs : 0;
}

bool OpenVideoPieces(const char* recordPath) {
  char name[OutputPathBytes + 16];
  std::snprintf(name, sizeof name, "%s.sound", recordPath);
  if (!OpenOutputFile(P.sound, name, OutputStdout::Refused, "the video's sound")) {
    std::fprintf(stderr, "plonkworthy: %s\n", P.sound.reason);
    return false;
  }
  // Each piece's count of frames sent, written by its child, read for the progress line.
  void* shared = mmap(nullptr, sizeof(int64_t) * MaxVideoPieces, PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    std::fprintf(stderr, "plonkworthy: cannot share the recording's progress: %s\n", std::strerror(errno));
    return false;
  }
  P.progress = static_cast<volatile int64_t*>(shared);
  return true;
}

bool HostStartPiece(int index, int64_t first, int64_t last) {
  const char* recordPath = Host.options.recordPath;
  char name[OutputPathBytes + 16];
  std::snprintf(name, sizeof name, "%s.piece%d", recordPath, index);
  if (!ReserveOutputTemporary(P.files[index], name, "a piece of the video")) {
    std::fprintf(stderr, "plonkworthy: %s\n", P.files[index].reason);
    ExitProgram(2);
  }
  P.first[index] = first;
  P.last[index] = last;
  P.progress[index] = 0;
  P.ended[index] = false;
  P.count = index + 1;
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t parent = getpid();
  pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "plonkworthy: cannot start a piece of the recording: %s\n", std::strerror(errno));
    ExitProgram(2);
  }
  if (child > 0) {
    P.children[index] = child;
    return false;
  }
  // The child: it ends with the parent (removing its piece and stopping its ffmpeg, as on
  // any signal), and what the parent opened is the parent's.
#ifdef __linux__
  prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
  if (getppid() != parent) _exit(2);
  ForgetOutputTemporaries();
  P.files[index].slot = -1;
  ListOutputTemporary(P.files[index]);
  SetOutputSignalMessage(nullptr);
  P.index = index;
  Host.printsNothing = true;
  Host.options.stopAfterFrames = last;
  Host.options.frameLogPath = Host.options.wavPath = Host.options.framesOutDir = nullptr;
  BecomeVideoPiece(P.files[index].temporary);
  return true;
}

void KeepPieceForParent() {
  if (P.index >= 0) UnlistOutputTemporary(P.files[P.index]);
}

void NotePieceProgress(int64_t framesSent) {
  if (P.index >= 0) P.progress[P.index] = framesSent;
}

int64_t PiecesFramesDone() {
  int64_t done = 0;
  for (int i = 0; i < P.count; i++) done += P.progress[i];
  return done;
}

int64_t PiecesFramesExpected() {
  int64_t frames = 0;
  for (int i = 0; i < P.count; i++) frames += P.last[i] - P.first[i] + 1;
  return frames;
}

bool WritePiecesSound(const int16_t* frames, uint32_t count) {
  uint8_t bytes[4096];
  uint32_t done = 0;
  while (done < count) {
    uint32_t n = count - done < 1024 ? count - done : 1024;
    EncodeWavFrames(frames + 2 * done, n, bytes);  // the same little-endian values
    if (!WriteOutputFile(P.sound, bytes, size_t(n) * 4)) return false;
    done += n;
  }
  P.soundFrames += count;
  return true;
}

bool WaitForVideoPieces(int64_t soundFramesWanted, void (*report)()) {
  static const int16_t silence[2048] = {};
  bool ok = true;
  while (ok && P.soundFrames < soundFramesWanted) {
    int64_t n = soundFramesWanted - P.soundFrames;
    ok = WritePiecesSound(silence, uint32_t(n < 1024 ? n : 1024));
  }
  if (!ok) std::fprintf(stderr, "plonkworthy: %s\n", P.sound.reason);
  // Every piece to its end; the first that fails ends them all.
  int left = 0;
  for (int i = 0; i < P.count; i++) left += !P.ended[i];
  while (ok && left > 0) {
    for (int i = 0; i < P.count; i++) {
      if (P.ended[i]) continue;
      int status = 0;
      pid_t done = waitpid(P.children[i], &status, WNOHANG);
      if (done == 0 || (done < 0 && errno == EINTR)) continue;
      P.ended[i] = true;
      left--;
      if (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "plonkworthy: piece %d of the recording (frames %lld to %lld) failed\n", i + 1,
                     (long long)P.first[i], (long long)P.last[i]);
        ok = false;
      }
    }
    if (ok && left > 0) {
      report();
      SleepMilliseconds(50);
    }
  }
  if (!ok) AbandonVideoPieces();
  return ok;
}

bool JoinVideoPieces(const char* videoPath) {
  char name[OutputPathBytes + 16];
  std::snprintf(name, sizeof name, "%s.list", Host.options.recordPath);
  bool ok = OpenOutputFile(P.list, name, OutputStdout::Refused, "the list of pieces") && WriteList();
  if (!ok) std::fprintf(stderr, "plonkworthy: %s\n", P.list.reason);
  // The pieces, the sound and the list are read under their temporary names and never kept.
  if (ok) ok = JoinVideoFiles(P.list.temporary, P.sound.temporary, AudioFileRate, videoPath);
  AbandonVideoPieces();
  return ok;
}

void AbandonVideoPieces() {
  StopChildren();
  for (int i = 0; i < P.count; i++) AbandonOutputFile(P.files[i]);
  AbandonOutputFile(P.sound);
  AbandonOutputFile(P.list);
}
