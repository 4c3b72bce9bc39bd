// The source tarball, maravox-<version>.tar.gz: the committed tree with the commit's time in
// `source-date-epoch`, and a build from it, unpacked where there is no git checkout, with
// `make` alone: the program it builds runs on the sample library as the release build's does,
// and its packages' date is the commit's.

#include "program_runner.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/stat.h>

namespace {

using program::Folder;

const std::string tarball = MARAVOX_SOURCE_TARBALL;
const std::string top = "maravox-" MARAVOX_VERSION "/";

// Whether the sources are a git checkout, not the tree of a source tarball.
bool in_checkout() {
  struct stat status;
  return stat(MARAVOX_SOURCE_DIR "/.git", &status) == 0;
}

// Built from a git checkout, the tarball holds the committed tree, the commit's time and the
// list of its files; built from a tarball's tree, it holds what that tree's list names and
// that tree's time.
TEST(SourceTarball, HoldsTheCommittedTreeAndTheCommitsTime) {
  const shell::Result listing = shell::run("tar -tzf '" + tarball + "'");
  ASSERT_EQ(listing.status, 0) << "cannot read " << tarball;
  std::set<std::string> files;
  for (const std::string &path : shell::lines(listing.out))
    if (path.back() != '/') files.insert(path);
  const bool checkout = in_checkout();
  const shell::Result committed =
      checkout ? shell::run("git -C '" MARAVOX_SOURCE_DIR "' ls-tree -r --name-only HEAD")
               : shell::run("cat '" MARAVOX_SOURCE_DIR "/source-files'");
  ASSERT_EQ(committed.status, 0);
  std::set<std::string> expected = {top + "source-date-epoch", top + "source-files"};
  for (const std::string &path : shell::lines(committed.out)) expected.insert(top + path);
  EXPECT_EQ(files, expected);
  std::set<std::string> listed;
  for (const std::string &path :
       shell::lines(shell::run("tar -xzOf '" + tarball + "' " + top + "source-files").out))
    listed.insert(top + path);
  EXPECT_EQ(listed, files);

  EXPECT_EQ(shell::run("tar -xzOf '" + tarball + "' " + top + "source-date-epoch").out,
            checkout ? shell::run("git -C '" MARAVOX_SOURCE_DIR "' log -1 --format=%ct").out
                     : program::read_file(MARAVOX_SOURCE_DIR "/source-date-epoch"));
}

TEST(SourceTarball, BuildsWithMakeWhereThereIsNoGitAndRunsOnTheSampleLibrary) {
  Folder unpacked;
  ASSERT_EQ(shell::run("tar -xzf '" + tarball + "' -C '" + unpacked.path() + "'").status, 0);
  const std::string source = unpacked.path() + "/" + top;
  struct stat status;
  ASSERT_NE(stat((source + ".git").c_str(), &status), 0) << "the tarball holds a .git";

  // A make of its own, out of reach of the make that may run this test.
  const shell::Result build =
      shell::run("cd '" + source + "' && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL " +
                 "-u SOURCE_DATE_EPOCH make JOBS=4 > build.log 2>&1 || cat build.log");
  ASSERT_EQ(build.status, 0);
  ASSERT_EQ(build.out, "") << build.out;

  Folder run_in;
  run_in.put("patchlib.dat", program::read_file(source + "examples/patchlib.dat"));
  const program::Outcome built = program::run(source + "build/maravox", run_in);
  const program::Outcome released = program::run(MARAVOX_BUILD_DIR "/maravox", run_in);
  EXPECT_EQ(built.out, released.out);
  EXPECT_NE(built.out.find("patches."), std::string::npos) << "no dots: " << built.out;
  EXPECT_EQ(built.err, "");
  EXPECT_EQ(built.status, 0);
  // The date in the DOS package's description comes from `source-date-epoch`.
  EXPECT_EQ(program::read_file(source + "build/dos-package/APPINFO/MARAVOX.LSM"),
            program::read_file(MARAVOX_BUILD_DIR "/dos-package/APPINFO/MARAVOX.LSM"));
}

}  // namespace
