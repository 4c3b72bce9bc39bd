// The built program end to end: its exact output, errors and exit status for each library.

#include "expected_output.h"
#include "libraries.h"
#include "program_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

using program::Folder;
using program::Output;

using expected::banner;
using expected::complete_run;
using expected::loading;
using fixtures::libraries;
using fixtures::Library;

program::Outcome run(const Folder &folder, Output output = Output::file,
                     const std::vector<std::string> &arguments = {}) {
  return program::run(MARAVOX_PROGRAM, folder, output, arguments);
}

TEST(Program, ShowsOneDotPer101CharactersTheLibraryDelivers) {
  for (const Library &library : libraries()) {
    Folder folder;
    folder.put("patchlib.dat", library.bytes);
    const program::Outcome outcome = run(folder);
    EXPECT_EQ(outcome.out, complete_run(library.dots)) << library.name;
    EXPECT_EQ(outcome.err, "") << library.name;
    EXPECT_EQ(outcome.status, 0) << library.name;
  }
}

TEST(Program, IgnoresItsArguments) {
  Folder folder;
  folder.put("patchlib.dat", std::string(250, 'z'));
  const program::Outcome outcome = run(folder, Output::file, {"--help", "other.dat", "-v"});
  EXPECT_EQ(outcome.out, complete_run(2));
  EXPECT_EQ(outcome.status, 0);
}

TEST(Program, PrintsItsBuildTimeTextsVerbatim) {
  Folder folder;
  folder.put("patchlib.dat", "");
  const program::Outcome outcome = program::run(MARAVOX_ODD_TEXTS_PROGRAM, folder);
  EXPECT_NE(outcome.out.find("\nVersion 0.9B 100% \"Tone\" \\ %s%n\n"), std::string::npos);
  EXPECT_NE(outcome.out.find("Please contact me at a%d@example.org.\n"), std::string::npos);
  EXPECT_EQ(outcome.status, 0);
}

struct Failure {
  const char *name;
  void (*prepare)(const Folder &);
  std::string error;
};

TEST(Program, ReportsALibraryThatDoesNotOpenAndStopsAfterTheBanner) {
  const Failure failures[] = {
      {"missing", [](const Folder &) {}, "No such file or directory"},
      {"dangling link",
       [](const Folder &f) {
         ASSERT_EQ(symlink("gone.dat", (f.path() + "/patchlib.dat").c_str()), 0);
       },
       "No such file or directory"},
      {"directory",
       [](const Folder &f) { ASSERT_EQ(mkdir((f.path() + "/patchlib.dat").c_str(), 0755), 0); },
       "Is a directory"},
      // Write-only even for root, who passes file modes.
      {"no permission",
       [](const Folder &f) {
         ASSERT_EQ(symlink("/proc/sys/vm/drop_caches", (f.path() + "/patchlib.dat").c_str()), 0);
       },
       "Permission denied"},
  };
  for (const Failure &failure : failures) {
    Folder folder;
    failure.prepare(folder);
    const program::Outcome outcome = run(folder);
    EXPECT_EQ(outcome.out, banner) << failure.name;
    EXPECT_EQ(outcome.err, "Patch Library could not be opened: " + failure.error + "\n")
        << failure.name;
    EXPECT_EQ(outcome.status, 1) << failure.name;
  }
}

TEST(Program, ReportsTheOpenFailureBeforeTheBufferedBanner) {
  Folder folder;
  const program::Outcome outcome = run(folder, Output::with_errors);
  EXPECT_EQ(outcome.out, "Patch Library could not be opened: No such file or directory\n" + banner);
  EXPECT_EQ(outcome.status, 1);
}

TEST(Program, ReportsAReadFailureInsteadOfTheClosingReport) {
  Folder folder;
  ASSERT_EQ(symlink("/proc/self/mem", (folder.path() + "/patchlib.dat").c_str()), 0);
  const program::Outcome outcome = run(folder);
  EXPECT_EQ(outcome.out, banner + loading(0) + "\n");
  EXPECT_EQ(outcome.err, "Patch Library could not be read: Input/output error\n");
  EXPECT_EQ(outcome.status, 1);
}

}  // namespace
