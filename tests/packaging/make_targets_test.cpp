// The Makefile's own targets, each in a build folder of its own: `make run` and `make wine`
// fail when the build fails, `make dist` writes the source tarball and `make web` the page in
// a fresh build folder, `make package` after `make run` in a fresh copy writes every package,
// and again after the sample library changes puts the new one in the packages, and nothing
// that the first left. `make NAME` for each processor of the table builds its program and
// every test of it, which the documented ctest command then runs, in a cross tree configured
// for them alone; the cross builds are made only by the release build with the emulator tests;
// `make check` builds in a folder of its own, without them.

#include "program_runner.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using program::Folder;

// The processors of the table, in its order, as its reader gives them.
std::vector<std::string> processors() {
  const std::string names = shell::run(MARAVOX_SOURCE_DIR "/scripts/processors name").out;
  std::vector<std::string> found;
  for (std::size_t at = 0, end; (end = names.find('\n', at)) != std::string::npos; at = end + 1)
    found.push_back(names.substr(at, end - at));
  return found;
}

// The names of the tests that ctest lists in the build folder `build` for `options`.
std::string listed_tests(const std::string &build, const std::string &options) {
  return shell::run("ctest --test-dir '" + build + "' -N " + options +
                    " | sed -n 's/^ *Test *#[0-9]*: //p' | sort")
      .out;
}

// Runs `make ARGUMENTS` in the folder `in`: its output, with standard error's, and status.
shell::Result make(const std::string &in, const std::string &arguments) {
  return shell::run("cd '" + in + "' && " + shell::own_make + " " + arguments + " 2>&1");
}

TEST(MakeTargets, RunAndWineFailWhenTheBuildFailsAndRunNothing) {
  Folder work;
  const std::string copy = work.path() + "/maravox";
  ASSERT_EQ(shell::run(shell::copy_sources(copy, false)).status, 0);
  const shell::Result built = make(copy, "all windows JOBS=4");
  ASSERT_EQ(built.status, 0) << built.out;
  // The programs of the last build are there, and the source no longer compiles.
  ASSERT_EQ(shell::run("echo 'not C++' >> '" + copy + "/src/maravox.cpp'").status, 0);
  for (const char *target : {"run", "wine"}) {
    const shell::Result run = make(copy, std::string(target) + " JOBS=4");
    EXPECT_NE(run.status, 0) << target << ":\n" << run.out;
    EXPECT_NE(run.out.find("maravox.cpp"), std::string::npos) << target << ":\n" << run.out;
    EXPECT_EQ(run.out.find("Program Started."), std::string::npos) << target << ":\n" << run.out;
  }
}

// Each in a fresh build folder, `make dist` and `make web` write what the release build has:
// the source tarball, and the page with the DOS program, built before it is copied there.
TEST(MakeTargets, DistAndWebWriteTheirFilesInAFreshBuildFolder) {
  struct Target {
    const char *name;
    const char *file;     // in the build folder
    std::string release;  // the release build's
  };
  const Target targets[] = {
      {"dist", "packages/maravox-" MARAVOX_VERSION ".tar.gz", MARAVOX_SOURCE_TARBALL},
      {"web", "web/MARAVOX.COM", MARAVOX_BUILD_DIR "/web/MARAVOX.COM"},
  };
  for (const Target &target : targets) {
    Folder build;
    const shell::Result made =
        make(MARAVOX_SOURCE_DIR, std::string(target.name) + " BUILD='" + build.path() + "'");
    ASSERT_EQ(made.status, 0) << target.name << ":\n" << made.out;
    const std::string release = program::read_file(target.release);
    ASSERT_NE(release, "") << target.release;
    EXPECT_TRUE(program::read_file(build.path() + "/" + target.file) == release)
        << target.file << " is not the release build's";
  }
}

