// The build where its users and packagers are, each in a copy unpacked from the source
// tarball: `make run` on a machine without the cross toolchains and emulators, or without
// clang, and a build with a distribution's compiler and flags from the environment.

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

// `make run` in `source`, with the compiler that the Makefile chooses, in a mount namespace of
// its own where each of `programs` (file names, or patterns of them) is hidden behind
// /dev/null, as a machine that lacks them.
shell::Result make_run_without(const std::string &programs, const std::string &source) {
  const std::string hide = "for f in " + programs +
                           "; do [ -f \"$f\" ] && { mount --bind /dev/null \"$(readlink -f "
                           "\"$f\")\" || exit 1; }; done; ";
  return shell::run("unshare -m sh -c '" + hide + "cd \"$0\" && " + own_make +
                    "-u CXX make run 2>&1' '" + source + "'");
}

// The programs of the DOS program's emulator, of the Windows and cross toolchains and of every
// emulator are hidden, as a fresh machine lacks them; `make run` still builds the program and
// shows its whole run.
TEST(FreshMachine, MakeRunShowsTheWholeRunWithoutCrossToolchainsOrEmulators) {
  const Unpacked copy("fresh-machine");
  ASSERT_TRUE(copy.ok());
  const shell::Result run =
      make_run_without("/usr/bin/x86_64-w64-mingw32-* /usr/bin/aarch64-linux-gnu-* "
                       "/usr/bin/i686-linux-gnu-* /usr/bin/arm-linux-gnueabihf-* "
                       "/usr/bin/s390x-linux-gnu-* /usr/bin/riscv64-linux-gnu-* "
                       "/usr/bin/qemu-* /usr/bin/dosbox /usr/bin/wine* /usr/lib/wine/* "
                       "/usr/bin/rpmbuild",
                       copy.source());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, sample_run());
  // The toolchains were out of sight: the Windows build was not configured.
  const std::string cache = program::read_file(copy.source() + "/build/CMakeCache.txt");
  EXPECT_NE(cache.find("MARAVOX_WINDOWS_CXX:FILEPATH=MARAVOX_WINDOWS_CXX-NOTFOUND"),
            std::string::npos);
  // A new folder builds the release: a Debug build reads a library 11 times slower.
  EXPECT_NE(cache.find("CMAKE_BUILD_TYPE:STRING=Release\n"), std::string::npos);
}

// Where clang is not installed, `make run` builds with the system's C++ compiler and shows the
// whole run.
TEST(FreshMachine, MakeRunBuildsWithTheSystemsCompilerWhereClangIsMissing) {
  const Unpacked copy("no-clang");
  ASSERT_TRUE(copy.ok());
  const shell::Result run = make_run_without("/usr/bin/clang /usr/bin/clang++", copy.source());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, sample_run());
  const std::string cache = program::read_file(copy.source() + "/build/CMakeCache.txt");
  const std::size_t compiler = cache.find("CMAKE_CXX_COMPILER:");
  ASSERT_NE(compiler, std::string::npos);
  const std::string line = cache.substr(compiler, cache.find('\n', compiler) - compiler);
  EXPECT_NE(line.find("c++"), std::string::npos) << line;
  EXPECT_EQ(line.find("clang"), std::string::npos) << line;
}

// As a distribution builds it: CXX, CXXFLAGS and LDFLAGS from the environment reach the
// compile and link lines, a fortify level in CXXFLAGS is not lowered, g++ links in the
// helpers it calls, and the build type reaches the nested builds.
TEST(DistributionBuild, TakesCxxCxxflagsAndLdflagsFromTheEnvironment) {
  const Unpacked copy("distribution-build");
  ASSERT_TRUE(copy.ok());
  const shell::Result build = shell::run(
      "cd '" + copy.source() + "' && " + own_make +
      "CXX=g++ CXXFLAGS='-O2 -D_FORTIFY_SOURCE=3' LDFLAGS=-Wl,-z,noexecstack make VERBOSE=1 "
      "BUILD_TYPE=RelWithDebInfo JOBS=4 2>&1");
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
  // The build type reaches the nested build of the arm64 static program.
  const shell::Result nested =
      shell::run("cd '" + copy.source() + "' && " + own_make +
                 "cmake --build build --target static_aarch64_program 2>&1");
  ASSERT_EQ(nested.status, 0) << nested.out;
  EXPECT_NE(program::read_file(copy.source() + "/build/static-aarch64/CMakeCache.txt")
                .find("CMAKE_BUILD_TYPE:STRING=RelWithDebInfo\n"),
            std::string::npos);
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

// The page's npm packages come from the lock file once: npm ci runs where node_modules is
// older than the lock or missing, not again where it is up to date (a registry request and
// 8 s each time); without npm, the message names the command that installs it.
TEST(InstallDeps, PutsTheNpmPackagesInPlaceOnlyWhereTheLockFileIsNewer) {
  program::Folder tree, bin;
  const std::string calls = tree.path() + "/npm-calls";
  const std::string script = tree.path() + "/scripts/npm-packages";
  ASSERT_EQ(shell::run("mkdir -p '" + tree.path() + "/scripts' '" + tree.path() +
                       "/node_modules' && cp " MARAVOX_SOURCE_DIR "/scripts/npm-packages '" +
                       script + "' && cp " MARAVOX_SOURCE_DIR "/package-lock.json '" + tree.path() +
                       "' && for tool in sh dirname; do ln -s \"$(command -v $tool)\" '" +
                       bin.path() + "'; done && printf '#!/bin/sh\\necho \"$*\" >> %s\\n' '" +
                       calls + "' > '" + bin.path() + "/npm' && chmod +x '" + bin.path() + "/npm'")
                .status,
            0);
  const std::string run = "PATH='" + bin.path() + "' '" + script + "' 2>&1";
  ASSERT_EQ(shell::run(run).status, 0);  // no node_modules/.package-lock.json yet
  ASSERT_EQ(shell::run("touch -d '+1 minute' '" + tree.path() + "/node_modules/.package-lock.json'")
                .status,
            0);
  ASSERT_EQ(shell::run(run).status, 0);  // up to date: npm is not asked
  EXPECT_EQ(program::read_file(calls), "ci --ignore-scripts --no-audit --no-fund\n");
  ASSERT_EQ(shell::run("rm '" + bin.path() + "/npm' '" + tree.path() +
                       "/node_modules/.package-lock.json'")
                .status,
            0);
  const shell::Result without = shell::run(run);
  EXPECT_EQ(without.status, 1);
  EXPECT_NE(without.out.find("apt-get install npm"), std::string::npos) << without.out;
}

}  // namespace
