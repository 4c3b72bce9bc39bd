// The DOS package: FreeDOS's layout and names, its text files in DOS form, its description,
// and BIN\MARAVOX.COM unpacked onto a DOSBox drive and run from a folder with a library.

#include "expected_output.h"
#include "program_runner.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

using program::Folder;

// Checks the zip in two ways: by listing its entries, and by unpacking it for each fixture test
// into a folder that DOSBox then mounts as drive C. The text and description tests read the
// unpacked files directly. The last test adds a library and a batch file to the same folder, runs
// the program there and reads the results back from the host's side.
const std::string zip = MARAVOX_DOS_ZIP;

TEST(DosPackage, HoldsUpperCaseShortNamesInFreeDosLayout) {
  const shell::Result listing = shell::run("unzip -Z1 '" + zip + "'");
  ASSERT_EQ(listing.status, 0) << "unzip cannot read " << zip;
  const std::regex short_name("[A-Z0-9_]{1,8}(\\.[A-Z0-9_]{1,3})?");
  std::set<std::string> files;
  for (const std::string &entry : shell::lines(listing.out)) {
    std::istringstream parts(entry);
    // A folder entry such as BIN/ gives the one part BIN, as getline yields no empty part after
    // the last slash.
    for (std::string part; std::getline(parts, part, '/');)
      EXPECT_TRUE(std::regex_match(part, short_name)) << entry;
    if (entry.back() != '/') files.insert(entry);
  }
  // Compared as whole sets, so an extra file fails the test as much as a missing one.
  const std::set<std::string> expected = {"APPINFO/MARAVOX.LSM", "BIN/MARAVOX.COM",
                                          "DOC/MARAVOX/README.TXT", "DOC/MARAVOX/LICENSE.TXT",
                                          "DOC/MARAVOX/PATCHLIB.DAT"};
  EXPECT_EQ(files, expected);
}

class DosPackageUnpacked : public testing::Test {
protected:
  // A fatal failure here keeps the test body from running on an empty drive.
  void SetUp() override {
    ASSERT_EQ(shell::run("unzip -q '" + zip + "' -d '" + drive.path() + "'").status, 0);
  }
  std::string file(const std::string &inside) const {
    return program::read_file(drive.path() + "/" + inside);
  }
  Folder drive;
};

TEST_F(DosPackageUnpacked, TextFilesAreDosTextOfAtMost79Columns) {
  for (const char *text :
       {"DOC/MARAVOX/README.TXT", "DOC/MARAVOX/LICENSE.TXT", "APPINFO/MARAVOX.LSM"})
    EXPECT_EQ(shell::dos_text_fault(file(text)), "") << text;
}

// The value of the LSM field `name` in `lsm`, or an empty string.
std::string lsm_field(const std::string &lsm, const std::string &name) {
  // The name must begin a line, so a field whose name merely ends in it does not match. The first
  // group is that line start, so the value is the second, and it stops before the carriage return.
  // A field that is missing and one that is blank both give an empty string.
  const std::regex line("(^|\n)" + name + ": +([^\r]*)\r\n");
  std::smatch match;
  return std::regex_search(lsm, match, line) ? match[2].str() : "";
}

TEST_F(DosPackageUnpacked, TheDescriptionHasEveryLsmField) {
  const std::string lsm = file("APPINFO/MARAVOX.LSM");
  EXPECT_EQ(lsm.rfind("Begin3\r\n", 0), 0u);
  // "End\r\n" is five characters, so nothing may follow it.
  EXPECT_EQ(lsm.substr(lsm.size() - 5), "End\r\n");
  for (const char *name : {"Title", "Version", "Entered-date", "Description", "Keywords", "Author",
                           "Maintained-by", "Platforms", "Copying-policy"})
    EXPECT_NE(lsm_field(lsm, name), "") << name;
  EXPECT_EQ(lsm_field(lsm, "Version"), MARAVOX_VERSION);
  // The day of the commit, not of the build.
  const std::time_t epoch = MARAVOX_SOURCE_DATE_EPOCH;
  char day[16];
  // In UTC, so that the machine's time zone cannot shift the day.
  std::strftime(day, sizeof day, "%Y-%m-%d", std::gmtime(&epoch));
  EXPECT_EQ(lsm_field(lsm, "Entered-date"), day);
}

TEST_F(DosPackageUnpacked, TheProgramRunsUnderDosboxFromAFolderWithALibrary) {
  ASSERT_EQ(mkdir((drive.path() + "/PATCHES").c_str(), 0755), 0);
  drive.put("PATCHES/PATCHLIB.DAT", expected::times("a\r\n", 101));  // 202 characters: 2 dots
  drive.put("RUNNER.COM", program::read_file(DOS_RUNNER_PROGRAM));
  // The batch file enters PATCHES first, so that the program starts beside its library and OUT.TXT
  // lands there too. EXIT closes DOSBox, which would otherwise wait at its prompt.
  drive.put("RUN.BAT",
            "@ECHO OFF\r\nCD \\PATCHES\r\nC:\\RUNNER.COM C:\\BIN\\MARAVOX.COM > OUT.TXT\r\n"
            "EXIT\r\n");
  // The dummy drivers let DOSBox run without a screen or sound. A run that hangs is killed after
  // 120 seconds, which makes the status non-zero, and the log lies on the drive so that the
  // failure message can show it.
  const std::string command = "HOME='" + drive.path() + "' SDL_VIDEODRIVER=dummy " +
                              "SDL_AUDIODRIVER=dummy timeout -s KILL 120 " DOSBOX_PROGRAM
                              " -conf " DOSBOX_CONFIG " -c 'mount c " +
                              drive.path() + "' -c c: -c RUN.BAT > '" + drive.path() +
                              "/dosbox.log' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "DOSBox did not run: " << file("dosbox.log");

  EXPECT_EQ(file("PATCHES/OUT.TXT"), expected::dos_lines(expected::complete_run(2)));
  EXPECT_EQ(file("PATCHES/STDERR.TXT"), "");
  EXPECT_EQ(file("PATCHES/EXIT.TXT"), "0");
}

}  // namespace
