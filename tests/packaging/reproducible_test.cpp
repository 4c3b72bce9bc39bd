// Reproducible builds: the packages and the three programs built again from a clean copy of
// the sources, in another folder on another file system and a build folder of another name,
// later, under another host name, umask and time zone, are the same byte for byte as this
// build's. diffoscope shows whatever differs. The program with debug information is the same
// from any source and build folder. And the day in the packages is the commit's, not the
// build's.

#include "program_runner.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

// A script that copies the sources with their history onto a tmpfs of its own at `mount`, under
// the host name "elsewhere", builds the packages there, in a build folder of another name,
// under a umask of 077, another time zone and a user's git settings that would change the
// source tarball, and keeps the programs and packages in `results`. Run by
// `unshare --mount --uts`, which takes the tmpfs and the host name away again when it ends.
std::string build_elsewhere(const std::string &mount, const std::string &results) {
  const std::string copy = mount + "/another/folder/maravox", other_build = "obj-x86_64-linux-gnu";
  const std::vector<std::string> lines = {
      "set -e",
      "mount -t tmpfs tmpfs '" + mount + "'",
      "hostname elsewhere",
      shell::copy_sources(copy, true),
      "cd '" + copy + "'",
      "umask 077",
      "export TZ=Pacific/Chatham GIT_CONFIG_COUNT=2 GIT_CONFIG_KEY_0=tar.umask "
      "GIT_CONFIG_VALUE_0=0 GIT_CONFIG_KEY_1=core.autocrlf GIT_CONFIG_VALUE_1=true",
      // Configured as this build was, with its compiler, flags and build type.
      "export CXX='" MARAVOX_CXX "' CXXFLAGS='" MARAVOX_CXXFLAGS "' LDFLAGS='" MARAVOX_LDFLAGS
      "' BUILD_TYPE='" MARAVOX_BUILD_TYPE "'",
      // In a build folder of another name, as a packager's (debhelper's) is.
      shell::own_make + " package BUILD=" + other_build + " JOBS=4 > build.log 2>&1 || " +
          "{ cat build.log; exit 1; }",
      "mkdir -p '" + results + "'",
      "cd " + other_build + " && cp -R packages maravox MARAVOX.COM maravox.exe '" + results + "'",
  };
  std::string script;
  for (const std::string &line : lines) script += line + "\n";
  return script;
}

TEST(Reproducible, PackagesAndProgramsBuildAgainByteForByteFromACleanCopy) {
  Folder work;
  const std::string mount = work.path() + "/tmpfs", results = work.path() + "/results";
  fs::create_directories(mount);
  const std::string script = work.put("build-elsewhere", build_elsewhere(mount, results));
  const shell::Result build = shell::run("unshare --mount --uts sh '" + script + "' 2>&1");
  ASSERT_EQ(build.status, 0) << build.out;
  ASSERT_EQ(build.out, "") << build.out;

  const std::string first = MARAVOX_BUILD_DIR "/", second = results + "/";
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

// With debug information, which names the folders it was built in: the program built from
// sources in two places, each in a build folder of another name (one a packager's), is the
// same byte for byte.
TEST(Reproducible, TheProgramWithDebugInformationIsTheSameFromAnyFolder) {
  Folder work;
  const std::vector<std::pair<std::string, std::string>> builds = {
      {work.path() + "/one/maravox", "build"},
      {work.path() + "/another/place/maravox", "obj-x86_64-linux-gnu"}};
  for (const auto &[source, folder] : builds) {
    const shell::Result build = shell::run(
        shell::copy_sources(source, false, false) + " && cd '" + source +
        "' && CXXFLAGS='-O2 -g -D_FORTIFY_SOURCE=3' " + shell::own_make + " BUILD=" + folder +
        " BUILD_TYPE=RelWithDebInfo JOBS=4 > build.log 2>&1 || cat build.log");
    ASSERT_EQ(build.status, 0);
    ASSERT_EQ(build.out, "") << build.out;
  }
  const std::string a = builds[0].first + "/build/maravox",
                    b = builds[1].first + "/obj-x86_64-linux-gnu/maravox";
  ASSERT_NE(shell::run("readelf -S '" + a + "' | grep -c debug_info").out, "0\n");
  if (program::read_file(a) != program::read_file(b))
    ADD_FAILURE() << "the program differs:\n" << differences(a, b);
}

TEST(Reproducible, TheDayInTheDosPackageIsTheCommitsNotTheBuilds) {
  Folder work;
  const std::string copy = work.path() + "/maravox";
  const std::string commit =
      shell::copy_sources(copy, false) + " && cd '" + copy + "' && git init -q && git add -A && " +
      "GIT_AUTHOR_DATE=2001-02-03T04:05:06Z GIT_COMMITTER_DATE=2001-02-03T04:05:06Z git -c " +
      "user.name=maravox -c user.email=maravox@example.org commit -q -m 'Another day'";
  ASSERT_EQ(shell::run(commit).status, 0);
  const shell::Result build = shell::run("cd '" + copy + "' && " + shell::own_make +
                                         " package JOBS=4 > build.log 2>&1 || cat build.log");
  ASSERT_EQ(build.status, 0);
  ASSERT_EQ(build.out, "") << build.out;
  const std::string lsm =
      shell::run("unzip -p '" + copy + "/build/packages/maravox.zip' APPINFO/MARAVOX.LSM").out;
  EXPECT_NE(lsm.find("\r\nEntered-date:   2001-02-03\r\n"), std::string::npos) << lsm;
}

}  // namespace
