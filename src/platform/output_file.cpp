// OpenOutputFile and the rest: checked targets, temporaries unique to the run, and the cleanup
// list that a signal handler can walk without touching the heap.
#include "platform/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int TemporarySlots = 80;  // a recording in pieces holds one for each
char TemporaryPaths[TemporarySlots][OutputPathBytes + 64];
volatile sig_atomic_t TemporaryInUse[TemporarySlots];
volatile sig_atomic_t ChildToKill = 0;
unsigned TemporaryCounter = 0;
char SignalMessage[256];
bool StandardOutputClosed = false;

void SetReason(OutputFile& file, const char* verb, int error) {
  std::snprintf(file.reason, sizeof file.reason, "%s %s%s%s: %s", verb, file.what, *file.what ? " " : "",
                file.target[0] ? file.target : "''", std::strerror(error));
}

int RegisterTemporary(const char* path) {
  static bool atExit = false;
  if (!atExit) std::atexit(RemoveOutputTemporaries);
  atExit = true;
  for (int i = 0; i < TemporarySlots; i++) {
    if (TemporaryInUse[i]) continue;
    std::snprintf(TemporaryPaths[i], sizeof TemporaryPaths[i], "%s", path);
    TemporaryInUse[i] = 1;
    return i;
  }
  return -1;
}

void ReleaseTemporary(OutputFile& file) {
  if (file.slot >= 0) TemporaryInUse[file.slot] = 0;
  file.slot = -1;
}

