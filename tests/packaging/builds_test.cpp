// The build where its users and packagers are, each in a fresh copy of the sources: `make run`
// on a machine without the cross toolchains and emulators, or without clang, plain `make` with
// the compiler that the Makefile or CXX chooses, `make test` after
// a `make run` without mingw, a build with a distribution's compiler and flags from the
// environment, and `scripts/install-deps`.

#include "program_runner.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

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
  std::string cross_toolchains;  // of each processor of the table
  for (const std::string &triple :
       shell::lines(shell::run(MARAVOX_SOURCE_DIR "/scripts/processors triple").out))
    cross_toolchains += "/usr/bin/" + triple + "-* ";
  ASSERT_NE(cross_toolchains, "");
  const shell::Result run =
      make_run_without("/usr/bin/x86_64-w64-mingw32-* " + cross_toolchains +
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

// Plain `make` in a fresh build folder builds with the compiler that the Makefile chooses,
// clang++ where it is installed, unless CXX names another, in the environment or on the
// command line: the choice reaches CMake, and the compiler named compiled the program.
TEST(FreshBuildFolder, MakeBuildsWithClangUnlessCxxNamesAnother) {
  struct Choice {
    const char *how;
    const char *make;      // the command, after own_make
    const char *compiler;  // the file name that CMake keeps
    bool clang;
  };
  const Choice choices[] = {
      {"the Makefile's", "-u CXX make", "clang++", true},
      {"CXX in the environment", "CXX=g++ make", "g++", false},
      {"CXX on the command line", "-u CXX make CXX=g++", "g++", false},
  };
  for (const Choice &choice : choices) {
    program::Folder build;
    const shell::Result made = shell::run("cd " MARAVOX_SOURCE_DIR " && " + own_make + choice.make +
                                          " BUILD='" + build.path() + "' JOBS=4 2>&1");
    ASSERT_EQ(made.status, 0) << choice.how << ":\n" << made.out;
    const std::string cache = program::read_file(build.path() + "/CMakeCache.txt");
    const std::string key = "CMAKE_CXX_COMPILER:FILEPATH=";
    const std::size_t at = cache.find(key);
    ASSERT_NE(at, std::string::npos) << choice.how;
    const std::string path = cache.substr(at + key.size(), cache.find('\n', at) - at - key.size());
    EXPECT_EQ(path.substr(path.rfind('/') + 1), choice.compiler) << choice.how << ": " << path;
    // Each compiler leaves its name in the program's .comment section.
    const shell::Result comment = shell::run("readelf -p .comment '" + build.path() + "/maravox'");
    ASSERT_EQ(comment.status, 0) << choice.how;
    EXPECT_EQ(comment.out.find("clang version") != std::string::npos, choice.clang)
        << choice.how << ":\n"
        << comment.out;
  }
}

// `make test` in the folder that `make run` configured where mingw was missing configures it
// again, so that its release ctest has the Windows build's tests and not the failing
// `windows.configured`, now that mingw is there. The builds, which take minutes, are left out
// (a cmake that does nothing for --build), and ctest runs that test alone.
TEST(FreshMachine, MakeTestAfterMakeRunWithoutMingwConfiguresTheWindowsBuild) {
  program::Folder work, bin;
  const std::string copy = work.path() + "/maravox";
  // The npm packages count as in place: install-deps, which make test runs, fetches none.
  ASSERT_EQ(shell::run(shell::copy_sources(copy, false, false) + " && mkdir '" + copy +
                       "/node_modules' && touch '" + copy + "/node_modules/.package-lock.json'")
                .status,
            0);
  const shell::Result run = make_run_without("/usr/bin/x86_64-w64-mingw32-*", copy);
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string cmake =
      bin.put("cmake", "#!/bin/sh\n[ \"$1\" = --build ] || exec " CMAKE_COMMAND " \"$@\"\n");
  ASSERT_EQ(chmod(cmake.c_str(), 0755), 0);
  const shell::Result test =
      shell::run("cd '" + copy + "' && PATH='" + bin.path() + ":'\"$PATH\" " + own_make +
                 "make test CTEST_ARGS='-R ^windows\\.configured$' 2>&1");
  EXPECT_EQ(test.status, 0) << test.out;
  EXPECT_NE(program::read_file(copy + "/build/CMakeCache.txt")
                .find("MARAVOX_WINDOWS_CXX:FILEPATH=/usr/bin/x86_64-w64-mingw32-g++\n"),
            std::string::npos);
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
  // The build type reaches the nested build of the arm64 programs.
  const shell::Result nested = shell::run("cd '" + copy.source() + "' && " + own_make +
                                          "cmake --build build --target arm64_program 2>&1");
  ASSERT_EQ(nested.status, 0) << nested.out;
  EXPECT_NE(program::read_file(copy.source() + "/build/arm64/CMakeCache.txt")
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

// The page's npm packages come from the lock file once: `scripts/install-deps` twice in a row
// runs npm ci the first time alone, where node_modules is missing, and again once the lock
// file is newer (npm ci each time is a registry request and 8 s). Without npm, the message
// names the command that installs it.
TEST(InstallDeps, PutsTheNpmPackagesInPlaceOnlyWhereTheLockFileIsNewer) {
  program::Folder tree, bin;
  const std::string calls = tree.path() + "/npm-calls";
  // npm ci as it leaves node_modules, its own lock file written last.
  const std::string npm = bin.put("npm", "#!/bin/sh\necho \"$*\" >> '" + calls +
                                             "' && mkdir -p node_modules && : > "
                                             "node_modules/.package-lock.json\n");
  ASSERT_EQ(chmod(npm.c_str(), 0755), 0);
  // The lock file as a checkout has it, older than what npm writes; the scripts with the table
  // of processors that install-deps reads.
  ASSERT_EQ(shell::run("mkdir '" + tree.path() + "/scripts' '" + tree.path() +
                       "/cmake' && cd " MARAVOX_SOURCE_DIR
                       " && cp -p scripts/install-deps scripts/npm-packages scripts/processors '" +
                       tree.path() + "/scripts' && cp -p cmake/processors.txt '" + tree.path() +
                       "/cmake' && cp -p package-lock.json '" + tree.path() + "'")
                .status,
            0);
  const std::string install =
      "PATH='" + bin.path() + ":'\"$PATH\" '" + tree.path() + "/scripts/install-deps' 2>&1";
  for (int run = 0; run < 2; ++run) {
    const shell::Result twice = shell::run(install);
    ASSERT_EQ(twice.status, 0) << twice.out;
  }
  const std::string once = "ci --ignore-scripts --no-audit --no-fund\n";
  EXPECT_EQ(program::read_file(calls), once);
  ASSERT_EQ(shell::run("touch -d '+1 minute' '" + tree.path() + "/package-lock.json'").status, 0);
  ASSERT_EQ(shell::run(install).status, 0);
  EXPECT_EQ(program::read_file(calls), once + once);

  // A PATH of nothing but what npm-packages itself needs.
  ASSERT_EQ(shell::run("rm '" + npm + "' && for tool in sh dirname; do ln -s \"$(command -v " +
                       "$tool)\" '" + bin.path() + "'; done")
                .status,
            0);
  const shell::Result without =
      shell::run("PATH='" + bin.path() + "' '" + tree.path() + "/scripts/npm-packages' 2>&1");
  EXPECT_EQ(without.status, 1);
  EXPECT_NE(without.out.find("apt-get install npm"), std::string::npos) << without.out;
}

}  // namespace
