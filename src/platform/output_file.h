// Output files that never harm their target: the target is checked before any work is done; a
// regular file is written to an unnamed temporary in its folder (a named one unique to this run
// where the file system has none) and linked and renamed into place only when complete; what
// another program must write by name lives in a folder of the run's own, which a later run
// removes if this one was killed; a device or FIFO is written straight to, and "-" is standard
// output where the caller allows it. Temporaries are removed on failure, at exit and on SIGINT,
// SIGTERM or SIGHUP.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

constexpr int OutputPathBytes = 4096;
constexpr int OutputReasonBytes = OutputPathBytes + 256;

struct OutputFile {
  int fd = -1;
  bool straight = false;   // written to the target itself (standard output, a device, a FIFO)
  bool seekable = false;   // the bytes can be rewritten later (WAV sizes)
  bool failed = false;
  int slot = -1;           // the temporary's place in the cleanup list
  const char* what = "";   // what the output is, for messages ("the WAV file")
  char target[OutputPathBytes] = {};
  char temporary[OutputPathBytes + 64] = {};  // empty when written straight
  char reason[OutputReasonBytes] = {};   // the first failure, one line naming the path
  bool unnamed = false;     // the temporary has no name yet (O_TMPFILE): it is linked at its place
  bool replaces = false;   // a regular file is at the target: the new one takes its owner and mode
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
};

enum class OutputStdout : uint8_t { Refused, Allowed };

// Checks `path` and opens it for writing: false (with `reason` set) for an empty path, a
// directory, a missing or unwritable folder, or "-" where standard output is refused. `what`
// names the output in messages ("the WAV file"); it must outlive the record.
bool OpenOutputFile(OutputFile& file, const char* path, OutputStdout stdoutUse, const char* what = "");
// Appends bytes; false once any write failed (reason set, the rest ignored).
bool WriteOutputFile(OutputFile& file, const void* bytes, size_t size);
// Rewrites bytes at `offset` of a seekable output; does nothing on a stream.
bool PatchOutputFile(OutputFile& file, uint64_t offset, const void* bytes, size_t size);
// Completes the output: flushes, closes and renames the temporary onto the target. On failure
// the temporary is removed and `reason` says why.
bool CommitOutputFile(OutputFile& file);
// The two halves of CommitOutputFile, for outputs put in place together: the bytes completed
// (flushed and closed; the temporary removed on failure), then the temporary renamed.
bool CompleteOutputFile(OutputFile& file);
bool PlaceOutputFile(OutputFile& file);
// Closes the output and removes its temporary; the target is left as it was.
void AbandonOutputFile(OutputFile& file);
// The temporary's name for a caller that has another program write it (ffmpeg): the target
// checked as OpenOutputFile checks it, the file created empty in the run's folder beside it and
// registered for removal like the others. A target that is a device or FIFO is not opened: the
// record says it is written straight, for the caller to refuse.
bool ReserveOutputTemporary(OutputFile& file, const char* path, const char* what = "");

// Checks `path` as OpenOutputFile does, but a regular file is written in the run's folder beside
// it (made at the first one), under the target's last name, to be put in place with the others
// by PlaceStagedOutputs; a device or FIFO is written straight. For outputs too many to hold open
// until the end (PNG frames): the record is complete after CompleteOutputFile and can be reused.
bool OpenStagedOutputFile(OutputFile& file, const char* path, const char* what = "");
// Renames every file of the run's folder into `folder` (where the staged outputs' targets are);
// false with `reason` (OutputReasonBytes) set when one could not be.
bool PlaceStagedOutputs(const char* folder, char* reason);

// A file of the run's own beside the target `beside` (a recording's sound, pieces, list): ROLE-N
// in the run's folder there, a name no other file takes, open for writing when `keepOpen` (else
// created empty for another program), removed like the others and never renamed into place.
bool OpenSideFile(OutputFile& file, const char* beside, const char* role, bool keepOpen, const char* what = "");

// A child process that must not outlive us: killed (and reaped) with the temporaries on a
// signal or at exit. 0 clears it.
void SetOutputChild(pid_t child);
// A line the signal handler prints on stderr after cleaning up (nullptr: none).
void SetOutputSignalMessage(const char* line);
// Removes every registered temporary and kills the child; safe in a signal handler.
void RemoveOutputTemporaries();
// Lists a temporary for removal in this process (a child's own after ForgetOutputTemporaries),
// or takes it off the list, leaving the file, once it is another process's to finish.
void ListOutputTemporary(OutputFile& file);
void UnlistOutputTemporary(OutputFile& file);
// In a child process of ours: the temporaries and the child listed are the parent's to remove,
// not this process's.
void ForgetOutputTemporaries();
// First thing in a program: descriptors 0 to 2 that are closed are opened on /dev/null, so that
// no file opened later takes their place. A "-" output whose standard output was closed is
// then refused.
void KeepStandardStreams();
// Whether two names would write the same regular file: the same device and inode for files that
// are there, the same resolved folder and last name for files not there yet. Devices, FIFOs
// and "-" never collide (writing to them replaces nothing).
bool SameRegularFile(const char* a, const char* b);
// Creates `path` and its parents as needed; false if it cannot be created or written. The
// folders it made are removed again (when empty) with the temporaries, unless kept.
bool PrepareOutputDirectory(const char* path);
// The run succeeded: the folders PrepareOutputDirectory made stay.
void KeepOutputDirectories();
// Installs the SIGINT/SIGTERM/SIGHUP handlers that clean up and then end the process with the
// signal. Called by the hosts that write files; idempotent.
void CatchOutputSignals();
