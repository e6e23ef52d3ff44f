// HostRecordInPieces, each child's one entry, and the parent's side of a recording in pieces:
// the pieces' temporaries, the progress the children share, the wait for them and the join. A
// failed piece ends the whole recording: the other children and their ffmpeg are stopped and
// every temporary is removed.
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
#include "platform/recording.h"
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

// The child: it ends with the parent (removing its piece and stopping its ffmpeg, as on any
// signal), and what the parent opened is the parent's. Its one output is the piece's video.
[[noreturn]] void RunPiece(const VideoPiece& piece, pid_t parent, PlayVideoPiece play) {
#ifdef __linux__
  prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
  if (getppid() != parent) _exit(2);
  ForgetOutputTemporaries();
  ForgetVideoEncoder();
  OutputFile& file = P.files[piece.index];
  file.slot = -1;
  ListOutputTemporary(file);
  SetOutputSignalMessage(nullptr);
  // The other children are the parent's.
  for (int i = 0; i < P.count; i++) P.ended[i] = true;
  P.index = piece.index;
  Host.printsNothing = true;
  BeginPieceOutputs(piece, file.temporary);
  play(piece);
  FailHeadlessRun("a piece of the recording ended before its last frame");
}

}  // namespace

int HostRecordingPieces() {
  if (Host.options.kind != HostKind::Headless || !Host.options.recordPath) return 0;
  // By default one piece a processor but one, which is left to the sound's encoder and to this
  // process playing the show: no more ffmpeg at once than processors.
  int jobs = Host.options.jobs > 0 ? Host.options.jobs : AvailableProcessors() - 1;
  if (jobs > MaxVideoPieces) jobs = MaxVideoPieces;
  return jobs > 1 ? jobs : 0;
}

int PieceEncoderThreads() {
  int threads = P.count > 0 ? AvailableProcessors() / P.count : 1;
  return threads < 1 ? 1 : threads > 2 ? 2 : threads;
}

bool OpenVideoPieces(const char* recordPath) {
  if (!OpenSideFile(P.sound, recordPath, "sound", false, "the video's sound")) {
    std::snprintf(P.failure, sizeof P.failure, "%.*s", int(sizeof P.failure - 1), P.sound.reason);
    return false;
  }
  // The sound's own ffmpeg encodes it while this process plays the show, beside the pieces; the
  // join then only copies it. The children close their copies of its pipe.
  VideoSettings settings = {Host.options.fps, 0, 0, AudioFileRate};
  if (!StartVideoEncoder(P.sound.temporary, settings)) {
    std::snprintf(P.failure, sizeof P.failure, "%.*s", int(sizeof P.failure - 1), VideoEncoderFailure());
    return false;
  }
  P.soundStarted = true;
  // Each piece's count of frames sent and its failure, written by its child, read for the
  // progress line and the failure's message.
  if (!P.reports) {
    void* shared = mmap(nullptr, sizeof(VideoPieceReport) * MaxVideoPieces, PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
      std::snprintf(P.failure, sizeof P.failure, "cannot share the recording's progress: %s", std::strerror(errno));
      return false;
    }
    P.reports = static_cast<VideoPieceReport*>(shared);
  }
  return true;
}

void HostRecordInPieces(const int64_t* bounds, int count, PlayVideoPiece play) {
  for (int i = 0; i < count; i++) {
    VideoPiece& piece = P.pieces[i];
    piece = VideoPiece{i, bounds[i], bounds[i + 1] - 1};
    char role[16];
    std::snprintf(role, sizeof role, "piece%d", i);
    if (!OpenSideFile(P.files[i], Host.options.recordPath, role, false, "a piece of the video"))
      FailHeadlessRun(P.files[i].reason);
    P.reports[i].framesSent = 0;
    P.reports[i].failure[0] = 0;
    P.ended[i] = false;
    P.count = i + 1;
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t parent = getpid();
    pid_t child = fork();
    if (child == 0) RunPiece(piece, parent, play);
    if (child < 0) {
      P.ended[i] = true;
      char reason[OutputReasonBytes];
      std::snprintf(reason, sizeof reason, "cannot start a piece of the recording: %s", std::strerror(errno));
      FailHeadlessRun(reason);
    }
    P.children[i] = child;
  }
}

void KeepPieceForParent() {
  if (P.index >= 0) UnlistOutputTemporary(P.files[P.index]);
}

void NotePieceProgress(int64_t framesSent) {
  if (P.index >= 0) P.reports[P.index].framesSent = framesSent;
}

void NotePieceFailure(const char* reason) {
  if (P.index < 0) return;
  char* failure = P.reports[P.index].failure;
  if (!failure[0]) std::snprintf(failure, sizeof P.reports[0].failure, "%s", reason);
}

int64_t PiecesFramesDone() {
  int64_t done = 0;
  for (int i = 0; i < P.count; i++) done += P.reports[i].framesSent;
  return done;
}

int64_t PiecesFramesExpected() {
  int64_t frames = 0;
  for (int i = 0; i < P.count; i++) frames += P.pieces[i].last - P.pieces[i].first + 1;
  return frames;
}

bool WritePiecesSound(const int16_t* frames, uint32_t count) {
  if (EncodeVideoSound(frames, count)) return true;
  PrintVideoEncoderLog();
  std::snprintf(P.failure, sizeof P.failure, "ffmpeg could not encode the video's sound");
  return false;
}

bool WaitForVideoPieces(void (*report)()) {
  // The sound's ffmpeg has had it all as the show played: it ends first.
  bool ok = FinishVideoEncoder();
  P.soundStarted = false;
  if (!ok) {
    PrintVideoEncoderLog();
    std::snprintf(P.failure, sizeof P.failure, "ffmpeg could not encode the video's sound");
  }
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
      if (ok && (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
        const char* why = P.reports[i].failure;
        std::snprintf(P.failure, sizeof P.failure, "piece %d of the recording (frames %lld to %lld) failed%s%.*s",
                      i + 1, (long long)P.pieces[i].first, (long long)P.pieces[i].last, *why ? ": " : "",
                      int(sizeof P.reports[i].failure - 1), why);
        ok = false;
      }
    }
    if (ok && left > 0) {
      report();
      SleepMilliseconds(50);
    }
  }
  return ok;
}

bool JoinVideoPieces(const char* videoPath) {
  bool ok = OpenSideFile(P.list, Host.options.recordPath, "list", true, "the list of pieces") && WriteList();
  if (!ok) std::fprintf(stderr, "plonkworthy: %s\n", P.list.reason);
  // The pieces, the sound and the list are read under their temporary names and never kept.
  if (ok) {
    ok = JoinVideoFiles(P.list.temporary, P.sound.temporary, videoPath);
    if (!ok && *VideoEncoderFailure()) std::fprintf(stderr, "plonkworthy: %s\n", VideoEncoderFailure());
  }
  AbandonVideoPieces();
  return ok;
}

void AbandonVideoPieces() {
  StopChildren();
  if (P.soundStarted) StopVideoEncoder();
  P.soundStarted = false;
  for (int i = 0; i < P.count; i++) AbandonOutputFile(P.files[i]);
  AbandonOutputFile(P.sound);
  AbandonOutputFile(P.list);
}

void ResetVideoPieces() {
  VideoPieceReport* reports = P.reports;
  P = VideoPiecesState{};
  P.reports = reports;
}
