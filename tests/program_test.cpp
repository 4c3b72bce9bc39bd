// The built program end to end: its exact output, errors and exit status for each library.

#include "expected_output.h"
#include "libraries.h"
#include "program_runner.h"
#include "text_model.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
      {"sample", sample, text_model::characters_in(sample) / 101},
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

// Sparse libraries: their holes are NUL bytes, each a character, and are read, so that they
// stay holes (on tmpfs a fault in one fills it with a page that stays the file's). Their data,
// CR LF line ends (the CRs dropped) or text with a Ctrl-Z, shows whether the program took the
// library's own bytes there or any others; it is viewed where the platform lends views, in
// views that start on 2 MiB boundaries. Small ones, whose data between holes is shorter than a view
// or lies off the boundaries, and ones past what 32 bits count, viewed wherever the address space
// holds the whole library in one mapping.
struct SparseLibrary {
  const char *name;
  std::uint64_t size;
  std::vector<program::Data> data;
  std::uint64_t characters;
};

void PrintTo(const SparseLibrary &library, std::ostream *out) { *out << library.name; }

class SparseLibraryTest : public testing::TestWithParam<SparseLibrary> {};

TEST_P(SparseLibraryTest, ShowsOneDotPer101CharactersAndKeepsItsHoles) {
  Folder folder;
  const SparseLibrary &library = GetParam();
  const std::string path = folder.put_sparse("patchlib.dat", library.size, library.data);
  struct stat before {
  }, after{};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  // A few seconds here past 4 GiB; under qemu, up to a minute.
  const program::Outcome outcome = program::run(MARAVOX_PROGRAM, folder, Output::file, {},
                                                program::Closed::none, std::chrono::seconds(600));
  const std::string expected = complete_run(static_cast<std::size_t>(library.characters / 101));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out.size(), expected.size());
  EXPECT_TRUE(outcome.out == expected);
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_blocks, before.st_blocks) << "blocks the library took";
}

constexpr std::uint64_t MiB = std::uint64_t{1} << 20, GiB = std::uint64_t{1} << 30;

// `size` bytes of CR LF line ends: half of them characters.
std::string line_ends(std::uint64_t size) {
  return expected::times("\r\n", static_cast<std::size_t>(size / 2));
}

const std::string ended = "aaaaaaaaaa\x1A" + std::string(4 * MiB - 11, 'a');

std::string sparse_name(const testing::TestParamInfo<SparseLibrary> &library) {
  return library.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Holes, SparseLibraryTest,
    testing::Values(
        SparseLibrary{"text_1MiB_hole_to_8MiB_text_8MiB",
                      16 * MiB,
                      {{0, line_ends(1 * MiB)}, {8 * MiB, line_ends(8 * MiB)}},
                      MiB / 2 + 7 * MiB + 4 * MiB},
        // Mostly data: its blocks hold most of its bytes, and its hole is still to be read.
        SparseLibrary{"hole_of_8MiB_text_24MiB",
                      32 * MiB,
                      {{8 * MiB, line_ends(24 * MiB)}},
                      8 * MiB + 12 * MiB}),
    sparse_name);

INSTANTIATE_TEST_SUITE_P(
    PastWhat32BitsCount, SparseLibraryTest,
    testing::Values(
        SparseLibrary{
            "3GiB", 3 * GiB, {{3 * GiB - 4 * MiB, line_ends(4 * MiB)}}, 3 * GiB - 2 * MiB},
        SparseLibrary{
            "4GiB_4MiB", 4 * GiB + 4 * MiB, {{4 * GiB, line_ends(4 * MiB)}}, 4 * GiB + 2 * MiB},
        // Data on both sides of its size taken modulo 4 GiB (8 MiB), where a mapping that
        // counted the size in 32 bits would end; the first of it shorter than a view.
        SparseLibrary{"4GiB_8MiB_text_at_0_and_from_8MiB_to_16MiB",
                      4 * GiB + 8 * MiB,
                      {{0, line_ends(1 * MiB)}, {8 * MiB, line_ends(8 * MiB)}},
                      4 * GiB + 8 * MiB - 9 * MiB + MiB / 2 + 4 * MiB},
        SparseLibrary{"5GiB", 5 * GiB, {}, 5 * GiB},
        SparseLibrary{"5GiB_CtrlZ_at_4GiB_10", 5 * GiB, {{4 * GiB, ended}}, 4 * GiB + 10}),
    sparse_name);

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
