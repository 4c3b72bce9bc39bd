// Reproducible builds: the packages and the three programs built again from a clean copy of
// the sources, in another folder, later, under another umask and time zone, are the same byte
// for byte as this build's. diffoscope shows whatever differs.

#include "program_runner.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using program::Folder;

std::set<std::string> names_in(const std::string &folder) {
  std::set<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// What diffoscope finds between `a` and `b`, at most 20000 bytes of it.
std::string differences(const std::string &a, const std::string &b) {
  if (shell::run("command -v diffoscope").status != 0)
    return "diffoscope is not installed (scripts/install-deps installs it)";
  return shell::run("diffoscope --no-progress --text - '" + a + "' '" + b + "' | head -c 20000")
      .out;
}

TEST(Reproducible, PackagesAndProgramsBuildAgainByteForByteFromACleanCopy) {
  Folder work;
  const std::string copy = work.path() + "/another/folder/maravox";
  fs::create_directories(copy);
  // The sources as they are, committed or not, with the git history that gives the time and
  // the source tarball, or else the files that a source tarball's tree lists; files written
  // now, with the modes that a umask of 077 gives.
  const std::string copying =
      "cd '" MARAVOX_SOURCE_DIR "' && if [ -e .git ]; then git ls-files -z -c -o "
      "--exclude-standard; printf '.git\\0'; else tr '\\n' '\\0' < source-files; fi | "
      "tar --null -T - --ignore-failed-read -cf - 2>/dev/null | "
      "(umask 077 && tar -xf - --no-same-permissions --touch -C '" +
      copy + "')";
  ASSERT_EQ(shell::run(copying).status, 0);
  // Configured as this build was, with its compiler, flags and build type.
  const std::string same_build =
      "CXX='" MARAVOX_CXX "' CXXFLAGS='" MARAVOX_CXXFLAGS "' LDFLAGS='" MARAVOX_LDFLAGS
      "' BUILD_TYPE='" MARAVOX_BUILD_TYPE "' ";

  const shell::Result build =
      shell::run("cd '" + copy + "' && umask 077 && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL " +
                 "-u SOURCE_DATE_EPOCH TZ=Pacific/Chatham " + same_build + "make package JOBS=4 " +
                 "> build.log 2>&1 " + "|| cat build.log");
  ASSERT_EQ(build.status, 0);
  ASSERT_EQ(build.out, "") << build.out;

  const std::string first = MARAVOX_BUILD_DIR "/", second = copy + "/build/";
  const std::set<std::string> packages = names_in(first + "packages");
  EXPECT_EQ(names_in(second + "packages"), packages);
  std::set<std::string> outputs = {"maravox", "MARAVOX.COM", "maravox.exe"};
  for (const std::string &package : packages) outputs.insert("packages/" + package);
  for (const std::string &output : outputs) {
    const std::string a = first + output, b = second + output;
    if (program::read_file(a) != program::read_file(b))
      ADD_FAILURE() << output << " differs:\n" << differences(a, b);
  }
}

}  // namespace