// The folder a new file at `path` would go into must exist and take files.
bool FolderTakesFiles(OutputFile& file, const char* path) {
  const char* slash = std::strrchr(path, '/');
  char folder[OutputPathBytes];
  if (!slash) {
    std::snprintf(folder, sizeof folder, ".");
  } else if (slash == path) {
    std::snprintf(folder, sizeof folder, "/");
  } else {
    std::snprintf(folder, sizeof folder, "%.*s", int(slash - path), path);
  }
  struct stat info;
  if (stat(folder, &info) != 0) {
    SetReason(file, "cannot write", errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    SetReason(file, "cannot write", ENOTDIR);
    return false;
  }
  if (access(folder, W_OK | X_OK) != 0) {
    SetReason(file, "cannot write", errno);
    return false;
  }
  return true;
}

// Creates TARGET.tmp-PID-N, a name no other run uses.
bool CreateTemporary(OutputFile& file, const char* path) {
  for (int attempt = 0; attempt < 100; attempt++) {
    std::snprintf(file.temporary, sizeof file.temporary, "%s.tmp-%ld-%u", path, long(getpid()),
                  TemporaryCounter++);
    // Listed before it exists, so that a signal at any moment finds it.
    file.slot = RegisterTemporary(file.temporary);
    int fd = open(file.temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (file.replaces) {
        // The new file is the old one's successor: its owner where we may set it (root), and
        // its permission bits, so that a private file stays private.
        bool owned = fchown(fd, file.owner, file.group) == 0;
        if (!owned) owned = fchown(fd, uid_t(-1), file.group) == 0;  // at least the group, where allowed
        (void)owned;
        if (fchmod(fd, file.mode & 07777) != 0) {
          SetReason(file, "cannot write", errno);
          close(fd);
          unlink(file.temporary);
          ReleaseTemporary(file);
          file.temporary[0] = 0;
          return false;
        }
      }
      file.fd = fd;
      file.seekable = true;
      return true;
    }
    int error = errno;
    ReleaseTemporary(file);
    errno = error;
    if (errno != EEXIST) {
      SetReason(file, "cannot write", errno);
      file.temporary[0] = 0;
      return false;
    }
  }
  SetReason(file, "cannot write", EEXIST);
  file.temporary[0] = 0;
  return false;
}

extern "C" void OnOutputSignal(int signalNumber) {
  RemoveOutputTemporaries();
  if (SignalMessage[0]) {
    ssize_t ignored = write(2, SignalMessage, std::strlen(SignalMessage));
    (void)ignored;
  }
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

}  // namespace

bool OpenOutputFile(OutputFile& file, const char* path, OutputStdout stdoutUse, const char* what) {
  file = OutputFile{};
  file.what = what ? what : "";
  std::snprintf(file.target, sizeof file.target, "%s", path ? path : "");
  if (!path || !*path) {
    SetReason(file, "cannot write", ENOENT);
    return false;
  }
  if (std::strlen(path) + 32 >= size_t(OutputPathBytes)) {
    SetReason(file, "cannot write", ENAMETOOLONG);
    return false;
  }
  if (!std::strcmp(path, "-")) {
    if (stdoutUse == OutputStdout::Refused) {
      std::snprintf(file.reason, sizeof file.reason, "cannot write %s%s'-': it needs a file", file.what,
                    *file.what ? " " : "");
      return false;
    }
    if (StandardOutputClosed) {
      // Descriptor 1 is /dev/null standing in for a closed stream: the bytes would be lost.
      std::snprintf(file.reason, sizeof file.reason, "cannot write %s%s'-': standard output is closed",
                    file.what, *file.what ? " " : "");
      return false;
    }
    std::snprintf(file.target, sizeof file.target, "standard output");
    file.fd = 1;
    file.straight = true;
    return true;
  }
  struct stat info;
  if (stat(path, &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      SetReason(file, "cannot write", EISDIR);
      return false;
    }
    if (!S_ISREG(info.st_mode)) {
      // A device or a FIFO is never replaced: it gets the bytes itself.
      file.fd = open(path, O_WRONLY | O_CLOEXEC);
      if (file.fd < 0) {
        SetReason(file, "cannot write", errno);
        return false;
      }
      file.straight = true;
      file.seekable = lseek(file.fd, 0, SEEK_CUR) >= 0;
      return true;
    }
    // A file the user could not open for writing is not replaced either (as the shell's > would
    // refuse it).
    if (faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) {
      SetReason(file, "cannot write", errno);
      return false;
    }
    file.replaces = true;
    file.owner = info.st_uid;
    file.group = info.st_gid;
    file.mode = info.st_mode;
  } else if (errno != ENOENT) {
    SetReason(file, "cannot write", errno);
    return false;
  }
  return FolderTakesFiles(file, path) && CreateTemporary(file, path);
}

bool OpenSideFile(OutputFile& file, const char* beside, const char* role, bool keepOpen, const char* what) {
  file = OutputFile{};
  file.what = what ? what : "";
  std::snprintf(file.target, sizeof file.target, "%s", beside ? beside : "");
  if (!beside || !*beside || std::strlen(beside) + 32 >= size_t(OutputPathBytes)) {
    SetReason(file, "cannot write", ENAMETOOLONG);
    return false;
  }
  if (!FolderTakesFiles(file, beside)) return false;
  // In the target's folder, named by this process alone and in letters, digits, '-' and '.':
  // nothing that is there is touched, and the name needs no quoting where it is listed.
  const char* slash = std::strrchr(beside, '/');
  int folder = slash ? int(slash - beside) + 1 : 0;
  for (int attempt = 0; attempt < 100; attempt++) {
    std::snprintf(file.temporary, sizeof file.temporary, "%.*splonkworthy-%ld-%u.%s", folder, beside,
                  long(getpid()), TemporaryCounter++, role);
    file.slot = RegisterTemporary(file.temporary);
    int fd = open(file.temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      std::snprintf(file.target, sizeof file.target, "%.*s", OutputPathBytes - 1, file.temporary);
      if (keepOpen) {
        file.fd = fd;
        file.seekable = true;
      } else {
        close(fd);
      }
      return true;
    }
    int error = errno;
    ReleaseTemporary(file);
    if (error != EEXIST) {
      SetReason(file, "cannot write", error);
      file.temporary[0] = 0;
      return false;
    }
  }
  SetReason(file, "cannot write", EEXIST);
  file.temporary[0] = 0;
  return false;
}

bool ReserveOutputTemporary(OutputFile& file, const char* path, const char* what) {
  // Another program writes a temporary and it is renamed: a device or FIFO cannot be the target.
  // Said as written straight, never opened (a FIFO without a reader would block the open).
  struct stat info;
  if (path && *path && std::strcmp(path, "-") && stat(path, &info) == 0 && !S_ISREG(info.st_mode) &&
      !S_ISDIR(info.st_mode)) {
    file = OutputFile{};
    file.what = what ? what : "";
    std::snprintf(file.target, sizeof file.target, "%s", path);
    file.straight = true;
    return true;
  }
  if (!OpenOutputFile(file, path, OutputStdout::Refused, what)) return false;
  if (file.straight) return true;
  close(file.fd);
  file.fd = -1;
  return true;
}

bool WriteOutputFile(OutputFile& file, const void* bytes, size_t size) {
  if (file.failed || file.fd < 0) return false;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    ssize_t n = write(file.fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetReason(file, "cannot write", n < 0 ? errno : EIO);
      file.failed = true;
      return false;
    }
    p += n;
    size -= size_t(n);
  }
  return true;
}

bool PatchOutputFile(OutputFile& file, uint64_t offset, const void* bytes, size_t size) {
  if (file.failed || file.fd < 0) return false;
  if (!file.seekable) return true;
  if (pwrite(file.fd, bytes, size, off_t(offset)) != ssize_t(size)) {
    SetReason(file, "cannot write", errno ? errno : EIO);
    file.failed = true;
    return false;
  }
  return true;
}

