// The library stream: the DOS text rules, whatever the split of the source into reads.

#include "fake_os.h"
#include "platform.h"
#include "runtime/runtime.h"
#include "text_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fake_os::script;

// The edge cases below are built from the platform's own block size, so they move with it where it
// differs.
constexpr std::size_t block = platform::read_block_size;

// One library and the text it must deliver. The expected text is written out by hand beside the
// input, not worked out by a second set of rules.
struct Case {
  const char *name;
  std::string library;
  std::string delivered;
};

// Letters a to z over and over, with no return or Ctrl-Z among them, so the rules must pass all of
// it through unchanged.
std::string filler(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

std::vector<Case> cases() {
  // The length is given because the leading NUL would otherwise end the string at once. The byte
  // 0x1B lies one above Ctrl-Z and must come through as a character.
  const std::string high_and_nul{"\0\x80\xff\x7f\x1b\n", 6};
  // A literal is broken after \x1A where the next letter is a hex digit (the c of "cd", the "e"),
  // since the escape would otherwise take that letter in.
  std::vector<Case> all = {
      {"empty", "", ""},
      {"plain", "abc", "abc"},
      {"returns dropped", "a\r\nb\rc\r\r", "a\nbc"},
      {"line feeds kept", "\n\n", "\n\n"},
      {"ctrl_z ends",
       "ab\x1A"
       "cd\r\x1A"
       "e",
       "ab"},
      {"only ctrl_z", "\x1A", ""},
      {"nul and high bytes", high_and_nul, high_and_nul},
      {"only returns", "\r\r\r", ""},
  };
  // Bytes on either side of the edges of a read block and of the counting chunks.
  for (std::size_t edge : {std::size_t{128}, block}) {
    // One byte short of the edge: for 128 this fills places 0 to 126, so the byte added next is at
    // 127, the last before the edge. With an "a" put between, it is at 128, the first past it.
    const std::string before = filler(edge - 1);
    all.push_back({"return last of block", before + "\r" + "xy", before + "xy"});
    all.push_back({"return first of block", before + "a\r" + "y", before + "ay"});
    all.push_back({"ctrl_z last of block", before + "\x1A" + "zz", before});
    all.push_back({"ctrl_z first of block", before + "a\x1A" + "z", before + "a"});
  }
  // Runs of returns longer than a narrow counter holds, behind a first character that a read
  // of its own can take, so that a block scan meets them.
  for (std::size_t run : {255, 256, 257, 65535, 65536, 65537})
    all.push_back({"run of returns", "a" + std::string(run, '\r') + "bc", "abc"});
  // Five bytes past two whole blocks, so the text ends inside a third.
  const std::string two_blocks = filler(2 * block + 5);
  all.push_back({"several blocks", two_blocks, two_blocks});
  return all;
}

// Each list gives the sizes of the reads in turn. With {127, 129} the first read stops just before
// place 127, so the special byte of the "last of block" cases opens the second.
const std::vector<std::vector<std::size_t>> splits = {{}, {1}, {2}, {3, 1}, {127, 129}, {4096}};

// Reads the library through with scan_char alone.
std::string by_char() {
  runtime::TextFile *file = runtime::open_text("patchlib.dat");
  std::string got;
  signed char c = 0;
  while (runtime::scan_char(file, &c) == 1) got += static_cast<char>(c);
  runtime::close(file);
  return got;
}

// A scan of what is at hand gives back a count and its last character only, so that is all the
// mixed reading can compare; the full text is checked by reading one character at a time.
struct Delivery {
  std::size_t characters = 0;
  char last = 0;
};

// Reads the library through with scan_char and scan_available in turn.
Delivery mixed() {
  runtime::TextFile *file = runtime::open_text("patchlib.dat");
  Delivery got;
  signed char c = 0;
  // Starts with a single character, then alternates, so scan_available starts one byte in, and
  // each call must go on from where the other kind stopped.
  for (bool one = true, ended = false; !ended; one = !one) {
    std::size_t characters = 0;
    if (one) {
      ended = runtime::scan_char(file, &c) != 1;
      characters = ended ? 0 : 1;
    } else {
      const runtime::Scan scan = runtime::scan_available(file, &c);
      ended = scan.reached_end;
      characters = scan.characters;
    }
    // Added before the loop tests for the end, so characters that come with the end still count.
    got.characters += characters;
    // Where nothing was delivered, the last character stays that of an earlier step.
    if (characters > 0) got.last = static_cast<char>(c);
  }
  runtime::close(file);
  return got;
}

TEST(TextFile, DeliversWhatTheDosRulesLeaveUnderEverySplit) {
  for (const Case &c : cases()) {
    for (const auto &split : splits) {
      script.library = c.library;
      script.chunks = split;
      // No two splits begin with the same size, so the first read is enough to name the one that
      // failed.
      const std::string context =
          std::string(c.name) + ", first read " + std::to_string(split.empty() ? 0 : split[0]);
      EXPECT_EQ(by_char(), c.delivered) << context;
      const Delivery got = mixed();
      EXPECT_EQ(got.characters, c.delivered.size()) << context;
      // An empty text has no last character, and back() on it would be undefined.
      if (!c.delivered.empty()) {
        EXPECT_EQ(got.last, c.delivered.back()) << context;
      }
    }
  }
}

TEST(TextFile, DeliversTheSameFromViewsOfEverySize) {
  for (const Case &c : cases()) {
    // Views of 1 put each return or Ctrl-Z in a view of its own; those of block + 1 drift a byte
    // further from the block edges each time.
    for (const std::size_t view : {std::size_t{1}, std::size_t{5}, std::size_t{128}, block + 1}) {
      script.library = c.library;
      script.chunks = {};
      script.view_size = view;
      const std::string context = std::string(c.name) + ", views of " + std::to_string(view);
      EXPECT_EQ(by_char(), c.delivered) << context;
      const Delivery got = mixed();
      EXPECT_EQ(got.characters, c.delivered.size()) << context;
      if (!c.delivered.empty()) {
        EXPECT_EQ(got.last, c.delivered.back()) << context;
      }
    }
  }
  // The script is shared by all the tests here, so the views are switched off again for those that
  // follow.
  script.view_size = 0;
}

// Taken in turns, a character alone and then the rest at hand, views of 100 bytes give takes
// 1 and 2 from the first view, 3 and 4 from the second.
TEST(TextFile, AViewLostToACutEndsWhereTheFileNowEnds) {
  std::string library;
  // Every tenth byte is a return, so bytes and characters differ in number: the first 50 bytes
  // hold 5 returns and deliver 45 characters.
  for (int i = 0; library.size() < 1000; ++i) library += i % 10 == 9 ? '\r' : char('a' + i % 26);
  struct Cut {
    const char *name;
    std::size_t at_take, to;
    std::size_t delivered;  // bytes whose characters are delivered
  };
  // The takes cover byte 0, bytes 1 to 99, byte 100, then bytes 101 to 199. A cut to 10 at take 4
  // therefore comes after 101 bytes were taken, and those stay delivered though the file is now
  // shorter.
  const Cut cuts[] = {
      {"to nothing, at the first take", 1, 0, 0},
      {"inside the first view, the first character taken", 2, 50, 50},
      {"inside the second view", 3, 150, 150},
      {"behind the bytes already taken", 4, 10, 101},
  };
  for (const Cut &cut : cuts) {
    script.library = library;
    script.view_size = 100;
    script.cut_at_take = cut.at_take;
    script.cut_to = cut.to;
    // Cleared for each cut, so that the count of 1 below is this cut's alone.
    fake_os::record.lost_views = 0;
    const std::string delivered = text_model::delivered(library.substr(0, cut.delivered));
    const Delivery got = mixed();
    EXPECT_EQ(got.characters, delivered.size()) << cut.name;
    if (!delivered.empty()) {
      EXPECT_EQ(got.last, delivered.back()) << cut.name;
    }
    EXPECT_EQ(fake_os::record.lost_views, 1) << cut.name;
  }
  script.view_size = script.cut_at_take = 0;
}

TEST(TextFile, EndOfInputStaysEvenWhenTheSourceGoesOn) {
  script.library = "ab"
                   "cd";
  script.chunks = {2, 0, 2};  // a read that brings nothing, as a terminal's end of input
  runtime::TextFile *file = runtime::open_text("patchlib.dat");
  signed char c = 0;
  EXPECT_EQ(runtime::scan_char(file, &c), 1);
  EXPECT_EQ(runtime::scan_available(file, &c).characters, 1u);
  EXPECT_TRUE(runtime::scan_available(file, &c).reached_end);
  // The script still has "cd" to give, but an end once reported must hold for both ways of
  // scanning.
  EXPECT_EQ(runtime::scan_char(file, &c), runtime::end_of_input);
  const runtime::Scan after = runtime::scan_available(file, &c);
  EXPECT_EQ(after.characters, 0u);
  EXPECT_TRUE(after.reached_end);
  // A read that brings nothing is a plain end, not a failure.
  EXPECT_FALSE(runtime::read_failed(file));
  runtime::close(file);
}

TEST(TextFile, AFailedReadEndsTheInputAndIsToldApart) {
  script.library = "abc";
  script.chunks = {2};
  script.read_fails_at_end = true;
  runtime::TextFile *file = runtime::open_text("patchlib.dat");
  signed char c = 0;
  EXPECT_EQ(runtime::scan_char(file, &c), 1);
  EXPECT_EQ(runtime::scan_available(file, &c).characters, 1u);
  // The first read brought "ab" without trouble, so no failure may show yet.
  EXPECT_FALSE(runtime::read_failed(file));
  EXPECT_EQ(runtime::scan_char(file, &c), 1);
  // The "c" is delivered before the failure shows. The return value is the same as at a plain end;
  // only read_failed tells the two apart.
  EXPECT_EQ(runtime::scan_char(file, &c), runtime::end_of_input);
  EXPECT_TRUE(runtime::read_failed(file));
  EXPECT_EQ(runtime::scan_char(file, &c), runtime::end_of_input);
  runtime::close(file);
  script.read_fails_at_end = false;
}

TEST(TextFile, AFailedOpenGivesNoStreamAndAClosedOneCanBeOpenedAgain) {
  script.library_exists = false;
  EXPECT_EQ(runtime::open_text("patchlib.dat"), nullptr);
  script.library_exists = true;
  runtime::TextFile *file = runtime::open_text("patchlib.dat");
  ASSERT_NE(file, nullptr);
  runtime::close(file);
  // Closing twice must count as one close, and the same name must open again after it.
  runtime::close(file);
  EXPECT_EQ(fake_os::record.closes, 1);
  EXPECT_NE(runtime::open_text("patchlib.dat"), nullptr);
}

}  // namespace