// As a new user meets it: a fresh copy with no npm packages, where `make run` comes first.
// `make package` puts the packages from the lock file in place and writes every package.
TEST(MakeTargets, PackageAfterRunInAFreshCopyAndAgainTakesAChangedSampleLibrary) {
  Folder work;
  const std::string copy = work.path() + "/maravox";
  ASSERT_EQ(shell::run(shell::copy_sources(copy, true, false)).status, 0);
  const shell::Result run = make(copy, "run JOBS=4");
  ASSERT_EQ(run.status, 0) << run.out;
  const shell::Result first = make(copy, "package JOBS=4");
  ASSERT_EQ(first.status, 0) << first.out;
  // Every package the release build has, each as SHA256SUMS says.
  EXPECT_EQ(shell::run("cd '" + copy +
                       "/build/packages' && sha256sum -c --quiet SHA256SUMS 2>&1 "
                       "&& cut -d' ' -f3 SHA256SUMS")
                .out,
            shell::run("cut -d' ' -f3 '" MARAVOX_PACKAGES_DIR "/SHA256SUMS'").out);
  const std::string packages = copy + "/build/packages/";
  // Each zip's members, and what an older build might have left: a file in the page's folder
  // and in the web zip's stage, and a member in every zip. None of it is packaged again.
  const std::string list_zips =
      "cd '" + packages + "' && for zip in *.zip; do unzip -Z1 $zip; done";
  const std::string members = shell::run(list_zips).out;
  ASSERT_EQ(shell::run("cd '" + copy + "/build' && echo old > web/stray && echo old > " +
                       "web-package/maravox-" MARAVOX_VERSION "-web/stray && " +
                       "for zip in packages/*.zip; do zip -q $zip web/stray || exit 1; done")
                .status,
            0);
  const std::string sample = "a changed sample\r\n";
  ASSERT_EQ(
      shell::run("printf 'a changed sample\\r\\n' > '" + copy + "/examples/patchlib.dat'").status,
      0);
  const shell::Result again = make(copy, "package JOBS=4");
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(shell::run(list_zips).out, members);
  for (const std::string &extract :
       {"unzip -p '" + packages + "maravox.zip' DOC/MARAVOX/PATCHLIB.DAT",
        "unzip -p '" + packages +
            "maravox-" MARAVOX_VERSION "-win64.zip' maravox-" MARAVOX_VERSION "-win64/patchlib.dat",
        "unzip -p '" + packages +
            "maravox-" MARAVOX_VERSION "-web.zip' maravox-" MARAVOX_VERSION "-web/PATCHLIB.DAT"})
    EXPECT_EQ(shell::run(extract).out, sample) << extract;
}

// Each processor of the table has its target, which builds it through CMake's of the same name.
TEST(MakeTargets, EachProcessorHasItsTarget) {
  const std::vector<std::string> names = processors();
  ASSERT_GE(names.size(), 9u);
  Folder build;  // not configured: make only shows what it would do
  for (const std::string &name : names) {
    const shell::Result shown =
        make(MARAVOX_SOURCE_DIR, "-n " + name + " BUILD='" + build.path() + "' JOBS=4");
    EXPECT_EQ(shown.status, 0) << name << ":\n" << shown.out;
    EXPECT_NE(shown.out.find("cmake --build " + build.path() + " -j 4 --target " + name + "\n"),
              std::string::npos)
        << name << ":\n"
        << shown.out;
  }
}

// In a fresh build folder, `make NAME` for the table's first processor builds its program and
// every test of it: the documented `ctest -R '^NAME[._]'` lists the tests that the release
// build has for it, and they pass. Before it, with the program alone built, the check of the
// unit cases says that none is built and what builds them. The processor's own tree registers
// its unit cases alone, and has none of the DOS, Windows, web or package targets.
TEST(MakeTargets, ProcessorTargetBuildsItsProgramAndEveryTestOfIt) {
  const std::string name = processors().at(0);
  Folder build;
  const std::string tree = build.path() + "/" + name;
  const std::string documented = "-R '^" + name + "[._]'";
  ASSERT_EQ(shell::run("cmake -S " MARAVOX_SOURCE_DIR " -B '" + build.path() +
                       "' > /dev/null && cmake --build '" + build.path() + "' --target " + name +
                       "_program > /dev/null")
                .status,
            0);
  const shell::Result unbuilt = shell::run("ctest --test-dir '" + build.path() + "' -R '^" + name +
                                           "[.]unit_tests$' --output-on-failure 2>&1");
  EXPECT_NE(unbuilt.status, 0) << unbuilt.out;
  // (CMake breaks the message's lines)
  for (const std::string &said :
       {"no unit test program is built in " + tree, "`make " + name + "`"})
    EXPECT_NE(unbuilt.out.find(said), std::string::npos) << said << ":\n" << unbuilt.out;

  const shell::Result made =
      make(MARAVOX_SOURCE_DIR, name + " BUILD='" + build.path() + "' JOBS=4");
  ASSERT_EQ(made.status, 0) << made.out;
  const std::string tests = listed_tests(build.path(), documented);
  EXPECT_EQ(tests, listed_tests(MARAVOX_BUILD_DIR, documented));
  EXPECT_NE(tests.find(name + ".unit_tests\n"), std::string::npos) << tests;
  const shell::Result run =
      shell::run("cd '" + build.path() + "' && ctest " + documented + " -j 4 2>&1");
  EXPECT_EQ(run.status, 0) << run.out;

  const std::string cases = listed_tests(tree, "");
  EXPECT_NE(cases, "");
  EXPECT_EQ(listed_tests(tree, "-L '^unit$'"), cases);
  const std::string targets = shell::run("cmake --build '" + tree + "' --target help").out;
  ASSERT_NE(targets.find("... maravox_static\n"), std::string::npos) << targets;
  for (const char *target : {"packages", "dos", "windows", "web", "source_package"})
    EXPECT_EQ(targets.find(std::string("... ") + target + "\n"), std::string::npos) << target;
}

