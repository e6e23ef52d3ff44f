// OpenOutputFile and the rest: checked targets, temporaries unique to the run, and the cleanup
// list that a signal handler can walk without touching the heap.
#include "platform/output_file.h"

#include <dirent.h>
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
// The folder of the run's own beside the recording's target, for what ffmpeg writes by name:
// PREFIX-PID-START, START the process's start time, so that a later run tells a dead run's
// folder from a live one's even when the number is used again.
constexpr const char* RunFolderPrefix = "plonkworthy-run-";
char RunFolder[OutputPathBytes];
volatile sig_atomic_t RunFolderMade = 0;
unsigned RunFolderCounter = 0;
// Folders PrepareOutputDirectory made, each as its full path and the length of the first part
// that was new: removed again, deepest first and only when empty, unless the run keeps them.
constexpr int MadeFolderSlots = 4;
char MadeFolders[MadeFolderSlots][OutputPathBytes];
volatile sig_atomic_t MadeFolderNew[MadeFolderSlots];  // 0: the slot is free

// A process's start time in clock ticks since boot (the 22nd field of /proc/PID/stat), 0 when
// there is no such process.
unsigned long long StartTimeOf(long pid) {
  char path[64], text[1024];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return 0;
  text[got] = 0;
  const char* p = std::strrchr(text, ')');  // the name before it may hold anything
  if (!p) return 0;
  for (int field = 2; field < 22 && *p; p++)
    if (*p == ' ') field++;
  return std::strtoull(p, nullptr, 10);
}

bool IsDotEntry(const char* name) { return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])); }

#ifdef __EMSCRIPTEN__
// The page has no signals to handle and no getdents64: the plain directory reader does.
void RemoveFilesIn(int folder) {
  int fd = dup(folder);
  DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!dir) {
    if (fd >= 0) close(fd);
    return;
  }
  while (const dirent* entry = readdir(dir))
    if (!IsDotEntry(entry->d_name)) unlinkat(folder, entry->d_name, 0);
  closedir(dir);
}
#else
// Removes the files in the folder open as `folder`; safe in a signal handler (no heap).
void RemoveFilesIn(int folder) {
  alignas(8) char entries[4096];
  // Read again from the start after each pass: removing entries while reading may skip some.
  for (bool removed = true; removed;) {
    removed = false;
    lseek(folder, 0, SEEK_SET);
    ssize_t got;
    while ((got = getdents64(folder, entries, sizeof entries)) > 0) {
      for (ssize_t at = 0; at < got;) {
        const dirent64* entry = reinterpret_cast<const dirent64*>(entries + at);
        at += entry->d_reclen;
        if (!IsDotEntry(entry->d_name) && unlinkat(folder, entry->d_name, 0) == 0) removed = true;
      }
    }
  }
}
#endif

// Removes the run folders in `folder` of runs that are over (killed: their process is gone, or
// the number now names another one): only folders of ours, owned by us, and only the files in them.
void SweepDeadRuns(const char* folder) {
  DIR* dir = opendir(folder);
  if (!dir) return;
  size_t prefix = std::strlen(RunFolderPrefix);
  while (dirent* entry = readdir(dir)) {
    long pid = 0;
    unsigned long long start = 0;
    char end = 0;
    if (std::strncmp(entry->d_name, RunFolderPrefix, prefix) ||
        std::sscanf(entry->d_name + prefix, "%ld-%llu%c", &pid, &start, &end) != 2 || pid <= 0)
      continue;
    if (pid == long(getpid()) || StartTimeOf(pid) == start) continue;
    int run = openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (run < 0) continue;
    if (fstat(run, &info) != 0 || info.st_uid != geteuid()) {
      close(run);
      continue;
    }
    RemoveFilesIn(run);
    close(run);
    unlinkat(dirfd(dir), entry->d_name, AT_REMOVEDIR);
  }
  closedir(dir);
}

void SetReason(OutputFile& file, const char* verb, int error) {
  std::snprintf(file.reason, sizeof file.reason, "%s %s%s%s: %s", verb, file.what, *file.what ? " " : "",
                file.target[0] ? file.target : "''", std::strerror(error));
}

// What the run leaves is removed at exit too (registered once).
void RemoveAtExit() {
  static bool atExit = false;
  if (!atExit) std::atexit(RemoveOutputTemporaries);
  atExit = true;
}