bool CommitOutputFile(OutputFile& file) {
  bool ok = !file.failed;
  if (file.fd > 2) {
    if (close(file.fd) != 0 && ok) {
      SetReason(file, "cannot write", errno);
      ok = false;
    }
  }
  file.fd = -1;
  if (file.temporary[0]) {
    if (ok && rename(file.temporary, file.target) != 0) {
      SetReason(file, "cannot write", errno);
      ok = false;
    }
    if (!ok) unlink(file.temporary);
    ReleaseTemporary(file);
    file.temporary[0] = 0;
  }
  file.failed = !ok;
  return ok;
}

void AbandonOutputFile(OutputFile& file) {
  if (file.fd > 2) close(file.fd);
  file.fd = -1;
  if (file.temporary[0]) unlink(file.temporary);
  ReleaseTemporary(file);
  file.temporary[0] = 0;
}

void KeepStandardStreams() {
  // Upwards, so that /dev/null opened for a closed one takes exactly its number.
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
    if (fd == 1) StandardOutputClosed = true;
  }
}

namespace {

// What a name would write: a regular file that is there by its device and inode, a name not
// taken yet by its folder's resolved path and its last component. False for anything else.
struct NameIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  char where[PATH_MAX + OutputPathBytes] = {};
};

bool Identify(const char* path, NameIdentity& id) {
  if (!path || !*path || !std::strcmp(path, "-") || std::strlen(path) >= size_t(OutputPathBytes)) return false;
  struct stat info;
  if (stat(path, &info) == 0) {
    if (!S_ISREG(info.st_mode)) return false;
    id.exists = true;
    id.device = info.st_dev;
    id.inode = info.st_ino;
    return true;
  }
  if (errno != ENOENT) return false;
  const char* slash = std::strrchr(path, '/');
  char folder[OutputPathBytes];
  if (!slash) std::snprintf(folder, sizeof folder, ".");
  else if (slash == path) std::snprintf(folder, sizeof folder, "/");
  else std::snprintf(folder, sizeof folder, "%.*s", int(slash - path), path);
  char resolved[PATH_MAX];
  if (!realpath(folder, resolved)) return false;
  std::snprintf(id.where, sizeof id.where, "%s/%s", resolved, slash ? slash + 1 : path);
  return true;
}

}  // namespace

bool SameRegularFile(const char* a, const char* b) {
  NameIdentity first, second;
  if (!Identify(a, first) || !Identify(b, second) || first.exists != second.exists) return false;
  if (first.exists) return first.device == second.device && first.inode == second.inode;
  return !std::strcmp(first.where, second.where);
}

void SetOutputSignalMessage(const char* line) {
  SignalMessage[0] = 0;
  if (line) std::snprintf(SignalMessage, sizeof SignalMessage, "%s", line);
}

bool PrepareOutputDirectory(const char* path) {
  if (!path || !*path) return false;
  size_t length = std::strlen(path);
  if (length >= size_t(OutputPathBytes)) return false;
  char partial[OutputPathBytes];
  for (size_t i = 1; i <= length; i++) {
    if (i < length && path[i] != '/') continue;
    std::memcpy(partial, path, i);
    partial[i] = 0;
    if (mkdir(partial, 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode) && access(path, W_OK | X_OK) == 0;
}

void SetOutputChild(pid_t child) { ChildToKill = sig_atomic_t(child); }

void RemoveOutputTemporaries() {
  if (ChildToKill > 0) {
    pid_t child = pid_t(ChildToKill);
    ChildToKill = 0;
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  for (int i = 0; i < TemporarySlots; i++) {
    if (!TemporaryInUse[i]) continue;
    unlink(TemporaryPaths[i]);
    TemporaryInUse[i] = 0;
  }
}

void ListOutputTemporary(OutputFile& file) {
  if (file.temporary[0] && file.slot < 0) file.slot = RegisterTemporary(file.temporary);
}

void UnlistOutputTemporary(OutputFile& file) { ReleaseTemporary(file); }

void ForgetOutputTemporaries() {
  for (int i = 0; i < TemporarySlots; i++) TemporaryInUse[i] = 0;
  ChildToKill = 0;
}

void CatchOutputSignals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnOutputSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A hang-up ignored when we started (nohup) stays ignored; an interrupt or a termination
  // always stops the outputs cleanly.
  struct sigaction before;
  if (sigaction(SIGHUP, nullptr, &before) != 0 || before.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
  // Write errors are reported where they happen, not by being killed: a closed pipe gives
  // EPIPE and a file-size limit EFBIG.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}
