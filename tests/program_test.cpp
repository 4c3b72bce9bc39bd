// The built program end to end: its exact output, errors and exit status for each library.

#include "expected_output.h"
#include "libraries.h"
#include "program_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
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

// The dots that `bytes` shows: its characters, CRs dropped, up to its first Ctrl-Z.
std::size_t dots_of(const std::string &bytes) {
  const std::string text = bytes.substr(0, bytes.find('\x1A'));
  return (text.size() - static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'))) / 101;
}

// Libraries made on disk rather than in the table: the sample that the packages carry, as it
// is (a packager may change it), and a megabyte of lines, each viewed in place where the
// platform lends views.
TEST(Program, ShowsTheDotsOfTheSampleAndOfAMegabyteOfLines) {
  const std::string sample = program::read_file(MARAVOX_SOURCE_DIR "/examples/patchlib.dat");
  ASSERT_NE(sample, "");
  const struct {
    const char *name;
    std::string bytes;
    std::size_t dots;
  } libraries[] = {
      {"sample", sample, dots_of(sample)},
      {"1 MiB of CR LF lines", expected::times("patch\r\n", 149796), 149796 * 6 / 101},
  };
  for (const auto &library : libraries) {
    Folder folder;
    folder.put("patchlib.dat", library.bytes);
    const program::Outcome outcome = run(folder);
    EXPECT_EQ(outcome.out, complete_run(library.dots)) << library.name;
    EXPECT_EQ(outcome.status, 0) << library.name;
  }
}

// Libraries past what 32 bits count, sparse: their holes are NUL bytes, each a character, and
// are read. Where data breaks them, 4 MiB of it from a 2 MiB boundary, it is viewed wherever
// the address space holds the whole library in one mapping; its line ends (CRs, dropped) or its
// Ctrl-Z show whether the program took the library's own bytes there or any others.
struct LargeLibrary {
  const char *name;
  std::uint64_t size;
  std::uint64_t data_at;
  std::string data;
  std::uint64_t characters;
};

void PrintTo(const LargeLibrary &library, std::ostream *out) { *out << library.name; }

class LargeLibraryTest : public testing::TestWithParam<LargeLibrary> {};

TEST_P(LargeLibraryTest, ShowsOneDotPer101Characters) {
  Folder folder;
  const LargeLibrary &library = GetParam();
  folder.put_sparse("patchlib.dat", library.size, library.data_at, library.data);
  // A few seconds here; under qemu, up to a minute.
  const program::Outcome outcome = program::run(MARAVOX_PROGRAM, folder, Output::file, {},
                                                program::Closed::none, std::chrono::seconds(600));
  const std::string expected = complete_run(static_cast<std::size_t>(library.characters / 101));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out.size(), expected.size());
  EXPECT_TRUE(outcome.out == expected);
}

constexpr std::uint64_t MiB = std::uint64_t{1} << 20, GiB = std::uint64_t{1} << 30;
const std::string lines = expected::times("\r\n", 2 * MiB);  // 4 MiB, of 2 MiB characters
const std::string ended = "aaaaaaaaaa\x1A" + std::string(4 * MiB - 11, 'a');

INSTANTIATE_TEST_SUITE_P(
    PastWhat32BitsCount, LargeLibraryTest,
    testing::Values(LargeLibrary{"3GiB", 3 * GiB, 3 * GiB - 4 * MiB, lines, 3 * GiB - 2 * MiB},
                    LargeLibrary{"4GiB_4MiB", 4 * GiB + 4 * MiB, 4 * GiB, lines, 4 * GiB + 2 * MiB},
                    LargeLibrary{"5GiB", 5 * GiB, 0, "", 5 * GiB},
                    LargeLibrary{"5GiB_CtrlZ_at_4GiB_10", 5 * GiB, 4 * GiB, ended, 4 * GiB + 10}),
    [](const testing::TestParamInfo<LargeLibrary> &library) { return library.param.name; });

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
