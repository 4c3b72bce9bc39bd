// The DOS program's startup checks under DOSBox: on DOS versions either side of 2.0, and in
// memory blocks smaller than 64 KiB, which the test aid SQUEEZE.COM leaves it; and the memory
// the documents say it needs.

#include "expected_output.h"
#include "program_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using program::Folder;

const std::string library(303, 'a');
const std::string complete_run = expected::dos_lines(expected::complete_run(3));

// A drive C: with the DOS programs on it, and a folder for each run.
class Drive {
public:
  Drive() {
    drive_.put("MARAVOX.COM", program::read_file(MARAVOX_DOS_PROGRAM));
    drive_.put("SQUEEZE.COM", program::read_file(DOS_SQUEEZE_PROGRAM));
    // A program that writes nothing outside its block: it moves the stack into its image,
    // then exits (mov sp, 200h; mov ax, 4C00h; int 21h).
    const char nothing[] = "\xBC\x00\x02\xB8\x00\x4C\xCD\x21";
    drive_.put("NOTHING.COM", std::string(nothing, sizeof nothing - 1));
  }

  // Makes the folder `name`, with the patch library in it.
  void folder(const std::string &name) {
    ASSERT_EQ(mkdir((drive_.path() + "/" + name).c_str(), 0755), 0);
    drive_.put(name + "/PATCHLIB.DAT", library);
  }

  // Runs the batch lines in one DOSBox session.
  void run(const std::vector<std::string> &lines) {
    std::string batch = "@ECHO OFF\r\n";
    for (const std::string &line : lines) batch += line + "\r\n";
    drive_.put("RUN.BAT", batch + "EXIT\r\n");
    const std::string command = "HOME='" + drive_.path() + "' SDL_VIDEODRIVER=dummy " +
                                "SDL_AUDIODRIVER=dummy timeout -s KILL 120 " DOSBOX_PROGRAM
                                " -conf " DOSBOX_CONFIG " -c 'mount c " +
                                drive_.path() + "' -c c: -c RUN.BAT > '" + drive_.path() +
                                "/dosbox.log' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0)
        << "DOSBox did not run to the end: " << program::read_file(drive_.path() + "/dosbox.log");
  }

  std::string read(const std::string &name) const {
    return program::read_file(drive_.path() + "/" + name);
  }

private:
  Folder drive_;
};

// DOS 1 has neither handles nor exit codes: the message goes to the console through the one
// call it has for text, and nothing else is written. From DOS 2.0 on, the program runs.
TEST(DosStartup, RefusesDosOneAloneWithTheMessage) {
  const std::string refused = "MARAVOX needs DOS 2.0 or later.\r\n";
  const std::vector<std::pair<std::string, std::string>> versions = {
      {"1 0", refused},      {"1 99", refused},     {"2 0", complete_run},
      {"2 1", complete_run}, {"5 0", complete_run},
  };
  const auto folder = [](const std::string &version) {  // "2 1" runs in V2_1
    return "V" + version.substr(0, 1) + "_" + version.substr(2);
  };
  Drive drive;
  std::vector<std::string> lines;
  for (const auto &[version, out] : versions) {
    drive.folder(folder(version));
    lines.insert(lines.end(),
                 {"CD \\" + folder(version), "VER SET " + version, "C:\\MARAVOX.COM > OUT.TXT"});
  }
  drive.run(lines);
  for (const auto &[version, out] : versions)
    EXPECT_EQ(drive.read(folder(version) + "/OUT.TXT"), out) << "DOS " << version;
}

// The smallest memory block the program starts in, in 16-byte paragraphs: its image, .bss
// and stack, as the linker counts them for the startup's check.
int least_paragraphs() {
  FILE *symbols = popen("nm -P " MARAVOX_DOS_IMAGE, "r");
  if (symbols == nullptr) return -1;
  char name[64];
  unsigned long value;
  int least = -1;
  while (std::fscanf(symbols, "%63s %*s %lx%*[^\n]", name, &value) == 2)
    if (std::string(name) == "__memory_needed") least = static_cast<int>((value + 15) / 16);
  pclose(symbols);
  return least;
}

