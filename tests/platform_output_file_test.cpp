// Output files: targets checked before any work, devices never replaced, temporaries unique per
// run and gone after a failure, the target untouched until the output is complete.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/output_file.h"

namespace {

std::string MakeFolder() {
  char name[] = "/tmp/plonk-output-XXXXXX";
  return mkdtemp(name);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int Entries(const std::string& folder) {
  int count = 0;
  DIR* dir = opendir(folder.c_str());
  while (dirent* e = readdir(dir)) count += e->d_name[0] != '.';
  closedir(dir);
  return count;
}

}  // namespace

TEST(OutputFile, BadTargetsAreRefusedBeforeAnythingIsWrittenWithTheReason) {
  std::string folder = MakeFolder();
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {"", "No such file or directory"},
      {folder, "Is a directory"},
      {folder + "/missing/out.wav", "No such file or directory"},
      {folder + "/file/out.wav", "Not a directory"},
      {"-", "needs a file"},
  };
  std::ofstream(folder + "/file") << "x";
  for (const auto& c : cases) {
    OutputFile file;
    EXPECT_FALSE(OpenOutputFile(file, c.path.c_str(), OutputStdout::Refused)) << c.path;
    EXPECT_NE(std::string(file.reason).find(c.reason), std::string::npos) << file.reason;
  }
  EXPECT_EQ(Entries(folder), 1) << "nothing was created";
  std::system(("rm -rf " + folder).c_str());
}

TEST(OutputFile, ARegularTargetChangesOnlyWhenTheOutputIsComplete) {
  std::string folder = MakeFolder(), target = folder + "/out.bin";
  std::ofstream(target) << "old";
  OutputFile first, second;
  ASSERT_TRUE(OpenOutputFile(first, target.c_str(), OutputStdout::Refused));
  ASSERT_TRUE(OpenOutputFile(second, target.c_str(), OutputStdout::Refused));
  EXPECT_STRNE(first.temporary, second.temporary) << "two runs never share a temporary";
  ASSERT_TRUE(WriteOutputFile(first, "new", 3));
  ASSERT_TRUE(WriteOutputFile(second, "other", 5));
  EXPECT_EQ(ReadAll(target), "old");
  AbandonOutputFile(second);
  EXPECT_EQ(ReadAll(target), "old") << "an abandoned output leaves the target as it was";
  ASSERT_TRUE(PatchOutputFile(first, 0, "N", 1));
  ASSERT_TRUE(CommitOutputFile(first));
  EXPECT_EQ(ReadAll(target), "New");
  EXPECT_EQ(Entries(folder), 1) << "no temporary is left";
  std::system(("rm -rf " + folder).c_str());
}

TEST(OutputFile, DevicesAreWrittenStraightAndTheirErrorsReported) {
  OutputFile null;
  ASSERT_TRUE(OpenOutputFile(null, "/dev/null", OutputStdout::Refused));
  EXPECT_TRUE(null.straight);
  EXPECT_TRUE(WriteOutputFile(null, "abc", 3));
  EXPECT_TRUE(CommitOutputFile(null));
  struct stat info;
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode)) << "/dev/null is still the device";

  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
  OutputFile full;
  ASSERT_TRUE(OpenOutputFile(full, "/dev/full", OutputStdout::Refused));
  EXPECT_FALSE(WriteOutputFile(full, "abc", 3));
  EXPECT_FALSE(CommitOutputFile(full));
  EXPECT_NE(std::string(full.reason).find("No space left on device"), std::string::npos) << full.reason;
}

TEST(OutputFile, RemovingTheTemporariesLeavesNothingBehind) {
  std::string folder = MakeFolder();
  OutputFile a, b;
  ASSERT_TRUE(OpenOutputFile(a, (folder + "/a").c_str(), OutputStdout::Refused));
  ASSERT_TRUE(ReserveOutputTemporary(b, (folder + "/b").c_str()));
  EXPECT_EQ(Entries(folder), 1);  // a's temporary has no name; b's lies in the run's own folder
  RemoveOutputTemporaries();  // what a signal or the exit does
  EXPECT_EQ(Entries(folder), 0);
  AbandonOutputFile(a);
  AbandonOutputFile(b);
  std::system(("rm -rf " + folder).c_str());
}
