// The built program end to end: its exact output, errors and exit status for each library.

#include "build_texts.h"
#include "program_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

using program::Folder;
using program::Output;

const std::string banner = "Program Started.\n"
                           "Maravox (TM) Emulator for the Tonelark (TM)\n"
                           "Version 0.9B " MARAVOX_MAKER_NOTICE "\n"
                           "\n"
                           "I in no way accept any responsibility for the functionality of this "
                           "program,\n"
                           "nor any problems it may cause.\n";

const std::string closing = "\n"
                            "\nError on Interupt Tonelark (TM) not found!\n"
                            "Program ended.\n"
                            "Questions, Comments?  Please contact me at " MARAVOX_CONTACT ".\n";

std::string loading(std::size_t dots) {
  return "\nPlease Wait...Loading patches." + std::string(dots, '.');
}

std::string complete_run(std::size_t dots) { return banner + loading(dots) + closing; }

program::Outcome run(const Folder &folder, Output output = Output::file,
                     const std::vector<std::string> &arguments = {}) {
  return program::run(MARAVOX_PROGRAM, folder, output, arguments);
}

std::string times(const std::string &piece, std::size_t count) {
  std::string all;
  for (std::size_t i = 0; i < count; ++i) all += piece;
  return all;
}

struct Library {
  const char *name;
  std::string bytes;
  std::size_t dots;
};

TEST(Program, ShowsOneDotPer101CharactersTheLibraryDelivers) {
  const Library libraries[] = {
      {"empty", "", 0},
      {"1", "a", 0},
      {"100", std::string(100, 'a'), 0},
      {"101", std::string(101, 'a'), 1},
      {"102", std::string(102, 'a'), 1},
      {"201", std::string(201, 'a'), 1},
      {"202", std::string(202, 'a'), 2},
      {"303", std::string(303, 'a'), 3},
      {"101 CR LF lines", times("a\r\n", 101), 2},
      {"returns alone dropped", times("\r", 500) + std::string(101, 'b'), 1},
      {"only Ctrl-Z", "\x1A", 0},
      {"Ctrl-Z hides the rest", std::string(101, 'a') + "\x1A" + std::string(500, 'a'), 1},
      {"NUL and high bytes", times(std::string("\0\x80\xff", 3), 101), 3},
      {"blanks and line feeds", times(" \n", 101), 2},
  };
  for (const Library &library : libraries) {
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
       [](const Folder &f) { ASSERT_EQ(symlink("gone.dat", (f.path() + "/patchlib.dat").c_str()), 0); },
       "No such file or directory"},
      {"directory",
       [](const Folder &f) { ASSERT_EQ(mkdir((f.path() + "/patchlib.dat").c_str(), 0755), 0); },
       "Is a directory"},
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

} // namespace
