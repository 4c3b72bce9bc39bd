// The DOS program under DOSBox, run through RUNNER.COM, which catches standard error and the
// exit code. Each test is one DOSBox session on drive C:, a host folder, with a FAT floppy
// image made by mtools where a case needs a full disk.

#include "expected_output.h"
#include "libraries.h"
#include "program_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

using program::Folder;

// A normal session takes about a second; a hung guest ignores SIGTERM, so it gets SIGKILL.
constexpr int dosbox_seconds = 10;

enum class Library { file, missing, directory };

struct DosCase {
  std::string name;
  Library kind;
  std::string library;   // what PATCHLIB.DAT holds, as a file
  std::string options;   // for RUNNER: /M, /H, /D, /R, /S or /C (see tests/dos/runner.cpp)
  std::string out, err;  // expected, with LF line ends
  int status;
  std::string output = "OUT.TXT";  // where standard output goes: a file, NUL, or the screen ("")
};

const std::string opened = "Patch Library could not be opened: ";

std::vector<DosCase> dos_cases() {
  const std::string missing = opened + "No such file or directory\n";
  std::vector<DosCase> cases;
  for (const fixtures::Library &library : fixtures::libraries())
    cases.push_back({library.name, Library::file, library.bytes, "",
                     expected::complete_run(library.dots), "", 0});
  cases.push_back({"missing", Library::missing, "", "", expected::banner, missing, 1});
  cases.push_back({"directory", Library::directory, "", "", expected::banner,
                   opened + "Permission denied\n", 1});
  cases.push_back({"no free handle", Library::file, "abc", "/H", expected::banner,
                   opened + "Too many open files\n", 1});
  // A read that fails is not the end of the library.
  const std::string unreadable = "Patch Library could not be read: Permission denied\n";
  cases.push_back({"read fails", Library::file, std::string(500, 'a'), "/R",
                   expected::banner + expected::loading(0) + "\n", unreadable, 1});
  // Unbuffered, the line's end goes out between the failed read and the report, which must
  // still give the read's reason.
  for (const std::string device : {"NUL", ""})
    cases.push_back({"read fails, output on " + (device.empty() ? "the screen" : device),
                     Library::file, std::string(500, 'a'), "/R", "", unreadable, 1, device});
  // Writes to a closed handle fail; the run goes on and says so at the end, with the first
  // failure's reason. The library takes the free handle: the blocks written while it is open
  // fail as on a file opened for reading.
  const std::string lost = "Output could not be written: ";
  cases.push_back({"output closed", Library::file, std::string(101 * 5000, 'a'), "/C", "",
                   lost + "Permission denied\n", 1, ""});
  cases.push_back({"output closed, missing", Library::missing, "", "/C", "",
                   missing + lost + "Bad file descriptor\n", 1, ""});
  // The report comes first: the banner still waits in its 512-byte block.
  cases.push_back({"missing, both streams to one file", Library::missing, "", "/M",
                   missing + expected::banner, "", 1});
  // Nothing may depend on what DOS promises nothing about: memory, which the programs before
  // left dirty (/D, where DOSBox zeroes it), and the registers and flags at entry but the
  // segments and SP (/S).
  const std::vector<std::pair<std::string, std::string>> unpromised = {
      {"/D", "dirty memory"}, {"/S", "scrambled entry state"}};
  for (const auto &[options, state] : unpromised) {
    for (const fixtures::Library &library : fixtures::libraries())
      cases.push_back({std::string(library.name) + ", " + state, Library::file, library.bytes,
                       options, expected::complete_run(library.dots), "", 0});
    cases.push_back(
        {"missing, " + state, Library::missing, "", options, expected::banner, missing, 1});
  }
  return cases;
}

// Runs `command`, a shell command line; true when it succeeded.
bool shell(const std::string &command) { return std::system(command.c_str()) == 0; }

struct ImageFile {
  std::string name;
  std::string bytes;
};

// A FAT floppy image of the given mformat size, holding `files`.
std::string make_image(const Folder &folder, const std::string &name, const char *format,
                       const std::vector<ImageFile> &files) {
  const std::string image = folder.path() + "/" + name;
  EXPECT_TRUE(shell("mformat -C -f " + std::string(format) + " -i '" + image + "' ::"));
  for (const ImageFile &file : files) {
    const std::string host = folder.put(name + ".part", file.bytes);
    EXPECT_TRUE(shell("mcopy -i '" + image + "' '" + host + "' ::" + file.name));
  }
  return image;
}

struct Session {
  std::vector<std::string> images;     // mounted as floppies from D: on
  std::vector<std::string> read_only;  // files on C: that no one may write to, not even root
};

// Runs `batch` in one DOSBox session with C: on `drive`, which gets MARAVOX.COM and
// RUNNER.COM. Read-only files are bind-mounted read-only over themselves, in a mount
// namespace of the session's own: DOSBox does not honour the read-only attribute on its FAT
// images, but a host file it cannot open for writing it refuses to open so.
void run_dosbox(const Folder &drive, const std::string &batch, const Session &session = {}) {
  drive.put("RUN.BAT", "@ECHO OFF\r\n" + batch + "EXIT\r\n");
  drive.put("MARAVOX.COM", program::read_file(MARAVOX_DOS_PROGRAM));
  drive.put("RUNNER.COM", program::read_file(DOS_RUNNER_PROGRAM));
  std::string script = "set -e\n";
  for (const std::string &file : session.read_only) {
    const std::string path = "'" + drive.path() + "/" + file + "'";
    script += "mount --bind " + path + " " + path + "\nmount -o remount,bind,ro " + path + "\n";
  }
  std::string mounts = " -c 'mount c " + drive.path() + "'";
  char letter = 'd';
  for (const std::string &image : session.images)
    mounts += " -c 'imgmount " + std::string(1, letter++) + " " + image + " -t floppy'";
  script += "HOME='" + drive.path() + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
            "exec timeout -s KILL " + std::to_string(dosbox_seconds) + " " DOSBOX_PROGRAM +
            " -conf " + DOSBOX_CONFIG + mounts + " -c c: -c RUN.BAT\n";
  const std::string script_path = drive.put("dosbox.sh", script);
  const std::string log = drive.path() + "/dosbox.log";
  const int status = std::system(((session.read_only.empty() ? "sh '" : "unshare -Urm sh '") +
                                  script_path + "' > '" + log + "' 2>&1")
                                     .c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 137)
      << "DOSBox did not finish within " << dosbox_seconds << " s";
  ASSERT_EQ(status, 0) << "DOSBox failed: " << program::read_file(log);
}