int RegisterTemporary(const char* path) {
  RemoveAtExit();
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

// The folder part of `path` ("." for a bare name).
void FolderOf(const char* path, char* folder, size_t size) {
  const char* slash = std::strrchr(path, '/');
  if (!slash) std::snprintf(folder, size, ".");
  else if (slash == path) std::snprintf(folder, size, "/");
  else std::snprintf(folder, size, "%.*s", int(slash - path), path);
}

// The folder a new file at `path` would go into must exist and take files.
bool FolderTakesFiles(OutputFile& file, const char* path) {
  char folder[OutputPathBytes];
  FolderOf(path, folder, sizeof folder);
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

bool TakeOwnerAndMode(OutputFile& file, int fd);

// The run's folder beside `beside`, made once (a dead run's left there are removed first).
bool MakeRunFolder(OutputFile& file, const char* beside) {
  if (RunFolderMade) return true;
  char folder[OutputPathBytes];
  FolderOf(beside, folder, sizeof folder);
  SweepDeadRuns(folder);
  std::snprintf(RunFolder, sizeof RunFolder, "%.*s/%s%ld-%llu", OutputPathBytes - 64, folder, RunFolderPrefix,
                long(getpid()), StartTimeOf(long(getpid())));
  if (mkdir(RunFolder, 0700) != 0) {
    SetReason(file, "cannot write", errno);
    return false;
  }
  RunFolderMade = 1;
  RemoveAtExit();
  return true;
}

// A file of `role` in the run's folder, listed for removal; open for writing when `keepOpen`.
bool CreateInRunFolder(OutputFile& file, const char* beside, const char* role, bool keepOpen) {
  if (!MakeRunFolder(file, beside)) return false;
  std::snprintf(file.temporary, sizeof file.temporary, "%s/%s-%u", RunFolder, role, RunFolderCounter++);
  file.slot = RegisterTemporary(file.temporary);
  // The mode a new file gets (the folder, 0700, keeps it private while it is written).
  int fd = open(file.temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 || !TakeOwnerAndMode(file, fd)) {
    if (fd < 0) SetReason(file, "cannot write", errno);
    if (fd >= 0) close(fd);
    unlink(file.temporary);
    ReleaseTemporary(file);
    file.temporary[0] = 0;
    return false;
  }
  if (keepOpen) {
    file.fd = fd;
    file.seekable = true;
  } else {
    close(fd);
  }
  return true;
}

// The new file's owner and mode, where it replaces one.
bool TakeOwnerAndMode(OutputFile& file, int fd) {
  if (!file.replaces) return true;
  // The new file is the old one's successor: its owner where we may set it (root), and its
  // permission bits, so that a private file stays private.
  bool owned = fchown(fd, file.owner, file.group) == 0;
  if (!owned) owned = fchown(fd, uid_t(-1), file.group) == 0;  // at least the group, where allowed
  (void)owned;
  if (fchmod(fd, file.mode & 07777) == 0) return true;
  SetReason(file, "cannot write", errno);
  return false;
}

// An unnamed file in the target's folder: nothing of it is left if the process is killed.
bool CreateUnnamedTemporary(OutputFile& file, const char* path) {
  // It is linked by its /proc/self/fd name: without /proc it could never be named.
  static const bool procMounted = access("/proc/self/fd", X_OK) == 0;
  if (!procMounted) return false;
  char folder[OutputPathBytes];
  FolderOf(path, folder, sizeof folder);
  int fd = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (!TakeOwnerAndMode(file, fd)) {
    close(fd);
    return false;
  }
  // The name it will be linked under before the rename: unique to this run.
  std::snprintf(file.temporary, sizeof file.temporary, "%s.tmp-%ld-%u", path, long(getpid()), TemporaryCounter++);
  file.fd = fd;
  file.unnamed = true;
  file.seekable = true;
  return true;
}

// Creates an unnamed temporary, or else TARGET.tmp-PID-N, a name no other run uses.
bool CreateTemporary(OutputFile& file, const char* path) {
  if (CreateUnnamedTemporary(file, path)) return true;
  if (file.reason[0]) return false;
  for (int attempt = 0; attempt < 100; attempt++) {
    std::snprintf(file.temporary, sizeof file.temporary, "%s.tmp-%ld-%u", path, long(getpid()),
                  TemporaryCounter++);
    // Listed before it exists, so that a signal at any moment finds it.
    file.slot = RegisterTemporary(file.temporary);
    int fd = open(file.temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (!TakeOwnerAndMode(file, fd)) {
        close(fd);
        unlink(file.temporary);
        ReleaseTemporary(file);
        file.temporary[0] = 0;
        return false;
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

// Everything OpenOutputFile checks before it creates the temporary: false with `reason` set for a
// refused target; true with the record written straight for "-", a device or a FIFO (opened),
// or ready for a temporary (`replaces` and the old file's owner and mode set).
bool CheckOutputTarget(OutputFile& file, const char* path, OutputStdout stdoutUse, const char* what) {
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
  return FolderTakesFiles(file, path);
}

bool OpenOutputFile(OutputFile& file, const char* path, OutputStdout stdoutUse, const char* what) {
  if (!CheckOutputTarget(file, path, stdoutUse, what)) return false;
  return file.straight || CreateTemporary(file, path);
}

bool OpenStagedOutputFile(OutputFile& file, const char* path, const char* what) {
  if (!CheckOutputTarget(file, path, OutputStdout::Refused, what)) return false;
  if (file.straight) return true;
  if (!MakeRunFolder(file, path)) return false;
  // Not listed: the run's folder is emptied whole when the run fails or ends.
  const char* slash = std::strrchr(path, '/');
  std::snprintf(file.temporary, sizeof file.temporary, "%s/%s", RunFolder, slash ? slash + 1 : path);
  int fd = open(file.temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 || !TakeOwnerAndMode(file, fd)) {
    if (fd < 0) SetReason(file, "cannot write", errno);
    if (fd >= 0) close(fd);
    unlink(file.temporary);
    file.temporary[0] = 0;
    return false;
  }
  file.fd = fd;
  file.seekable = true;
  return true;
}

bool PlaceStagedOutputs(const char* folder, char* reason) {
  if (!RunFolderMade) return true;
  int to = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* staged = to >= 0 ? opendir(RunFolder) : nullptr;
  bool ok = staged != nullptr;
  if (!ok) std::snprintf(reason, OutputReasonBytes, "cannot write into %.*s: %s", OutputPathBytes - 1, folder,
                         std::strerror(errno));
  while (ok) {
    errno = 0;
    dirent* entry = readdir(staged);
    if (!entry) break;
    if (IsDotEntry(entry->d_name)) continue;
    if (renameat(dirfd(staged), entry->d_name, to, entry->d_name) != 0) {
      std::snprintf(reason, OutputReasonBytes, "cannot write %.*s/%s: %s", OutputPathBytes - 300, folder,
                    entry->d_name, std::strerror(errno));
      ok = false;
    }
  }
  if (staged) closedir(staged);
  if (to >= 0) close(to);
  return ok;
}

bool OpenSideFile(OutputFile& file, const char* beside, const char* role, bool keepOpen, const char* what) {
  file = OutputFile{};
  file.what = what ? what : "";
  std::snprintf(file.target, sizeof file.target, "%s", beside ? beside : "");
  if (!beside || !*beside || std::strlen(beside) + 64 >= size_t(OutputPathBytes)) {
    SetReason(file, "cannot write", ENAMETOOLONG);
    return false;
  }
  if (!FolderTakesFiles(file, beside) || !CreateInRunFolder(file, beside, role, keepOpen)) return false;
  std::snprintf(file.target, sizeof file.target, "%.*s", OutputPathBytes - 1, file.temporary);
  return true;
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
  // Checked as any target; the file another program writes by name goes in the run's folder.
  AbandonOutputFile(file);
  return CreateInRunFolder(file, path, "output", false);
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

bool CompleteOutputFile(OutputFile& file) {
  bool ok = !file.failed;
  if (file.unnamed) {
    // Kept open: an unnamed file is linked from its descriptor when it is put in place.
    if (!ok) AbandonOutputFile(file);
    return ok;
  }
  if (file.fd > 2) {
    if (close(file.fd) != 0 && ok) {
      SetReason(file, "cannot write", errno);
      ok = false;
    }
  }
  file.fd = -1;
  if (!ok && file.temporary[0]) {
    unlink(file.temporary);
    ReleaseTemporary(file);
    file.temporary[0] = 0;
  }
  file.failed = !ok;
  return ok;
}

bool PlaceOutputFile(OutputFile& file) {
  if (file.failed) return false;
  if (!file.temporary[0]) return true;
  if (file.unnamed) {
    // Named under the temporary's name (listed first, so that a signal finds it), then renamed
    // over the target: a hard link cannot replace a file.
    file.slot = RegisterTemporary(file.temporary);
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", file.fd);
    bool linked = linkat(AT_FDCWD, self, AT_FDCWD, file.temporary, AT_SYMLINK_FOLLOW) == 0;
    int error = errno;
    if (close(file.fd) != 0 && linked) {
      error = errno;
      linked = false;
      unlink(file.temporary);
    }
    file.fd = -1;
    file.unnamed = false;
    if (!linked) {
      SetReason(file, "cannot write", error);
      ReleaseTemporary(file);
      file.temporary[0] = 0;
      file.failed = true;
      return false;
    }
  }
  bool ok = rename(file.temporary, file.target) == 0;
  if (!ok) {
    SetReason(file, "cannot write", errno);
    unlink(file.temporary);
  }
  ReleaseTemporary(file);
  file.temporary[0] = 0;
  file.failed = !ok;
  return ok;
}

bool CommitOutputFile(OutputFile& file) { return CompleteOutputFile(file) && PlaceOutputFile(file); }

void AbandonOutputFile(OutputFile& file) {
  if (file.fd > 2) close(file.fd);
  file.fd = -1;
  if (file.temporary[0] && !file.unnamed) unlink(file.temporary);
  file.unnamed = false;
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
  FolderOf(path, folder, sizeof folder);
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
  size_t firstMade = 0;
  int slot = 0;
  while (slot < MadeFolderSlots && MadeFolderNew[slot]) slot++;
  for (size_t i = 1; i <= length; i++) {
    if (i < length && path[i] != '/') continue;
    std::memcpy(partial, path, i);
    partial[i] = 0;
    if (mkdir(partial, 0777) == 0) {
      if (firstMade == 0 && slot < MadeFolderSlots) {
        // Listed at the first one made, so that a failure from here on finds it.
        std::snprintf(MadeFolders[slot], sizeof MadeFolders[slot], "%s", path);
        MadeFolderNew[slot] = sig_atomic_t(i);
        RemoveAtExit();
      }
      if (firstMade == 0) firstMade = i;
    } else if (errno != EEXIST) {
      return false;
    }
  }
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode) && access(path, W_OK | X_OK) == 0;
}

void KeepOutputDirectories() {
  for (int i = 0; i < MadeFolderSlots; i++) MadeFolderNew[i] = 0;
}

namespace {

// Removes what is in the run's folder and then the folder.
void RemoveRunFolder() {
  int fd = open(RunFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    RemoveFilesIn(fd);
    close(fd);
  }
  rmdir(RunFolder);
}

// The folders PrepareOutputDirectory made and the run did not keep, deepest first; a folder
// that holds anything stays.
void RemoveMadeFolders() {
  for (int i = 0; i < MadeFolderSlots; i++) {
    size_t first = size_t(MadeFolderNew[i]);
    if (first == 0) continue;
    MadeFolderNew[i] = 0;
    char* path = MadeFolders[i];
    size_t end = std::strlen(path);
    while (end > 1 && path[end - 1] == '/') end--;
    while (end >= first) {
      path[end] = 0;
      if (rmdir(path) != 0) break;
      do end--; while (end > 0 && path[end] != '/');
    }
  }
}

}  // namespace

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
  if (RunFolderMade) {
    RunFolderMade = 0;
    RemoveRunFolder();
  }
  RemoveMadeFolders();
}

void ListOutputTemporary(OutputFile& file) {
  if (file.temporary[0] && file.slot < 0) file.slot = RegisterTemporary(file.temporary);
}

void UnlistOutputTemporary(OutputFile& file) { ReleaseTemporary(file); }

void ForgetOutputTemporaries() {
  for (int i = 0; i < TemporarySlots; i++) TemporaryInUse[i] = 0;
  ChildToKill = 0;
  RunFolderMade = 0;  // the parent's
  KeepOutputDirectories();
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
