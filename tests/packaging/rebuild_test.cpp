// The DOS and Windows programs, compiled by commands of the build's own rather than by CMake's
// rules, are made again when a header they include changes, as the Linux program is.

#include "program_runner.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// In a fresh build folder of a copy of the sources, where no earlier build left dependencies
// behind: a first build, then a change to a header of the runtime's shared part, then a
// second build, which must make both programs again.
TEST(FreshBuildFolder, MakesTheDosAndWindowsProgramsAgainWhenAHeaderChanges) {
  program::Folder work;
  const std::string copy = work.path() + "/maravox";
  ASSERT_EQ(shell::run(shell::copy_sources(copy, false, false)).status, 0);
  // Out of reach of the make that may run this test.
  const std::string in_copy = "cd '" + copy + "' && env -u MAKEFLAGS -u MFLAGS " CMAKE_COMMAND " ";
  const shell::Result configured = shell::run(in_copy + "-S . -B build -DMARAVOX_TESTS=OFF 2>&1");
  ASSERT_EQ(configured.status, 0) << configured.out;
  const std::string build = in_copy + "--build build --target dos windows -j4 2>&1";
  const shell::Result first = shell::run(build);
  ASSERT_EQ(first.status, 0) << first.out;

  const std::string header = copy + "/src/runtime/text_rules.h";
  ASSERT_EQ(shell::run("echo '// changed' >> '" + header + "'").status, 0);
  const shell::Result second = shell::run(build);
  ASSERT_EQ(second.status, 0) << second.out;
  for (const char *program : {"MARAVOX.COM", "maravox.exe"}) {
    const std::string path = copy + "/build/" + program;
    EXPECT_GT(std::filesystem::last_write_time(path), std::filesystem::last_write_time(header))
        << program << " was not made again:\n"
        << second.out;
  }
}

}  // namespace