std::string folder_name(std::size_t index) { return "C" + std::to_string(100 + index); }

TEST(Dos, TheProgramStaysSmall) {
  EXPECT_LT(program::read_file(MARAVOX_DOS_PROGRAM).size(), 8u * 1024);
}

// Runs every case in one DOSBox session, each in a folder of its own, and checks what each
// left behind.
TEST(Dos, RunsLikeTheLinuxBuildWithDosLineEnds) {
  const std::vector<DosCase> cases = dos_cases();
  Folder drive;
  std::string batch;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string folder = drive.path() + "/" + folder_name(i);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    if (cases[i].kind == Library::directory) {
      ASSERT_EQ(mkdir((folder + "/PATCHLIB.DAT").c_str(), 0755), 0);
    } else if (cases[i].kind == Library::file) {
      drive.put(folder_name(i) + "/PATCHLIB.DAT", cases[i].library);
    }
    const std::string redirection = cases[i].output.empty() ? "" : " > " + cases[i].output;
    batch += "CD \\" + folder_name(i) + "\r\nC:\\RUNNER.COM C:\\MARAVOX.COM " + cases[i].options +
             redirection + "\r\n";
  }
  ASSERT_NO_FATAL_FAILURE(run_dosbox(drive, batch));

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const DosCase &c = cases[i];
    const std::string folder = drive.path() + "/" + folder_name(i) + "/";
    if (c.output == "OUT.TXT") {
      EXPECT_EQ(program::read_file(folder + "OUT.TXT"), expected::dos_lines(c.out)) << c.name;
    }
    if (c.options != "/M") {
      EXPECT_EQ(program::read_file(folder + "STDERR.TXT"), expected::dos_lines(c.err)) << c.name;
    }
    EXPECT_EQ(program::read_file(folder + "EXIT.TXT"), std::to_string(c.status)) << c.name;
  }
}

// A library that cannot be written to opens and reads like any other.
TEST(Dos, ReadsALibraryThatCannotBeWritten) {
  const std::string lines = expected::times("a\r\n", 101);  // 202 characters: 2 dots
  Folder drive;
  ASSERT_EQ(mkdir((drive.path() + "/LOCKED").c_str(), 0755), 0);
  drive.put("LOCKED/PATCHLIB.DAT", lines);
  ASSERT_NO_FATAL_FAILURE(run_dosbox(drive,
                                     "CD \\LOCKED\r\nC:\\RUNNER.COM C:\\MARAVOX.COM > OUT.TXT\r\n",
                                     {{}, {"LOCKED/PATCHLIB.DAT"}}));
  const std::string folder = drive.path() + "/LOCKED/";
  EXPECT_EQ(program::read_file(folder + "OUT.TXT"), expected::dos_lines(expected::complete_run(2)));
  EXPECT_EQ(program::read_file(folder + "STDERR.TXT"), "");
  EXPECT_EQ(program::read_file(folder + "EXIT.TXT"), "0");
  EXPECT_EQ(program::read_file(folder + "PATCHLIB.DAT"), lines);
}

// Output that does not fit on the disk is lost and reported at the end. A full disk answers a
// write with fewer bytes than asked (DOSBox takes up to a cluster of a new file's first write,
// though it has nowhere to keep it), without a DOS error code.
TEST(Dos, ReportsOutputThatDoesNotFitOnTheDisk) {
  Folder drive;
  // A 360 KiB floppy taken up by one file.
  const std::string image =
      make_image(drive, "FULL.IMG", "360", {{"FILLER.BIN", std::string(362496, 'F')}});
  ASSERT_TRUE(shell("mdir -i '" + image + "' :: | grep -q ' 0 bytes free'")) << "not full";
  struct Case {
    const char *folder;
    std::size_t dots;  // of the library
  };
  const Case cases[] = {{"BLOCKS", 6000}, {"ONCE", 3000}};  // several writes, and one at exit
  std::string batch;
  for (const Case &c : cases) {
    ASSERT_EQ(mkdir((drive.path() + "/" + c.folder).c_str(), 0755), 0);
    drive.put(std::string(c.folder) + "/PATCHLIB.DAT", std::string(101 * c.dots, 'a'));
    batch += std::string("CD \\") + c.folder + "\r\nC:\\RUNNER.COM C:\\MARAVOX.COM > D:\\" +
             c.folder + ".TXT\r\n";
  }
  ASSERT_NO_FATAL_FAILURE(run_dosbox(drive, batch, {{image}, {}}));
  for (const Case &c : cases) {
    const std::string folder = drive.path() + "/" + c.folder + "/";
    EXPECT_EQ(program::read_file(folder + "STDERR.TXT"),
              expected::dos_lines("Output could not be written: No space left on device\n"))
        << c.folder;
    EXPECT_EQ(program::read_file(folder + "EXIT.TXT"), "1") << c.folder;
  }
}

}  // namespace
