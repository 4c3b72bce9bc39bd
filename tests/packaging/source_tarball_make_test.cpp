// The source tarball as a distribution takes it: unpacked where there is no git checkout, in
// the tree or above it, its `make test` passes whole, and its `make dist` writes the same
// tarball again, byte for byte. This test itself is left out of the inner `make test`.

#include "program_runner.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SourceTarballMake, TestPassesWhereThereIsNoGitAndDistWritesTheTarballAgain) {
  // In the build tree, whose checkout git is told not to look for.
  const shell::Unpacked unpacked(MARAVOX_SOURCE_TARBALL, MARAVOX_BUILD_DIR "/source-tarball-make");
  ASSERT_TRUE(unpacked.ok());
  const std::string &root = unpacked.root();
  const std::string source = root + "/maravox-" MARAVOX_VERSION;
  const std::string make = "cd '" + source + "' && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL " +
                           "-u SOURCE_DATE_EPOCH GIT_CEILING_DIRECTORIES='" + root + "' make ";
  ASSERT_EQ(shell::run("cd '" + source + "' && GIT_CEILING_DIRECTORIES='" + root +
                       "' git rev-parse 2> /dev/null")
                .status,
            128)
      << "git finds a checkout";

  // On failure, what failed: the failures of the tests, and the end of the log.
  const shell::Result test = shell::run(
      make + "test JOBS=4 CTEST_ARGS='-E ^SourceTarballMake\\.' > test.log 2>&1 || "
             "{ grep -E -A12 'Failure$|[*]{3}|CMake Error' test.log | head -c 12000; tail -n 12 "
             "test.log; exit 1; }");
  EXPECT_EQ(test.status, 0) << test.out;

  const shell::Result dist = shell::run(make + "dist > dist.log 2>&1 || cat dist.log");
  ASSERT_EQ(dist.status, 0) << dist.out;
  EXPECT_TRUE(program::read_file(source + "/build/packages/maravox-" MARAVOX_VERSION ".tar.gz") ==
              program::read_file(MARAVOX_SOURCE_TARBALL))
      << "make dist wrote another tarball";
}

}  // namespace