// What the documents promise the program needs, in whole KiB, must be what it needs, rounded
// up: a bigger read buffer or stack shows here.
TEST(DosStartup, TheDocumentsGiveTheMemoryTheProgramNeeds) {
  const int least = least_paragraphs();
  ASSERT_GT(least, 0) << "no __memory_needed in " MARAVOX_DOS_IMAGE;
  const int kib = (least * 16 + 1023) / 1024;
  const std::vector<std::pair<std::string, std::regex>> promises = {
      {"packaging/dos/README.TXT", std::regex("DOS gave it a block under ([0-9]+) KiB")},
      {"README.md", std::regex("a memory block of about ([0-9]+) KiB")},
      {"doc/dos.md", std::regex("a memory block of about ([0-9]+) KiB")},
  };
  for (const auto &[document, promise] : promises) {
    std::smatch figure;
    const std::string text = program::read_file(MARAVOX_SOURCE_DIR "/" + document);
    ASSERT_TRUE(std::regex_search(text, figure, promise)) << document << " names no figure";
    EXPECT_EQ(std::stoi(figure[1]), kib)
        << document << "; the program needs " << least * 16 << " bytes";
  }
}

struct BlockCase {
  int paragraphs;  // of the program's memory block, which SQUEEZE.COM leaves free
  std::string exit;
  std::string err;
  std::string out;
};

// In each block, MARAVOX.COM must change no more of the memory around it than a program that
// writes nothing outside its block: DOSBox itself writes a few bytes at the top of the
// program's segment before the program starts, wherever its block ends.
TEST(DosStartup, SmallMemoryBlocksAreLeftAsFound) {
  const std::string no_memory = "Not enough memory to run MARAVOX.\r\n";
  const int least = least_paragraphs();
  ASSERT_GT(least, 600);
  const std::vector<BlockCase> cases = {
      {100, "refused, DOS error 8", "", ""},  // DOSBox will not load the image into it
      // DOSBox loads an image into a block 512 bytes larger: any under the program's size cap
      // fits; .bss does not.
      {600, "1", no_memory, ""},
      {least - 1, "1", no_memory, ""},  // one paragraph short of what it needs
      {least, "0", "", complete_run},   // just enough
  };
  Drive drive;
  std::vector<std::string> lines;
  for (const BlockCase &c : cases) {
    const std::string size = std::to_string(c.paragraphs);
    for (const std::string program : {"NOTHING", "MARAVOX"}) {
      drive.folder(program.substr(0, 1) + size);
      lines.push_back("CD \\" + program.substr(0, 1) + size);
      lines.push_back("C:\\SQUEEZE.COM " + size + " C:\\" + program + ".COM > OUT.TXT");
    }
  }
  drive.run(lines);

  for (const BlockCase &c : cases) {
    const std::string size = std::to_string(c.paragraphs);
    const std::string control = "N" + size + "/", folder = "M" + size + "/";
    SCOPED_TRACE(size + " paragraphs");
    EXPECT_EQ(drive.read(control + "EXIT.TXT"), "0");
    ASSERT_EQ(drive.read(control + "MEMORY.TXT").rfind("chain intact\r\n", 0), 0u);
    EXPECT_EQ(drive.read(folder + "EXIT.TXT"), c.exit);
    EXPECT_EQ(drive.read(folder + "STDERR.TXT"), c.err);
    EXPECT_EQ(drive.read(folder + "OUT.TXT"), c.out);
    const bool started = c.exit.rfind("refused", 0) != 0;
    EXPECT_EQ(drive.read(folder + "MEMORY.TXT"),
              started ? drive.read(control + "MEMORY.TXT") : "chain intact\r\nguard none\r\n");
  }
}

}  // namespace
