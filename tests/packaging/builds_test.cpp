// The build where its users and packagers are, each in a copy unpacked from the source
// tarball: `make run` on a machine without the cross toolchains and emulators, and a build
// with a distribution's compiler and flags from the environment.

#include "program_runner.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The source tarball unpacked into FOLDER in the build tree, for the time of a test: a fresh
// copy of the sources, with no build folder and no git.
struct Unpacked : shell::Unpacked {
  explicit Unpacked(const std::string &folder)
      : shell::Unpacked(MARAVOX_SOURCE_TARBALL, MARAVOX_BUILD_DIR "/" + folder) {}
  std::string source() const { return root() + "/maravox-" MARAVOX_VERSION; }
};

// A make of its own, out of reach of the make that may run this test.
const std::string own_make = "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u SOURCE_DATE_EPOCH ";

// What the release build's program prints on the sample library.
std::string sample_run() {
  program::Folder run_in;
  run_in.put("patchlib.dat", program::read_file(MARAVOX_SOURCE_DIR "/examples/patchlib.dat"));
  return program::run(MARAVOX_BUILD_DIR "/maravox", run_in).out;
}

// The programs of the DOS program's emulator, of the Windows and arm64 toolchains and of every
// emulator are hidden behind /dev/null in a mount namespace of the test's own, as a fresh
// machine lacks them; `make run` still builds the program and shows its whole run.
TEST(FreshMachine, MakeRunShowsTheWholeRunWithoutCrossToolchainsOrEmulators) {
  const Unpacked copy("fresh-machine");
  ASSERT_TRUE(copy.ok());
  const std::string hide =
      "for f in /usr/bin/x86_64-w64-mingw32-* /usr/bin/aarch64-linux-gnu-* /usr/bin/qemu-* "
      "/usr/bin/dosbox /usr/bin/wine* /usr/lib/wine/* /usr/bin/rpmbuild; do "
      "[ -f \"$f\" ] && { mount --bind /dev/null \"$(readlink -f \"$f\")\" || exit 1; }; done; ";
  const shell::Result run = shell::run("unshare -m sh -c '" + hide + "cd \"$0\" && " + own_make +
                                       "make run 2>&1' '" + copy.source() + "'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, sample_run());
  // The toolchains were out of sight: the Windows build was not configured.
  const std::string cache = program::read_file(copy.source() + "/build/CMakeCache.txt");
  EXPECT_NE(cache.find("MARAVOX_WINDOWS_CXX:FILEPATH=MARAVOX_WINDOWS_CXX-NOTFOUND"),
            std::string::npos);
}

// As a distribution builds it: CXX, CXXFLAGS and LDFLAGS from the environment reach the
// compile and link lines, a fortify level in CXXFLAGS is not lowered, and g++ links in the
// helpers it calls.
TEST(DistributionBuild, TakesCxxCxxflagsAndLdflagsFromTheEnvironment) {
  const Unpacked copy("distribution-build");
  ASSERT_TRUE(copy.ok());
  const shell::Result build = shell::run(
      "cd '" + copy.source() + "' && " + own_make +
      "CXX=g++ CXXFLAGS='-O2 -D_FORTIFY_SOURCE=3' LDFLAGS=-Wl,-z,noexecstack make VERBOSE=1 "
      "JOBS=4 2>&1");
  ASSERT_EQ(build.status, 0) << build.out;
  std::string compile, link;
  for (const std::string &line : shell::lines(build.out)) {
    if (line.find("-c /") != std::string::npos && line.find("src/maravox.cpp") != std::string::npos)
      compile = line;
    if (line.find(" -o maravox ") != std::string::npos) link = line;
  }
  ASSERT_NE(compile, "") << build.out;
  ASSERT_NE(link, "") << build.out;
  EXPECT_EQ(compile.rfind("/usr/bin/g++ ", 0), 0u) << compile;
  EXPECT_NE(compile.find("-D_FORTIFY_SOURCE=3"), std::string::npos) << compile;
  EXPECT_EQ(compile.find("_FORTIFY_SOURCE=2"), std::string::npos) << compile;
  EXPECT_EQ(link.rfind("/usr/bin/g++ ", 0), 0u) << link;
  EXPECT_NE(link.find("-Wl,-z,noexecstack"), std::string::npos) << link;
  // Built by g++ too, the program needs the C library alone.
  EXPECT_EQ(shell::run("readelf -d '" + copy.source() + "/build/maravox' | grep NEEDED").out,
            " 0x0000000000000001 (NEEDED)             Shared library: [libc.so.6]\n");
}

// On a system without dpkg and apt-get, scripts/install-deps names them and fails, rather
// than failing on apt-get.
TEST(InstallDeps, WithoutDpkgAndAptGetNamesThemAndFails) {
  program::Folder bin;  // a PATH of nothing but what the script itself needs
  const shell::Result run = shell::run(
      "for tool in bash dirname id; do ln -s \"$(command -v $tool)\" '" + bin.path() +
      "'; done && PATH='" + bin.path() + "' " MARAVOX_SOURCE_DIR "/scripts/install-deps 2>&1");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("no dpkg apt-get"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("g++-mingw-w64-x86-64"), std::string::npos) << run.out;
}

}  // namespace
