// The Makefile's own targets, each in a build folder of its own: `make run` and `make wine`
// fail when the build fails, `make dist` writes the source tarball and `make web` the page in
// a fresh build folder, `make package` after `make run` in a fresh copy writes every package,
// and again after the sample library changes puts the new one in the packages, and nothing
// that the first left.

#include "program_runner.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using program::Folder;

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

}  // namespace
