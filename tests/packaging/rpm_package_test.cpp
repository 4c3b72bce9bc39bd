// The RPM, which rpmbuild built from the source tarball: what it holds, its licence and
// computed Requires, and the program unpacked from it with rpm2cpio and cpio, run through and
// run on the sample library it holds, and as its README's first run says; built from a tree
// where a test fails, no RPM. rpmlint's verdict on it, the source RPM and the spec is a test
// of its own.

#include "expected_output.h"
#include "program_runner.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

using program::Folder;

const std::string rpm = MARAVOX_RPM;

std::string query(const std::string &options) {
  const shell::Result result = shell::run("rpm -qp " + options + " '" + rpm + "'");
  EXPECT_EQ(result.status, 0) << "rpm cannot read " << rpm;
  return result.out;
}

TEST(RpmPackage, ListsTheProgramItsManualItsDocumentsAndTheSampleLibrary) {
  const std::set<std::string> expected = {
      "/usr/bin/maravox",
      "/usr/share/doc/maravox",
      "/usr/share/doc/maravox/LICENSE",
      "/usr/share/doc/maravox/README.md",
      "/usr/share/doc/maravox/examples",
      "/usr/share/doc/maravox/examples/patchlib.dat",
      "/usr/share/man/man1/maravox.1.gz",
      "/usr/share/maravox",
      "/usr/share/maravox/MARAVOX.COM",
  };
  EXPECT_EQ(shell::lines(query("-l")), expected);
  EXPECT_EQ(query("-L"), "/usr/share/doc/maravox/LICENSE\n");  // marked as the licence
}

TEST(RpmPackage, NamesItsVersionItsLicenceAndTheLibrariesItNeeds) {
  EXPECT_EQ(query("--queryformat '%{NAME} %{VERSION}-%{RELEASE} %{ARCH} %{LICENSE}'"),
            "maravox " MARAVOX_VERSION "-1 x86_64 MIT");
  // Computed from the binary by rpmbuild: the C library, at the versions it links to.
  const std::set<std::string>
  requires = shell::lines(query("-R"));
  EXPECT_EQ(requires.count("libc.so.6()(64bit)"), 1u) << query("-R");
  EXPECT_EQ(requires.count("libc.so.6(GLIBC_2.34)(64bit)"), 1u) << query("-R");
}

TEST(RpmPackage, TheUnpackedProgramRunsThroughAndTheManualIsTheSourceGzipped) {
  Folder root;
  ASSERT_EQ(shell::run("cd '" + root.path() + "' && rpm2cpio '" + rpm +
                       "' | cpio --quiet -i --make-directories")
                .status,
            0);
  Folder run_in;
  run_in.put("patchlib.dat", expected::times("a\r\n", 101));  // 202 characters: 2 dots
  const program::Outcome run = program::run(root.path() + "/usr/bin/maravox", run_in);
  EXPECT_EQ(run.out, expected::complete_run(2));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);

  // On the sample library that it holds, as the release build's program on the examples'.
  Folder sample, examples;
  sample.put("patchlib.dat",
             program::read_file(root.path() + "/usr/share/doc/maravox/examples/patchlib.dat"));
  examples.put("patchlib.dat", program::read_file(MARAVOX_SOURCE_DIR "/examples/patchlib.dat"));
  const program::Outcome on_sample = program::run(root.path() + "/usr/bin/maravox", sample);
  EXPECT_EQ(on_sample.out, program::run(MARAVOX_BUILD_DIR "/maravox", examples).out);
  EXPECT_NE(on_sample.out.find("patches."), std::string::npos) << "no dots: " << on_sample.out;
  EXPECT_EQ(on_sample.status, 0);

  EXPECT_EQ(shell::run("gzip -dc '" + root.path() + "/usr/share/man/man1/maravox.1.gz'").out,
            program::read_file(MARAVOX_SOURCE_DIR "/doc/maravox.1"));

  // The README's first run works as written where the package is installed.
  Folder home;
  const shell::Result first_run =
      shell::first_run(program::read_file(root.path() + "/usr/share/doc/maravox/README.md"),
                       home.path(), root.path(), root.path() + "/usr/bin");
  EXPECT_EQ(first_run.status, 0) << first_run.out;
  EXPECT_EQ(first_run.out, on_sample.out);
}

// As a distribution builds it, from a source tree where one test fails: the spec's %check
// fails the build, no RPM is written, and rpmbuild's output names the test. That build leaves
// out the emulator tests and the Windows program they run, which the RPM does not hold: its
// %build compiles no maravox.exe.
TEST(RpmPackage, IsNotBuiltWhereATestFailsAndItsBuildMakesNoWindowsProgram) {
  Folder work;
  const std::string copy = work.path() + "/maravox";
  ASSERT_EQ(shell::run(shell::copy_sources(copy, true, false)).status, 0);
  std::ofstream(copy + "/tests/console_test.cpp", std::ios::app)
      << "TEST(Console, MadeToFail) {\n  FAIL() << \"made to fail\";\n}\n";
  // The source tarball holds the commit checked out, where there is one.
  ASSERT_EQ(shell::run("cd '" + copy + "' && { [ ! -e .git ] || git -c user.name=t -c " +
                       "user.email=t@example.org commit -qam 'A test that fails'; }")
                .status,
            0);
  const shell::Result build = shell::run(
      "cd '" + copy +
      "' && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u SOURCE_DATE_EPOCH sh -c 'cmake -S . -B "
      "build > /dev/null && cmake --build build --target rpm_package' 2>&1");
  ASSERT_NE(build.status, 0) << build.out;
  EXPECT_NE(build.out.find("[  FAILED  ] Console.MadeToFail"), std::string::npos) << build.out;
  EXPECT_NE(build.out.find("made to fail"), std::string::npos) << build.out;
  EXPECT_FALSE(std::filesystem::exists(copy + "/build/packages/" +
                                       std::filesystem::path(rpm).filename().string()));
  const std::string built = copy + "/build/rpmbuild/BUILD/maravox-" MARAVOX_VERSION "/build/";
  EXPECT_TRUE(std::filesystem::exists(built + "maravox")) << "the RPM's %build built nothing";
  EXPECT_FALSE(std::filesystem::exists(built + "maravox.exe"));
}

TEST(RpmPackage, EveryRpmlintFilterGivesItsReason) {
  std::istringstream settings(program::read_file(MARAVOX_SOURCE_DIR "/packaging/rpm/rpmlint.toml"));
  std::string line, previous;
  bool in_filters = false;
  int filters = 0;
  while (std::getline(settings, line)) {
    if (line.rfind("Filters = [", 0) == 0) in_filters = true;
    if (in_filters && line.rfind("  \"", 0) == 0) {
      ++filters;
      EXPECT_EQ(previous.rfind("  # ", 0), 0u) << "no reason given for: " << line;
    }
    if (line == "]") in_filters = false;
    previous = line;
  }
  EXPECT_GT(filters, 0) << "no Filters list found";
}

}  // namespace
