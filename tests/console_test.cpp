// Console output: buffering by device kind, the error report, what exit writes out, and
// output that could not be written.
// The console settles its buffering once per process: ctest runs each test in its own.
// Built twice: on the Linux build's newline and on the DOS build's CR LF.

#include "fake_os.h"
#include "platform.h"
#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using fake_os::record;
using fake_os::script;
using fake_os::written_to;

int exit_status(int status) {
  try {
    runtime::exit(status);
  } catch (const fake_os::Exited &exited) {
    return exited.status;
  }
  return -1;
}

// `text` as it goes out: each newline as the platform's own.
std::string lines(const std::string &text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string(platform::newline) : std::string(1, c);
  return out;
}

// Lines of 63 characters and a newline: a newline falls on either side of many block edges.
std::string long_text(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i)
    text += i % 64 == 63 ? '\n' : static_cast<char>('a' + i % 26);
  return text;
}

std::string repeated(const std::string &piece, std::size_t count) {
  std::string all;
  for (std::size_t i = 0; i < count; ++i) all += piece;
  return all;
}

// Checks that every write but the last, which exit made, was of whole 512-byte blocks.
void expect_whole_blocks_until_exit() {
  for (std::size_t i = 0; i + 1 < record.writes.size(); ++i)
    EXPECT_EQ(record.writes[i].second.size() % 512, 0u) << "write " << i;
}

TEST(Console, OffADeviceFullBlocksGoOutBeforeStandardErrorAndTheLastOneAtExit) {
  script.stdout_is_device = false;
  const std::string line(99, 'x');
  for (int i = 0; i < 6; ++i) runtime::print((line + "\n").c_str());
  std::string expected;
  for (int i = 0; i < 6; ++i) expected += lines(line + "\n");
  EXPECT_TRUE(record.writes.empty());

  runtime::report_error("Patch Library could not be opened");
  ASSERT_EQ(record.writes.size(), 2u);
  EXPECT_EQ(record.writes[0].first, os::standard_output);
  EXPECT_EQ(record.writes[0].second.size(), 512u);
  EXPECT_EQ(record.writes[1].first, os::standard_error);
  EXPECT_EQ(record.writes[1].second,
            lines("Patch Library could not be opened: Scripted failure\n"));

  EXPECT_EQ(exit_status(1), 1);
  ASSERT_EQ(record.writes.size(), 3u);
  EXPECT_EQ(record.writes[2].second.size(), expected.size() - 512u);
  EXPECT_EQ(written_to(os::standard_output), expected);
}

// A full disk: the read of the library fails, and so do the writes of the full blocks that go
// out before the report. The report gives the read's reason.
TEST(Console, AReadFailureIsReportedWithItsOwnReasonWhileTheOutputFailsToo) {
  script.stdout_is_device = false;
  script.stdout_write_fails = true;
  script.library = "abc";
  script.read_fails_at_end = true;
  runtime::print(std::string(600, 'x').c_str());
  runtime::TextFile *library = runtime::open_text("patchlib.dat");
  ASSERT_NE(library, nullptr);
  signed char character = 0;
  while (runtime::scan_char(library, &character) == 1) {
  }
  ASSERT_TRUE(runtime::read_failed(library));

  runtime::report_error("Patch Library could not be read");
  EXPECT_EQ(written_to(os::standard_error), lines(std::string("Patch Library could not be read: ") +
                                                  fake_os::error_message + "\n"));
}

// A write that fails loses its bytes and the output goes on; exit reports the first failure's
// reason once, whatever error came after it, and fails the run, even with standard error
// failing too. One case a process, as the console settles its buffering once.
struct LostOutput {
  const char *name;
  bool device;
  bool errors_fail;
};

void PrintTo(const LostOutput &lost, std::ostream *out) { *out << lost.name; }

class ConsoleLostOutput : public testing::TestWithParam<LostOutput> {};