// The release build makes each processor's cross build; a build without the emulator tests,
// and the sanitizer build, make none, and there `make NAME` says why.
TEST(MakeTargets, CrossBuildsOnlyInTheReleaseBuildWithTheEmulatorTests) {
  const struct {
    const char *options;
    bool cross;
  } builds[] = {
      {"", true}, {"-DMARAVOX_EMULATOR_TESTS=OFF", false}, {"-DMARAVOX_SANITIZE=ON", false}};
  for (const auto &b : builds) {
    Folder build;
    const shell::Result configured = shell::run("cmake -S " MARAVOX_SOURCE_DIR " -B '" +
                                                build.path() + "' " + b.options + " 2>&1");
    ASSERT_EQ(configured.status, 0) << b.options << ":\n" << configured.out;
    const std::string targets =
        shell::run("cmake --build '" + build.path() + "' --target help").out;
    for (const std::string &name : processors())
      EXPECT_EQ(targets.find("... " + name + "_program\n") != std::string::npos, b.cross)
          << b.options << ": " << name;
  }
  Folder build;
  ASSERT_EQ(shell::run("cmake -S " MARAVOX_SOURCE_DIR " -B '" + build.path() +
                       "' -DMARAVOX_EMULATOR_TESTS=OFF > /dev/null")
                .status,
            0);
  const std::string name = processors().at(0);
  const shell::Result refused =
      make(MARAVOX_SOURCE_DIR, name + " BUILD='" + build.path() + "' JOBS=4");
  EXPECT_NE(refused.status, 0) << refused.out;
  EXPECT_NE(refused.out.find("MARAVOX_EMULATOR_TESTS is OFF"), std::string::npos) << refused.out;
}

// `make check` in a fresh copy whose build/ a contributor configured with options of their
// own: it configures build-check afresh, without the emulator tests, builds and runs its tests
// there, and leaves build/ as it was.
TEST(MakeTargets, CheckBuildsInAFolderOfItsOwnWithoutTheEmulatorTests) {
  Folder work;
  const std::string copy = work.path() + "/maravox";
  ASSERT_EQ(shell::run(shell::copy_sources(copy, false)).status, 0);
  ASSERT_EQ(shell::run("cmake -S '" + copy + "' -B '" + copy +
                       "/build' -DMARAVOX_MAKER_NOTICE=of-build/ > /dev/null")
                .status,
            0);
  const std::string build_cache = program::read_file(copy + "/build/CMakeCache.txt");
  const shell::Result checked = make(copy, "check JOBS=4 CTEST_ARGS='-R ^docs[.]links$'");
  ASSERT_EQ(checked.status, 0) << checked.out;
  EXPECT_NE(checked.out.find("100% tests passed, 0 tests failed out of 1"), std::string::npos)
      << checked.out;
  const std::string cache = program::read_file(copy + "/build-check/CMakeCache.txt");
  EXPECT_NE(cache.find("MARAVOX_EMULATOR_TESTS:BOOL=OFF\n"), std::string::npos);
  EXPECT_EQ(cache.find("of-build/"), std::string::npos);
  EXPECT_NE(cache.find("CMAKE_CACHEFILE_DIR:INTERNAL=" + copy + "/build-check\n"),
            std::string::npos);
  const std::string tests = listed_tests(copy + "/build-check", "");
  EXPECT_NE(tests.find("docs.links\n"), std::string::npos) << tests;
  for (const std::string &name : processors())
    EXPECT_EQ(tests.find(name + ".unit_tests\n"), std::string::npos) << name;
  EXPECT_EQ(program::read_file(copy + "/build/CMakeCache.txt"), build_cache);
  EXPECT_EQ(shell::run("test -e '" + copy + "/build/maravox'").status, 1);
}

}  // namespace
