// The DOS program under DOSBox: each library in a folder of its own on drive C:, all run in one
// DOSBox session through RUNNER.COM, which catches standard error and the exit code.

#include "expected_output.h"
#include "libraries.h"
#include "program_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using program::Folder;

enum class Library { file, missing, directory };

struct DosCase {
  std::string name;
  Library kind;
  std::string library;   // what PATCHLIB.DAT holds, as a file
  bool merged;           // standard error goes where standard output goes
  std::string out, err;  // expected, with LF line ends
  int status;
};

std::vector<DosCase> dos_cases() {
  const std::string missing = "Patch Library could not be opened: No such file or directory\n";
  std::vector<DosCase> cases;
  for (const fixtures::Library &library : fixtures::libraries())
    cases.push_back({library.name, Library::file, library.bytes, false,
                     expected::complete_run(library.dots), "", 0});
  cases.push_back({"missing", Library::missing, "", false, expected::banner, missing, 1});
  cases.push_back({"directory", Library::directory, "", false, expected::banner,
                   "Patch Library could not be opened: Permission denied\n", 1});
  // The report comes first: the banner still waits in its 512-byte block.
  cases.push_back({"missing, both streams to one file", Library::missing, "", true,
                   missing + expected::banner, "", 1});
  return cases;
}

TEST(Dos, TheProgramStaysSmall) {
  EXPECT_LT(program::read_file(MARAVOX_DOS_PROGRAM).size(), 8u * 1024);
}

std::string folder_name(std::size_t index) { return "C" + std::to_string(100 + index); }

// Runs every case in one DOSBox session and checks what each left behind.
TEST(Dos, RunsLikeTheLinuxBuildWithDosLineEnds) {
  const std::vector<DosCase> cases = dos_cases();
  Folder drive;
  std::string batch = "@ECHO OFF\r\n";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string folder = drive.path() + "/" + folder_name(i);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    if (cases[i].kind == Library::directory) {
      ASSERT_EQ(mkdir((folder + "/PATCHLIB.DAT").c_str(), 0755), 0);
    } else if (cases[i].kind == Library::file) {
      drive.put(folder_name(i) + "/PATCHLIB.DAT", cases[i].library);
    }
    batch += "CD \\" + folder_name(i) + "\r\nC:\\RUNNER.COM C:\\MARAVOX.COM" +
             (cases[i].merged ? " /M" : "") + " > OUT.TXT\r\n";
  }
  batch += "EXIT\r\n";
  drive.put("RUN.BAT", batch);
  drive.put("MARAVOX.COM", program::read_file(MARAVOX_DOS_PROGRAM));
  drive.put("RUNNER.COM", program::read_file(DOS_RUNNER_PROGRAM));

  const std::string command = "HOME='" + drive.path() + "' SDL_VIDEODRIVER=dummy " +
                              "SDL_AUDIODRIVER=dummy timeout 300 " DOSBOX_PROGRAM " -conf " +
                              DOSBOX_CONFIG + " -c 'mount c " + drive.path() +
                              "' -c c: -c RUN.BAT > '" + drive.path() + "/dosbox.log' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0)
      << "DOSBox did not run: " << program::read_file(drive.path() + "/dosbox.log");

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const DosCase &c = cases[i];
    const std::string folder = drive.path() + "/" + folder_name(i) + "/";
    EXPECT_EQ(program::read_file(folder + "OUT.TXT"), expected::dos_lines(c.out)) << c.name;
    if (!c.merged) {
      EXPECT_EQ(program::read_file(folder + "STDERR.TXT"), expected::dos_lines(c.err)) << c.name;
    }
    EXPECT_EQ(program::read_file(folder + "EXIT.TXT"), std::to_string(c.status)) << c.name;
  }
}

}  // namespace