TEST_P(ConsoleLostOutput, IsReportedOnceAtExitAndFailsTheRun) {
  script.stdout_is_device = GetParam().device;
  script.stdout_write_fails = true;
  script.stderr_write_fails = GetParam().errors_fail;
  // A whole buffer of dots: a write, unbuffered or not.
  runtime::print_repeated(".", static_cast<std::uint32_t>(platform::output_buffer_size));
  script.stdout_write_fails = false;
  runtime::print("kept\n");
  // A later failure of another kind.
  script.library = "abc";
  script.read_fails_at_end = true;
  runtime::TextFile *library = runtime::open_text("patchlib.dat");
  ASSERT_NE(library, nullptr);
  signed char character = 0;
  while (runtime::scan_char(library, &character) == 1) {
  }
  runtime::close(library);

  EXPECT_EQ(exit_status(0), 1);
  EXPECT_EQ(written_to(os::standard_output), lines("kept\n"));
  const std::string report =
      std::string("Output could not be written: ") + fake_os::write_error_message + "\n";
  EXPECT_EQ(written_to(os::standard_error), GetParam().errors_fail ? "" : lines(report));
}

INSTANTIATE_TEST_SUITE_P(Console, ConsoleLostOutput,
                         testing::Values(LostOutput{"OffADevice", false, false},
                                         LostOutput{"OnADevice", true, false},
                                         LostOutput{"WithStandardErrorFailingToo", false, true}),
                         [](const testing::TestParamInfo<LostOutput> &param) {
                           return std::string(param.param.name);
                         });

TEST(Console, OffADeviceFullBlocksGoOutTogetherWhenTheBufferFills) {
  script.stdout_is_device = false;
  const std::size_t buffer = platform::output_buffer_size;
  runtime::print(std::string(1100, 'y').c_str());
  runtime::print_repeated(".", 2000);
  EXPECT_TRUE(record.writes.empty());
  runtime::print_repeated(".", static_cast<std::uint32_t>(buffer));
  ASSERT_EQ(record.writes.size(), 1u);
  EXPECT_EQ(record.writes[0].second, std::string(1100, 'y') + std::string(buffer - 1100, '.'));
  EXPECT_EQ(exit_status(0), 0);
  ASSERT_EQ(record.writes.size(), 2u);
  EXPECT_EQ(written_to(os::standard_output),
            std::string(1100, 'y') + std::string(2000 + buffer, '.'));
}

TEST(Console, OffADeviceMessagesLongerThanTheBufferGoOutWhole) {
  script.stdout_is_device = false;
  const std::string text = long_text(20000);
  runtime::print(text.c_str());
  runtime::print_repeated("ab\n", 3000);
  runtime::print_repeated("\n", 5000);
  runtime::print_repeated(".", 30000);
  EXPECT_EQ(exit_status(0), 0);
  expect_whole_blocks_until_exit();
  EXPECT_EQ(written_to(os::standard_output),
            lines(text + repeated("ab\n", 3000) + std::string(5000, '\n')) +
                std::string(30000, '.'));
}

TEST(Console, OnADeviceEveryMessageGoesOutAtOnceAndVerbatim) {
  script.stdout_is_device = true;
  runtime::print("100% done %s\n");
  runtime::print_repeated(".", 0);
  const std::uint32_t dots = platform::read_block_size / 101 + 1;  // those of a read block
  runtime::print_repeated(".", dots);
  runtime::print_repeated("\n", 2);
  ASSERT_EQ(record.writes.size(), 3u);
  EXPECT_EQ(record.writes[0].second, lines("100% done %s\n"));
  EXPECT_EQ(record.writes[1].second, std::string(dots, '.'));
  EXPECT_EQ(record.writes[2].second, lines("\n\n"));
  EXPECT_EQ(exit_status(0), 0);
  EXPECT_EQ(record.writes.size(), 3u);
}

TEST(Console, OnADeviceMessagesLongerThanTheBufferGoOutWholeAtOnce) {
  script.stdout_is_device = true;
  const std::string text = long_text(20000);
  runtime::print(text.c_str());
  EXPECT_EQ(written_to(os::standard_output), lines(text));
  runtime::print_repeated("ab\n", 3000);
  EXPECT_EQ(written_to(os::standard_output), lines(text + repeated("ab\n", 3000)));
  const std::size_t writes = record.writes.size();
  EXPECT_EQ(exit_status(0), 0);
  EXPECT_EQ(record.writes.size(), writes) << "exit found output left over";
}

TEST(Console, ExitClosesTheOpenLibrary) {
  runtime::open_text("patchlib.dat");
  EXPECT_EQ(exit_status(0), 0);
  EXPECT_EQ(record.closes, 1);
}

}  // namespace
