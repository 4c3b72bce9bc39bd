// The Windows program under Wine: the same libraries and failures as the Linux and DOS builds,
// with CR LF line ends, and how its standard output is buffered.

#include "expected_output.h"
#include "libraries.h"
#include "program_runner.h"
#include "scan_choice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using expected::dos_lines;
using program::Folder;
using program::Output;

const std::string maravox = MARAVOX_WINDOWS_PROGRAM;

// A run under Wine counts as hung after this long. The program takes milliseconds, but Wine's
// start can take seconds on a loaded machine, more when the services it starts beside a first
// program start again (and hold a pipe the program writes to until they end). A test stops at
// the first run that hangs.
constexpr std::chrono::seconds wine_run_limit{60};

// Runs `command` in `folder`, with Wine quiet and in the build's own prefix. Wine keeps its
// server's socket under TMPDIR: every run goes to the server of the prefix, outside the
// test's own temporary folder.
program::Outcome run(const Folder &folder, const std::vector<std::string> &command,
                     Output output = Output::file) {
  setenv("WINEPREFIX", WINE_PREFIX, 1);
  setenv("WINEDEBUG", "-all", 1);
  const char *outer = std::getenv("MARAVOX_OUTER_TMPDIR");
  std::vector<std::string> arguments{"TMPDIR=" + std::string(outer != nullptr ? outer : "/tmp")};
  arguments.insert(arguments.end(), command.begin(), command.end());
  return program::run("/usr/bin/env", folder, output, arguments, program::Closed::none,
                      wine_run_limit);
}

// A Linux path as Windows programs under Wine name it, on drive Z:. Wine quotes it in the
// command line it makes from the arguments, should it hold a blank.
std::string windows_path(std::string path) {
  for (char &c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

TEST(Windows, ImportsFromKernel32Alone) {
  Folder folder;
  const program::Outcome dump =
      program::run(OBJDUMP_PROGRAM, folder, Output::file, {"-p", maravox});
  ASSERT_EQ(dump.status, 0) << dump.err;
  std::vector<std::string> dlls;
  const std::regex dll_line(R"(DLL Name: (\S+))");
  for (std::sregex_iterator at(dump.out.begin(), dump.out.end(), dll_line), end; at != end; ++at)
    dlls.push_back((*at)[1]);
  EXPECT_EQ(dlls, std::vector<std::string>{"KERNEL32.dll"});
}

TEST(Windows, ShowsOneDotPer101CharactersTheLibraryDelivers) {
  for (const fixtures::Library &library : fixtures::libraries()) {
    Folder folder;
    folder.put("patchlib.dat", library.bytes);
    const program::Outcome outcome = run(folder, {WINE_PROGRAM, maravox});
    ASSERT_NE(outcome.status, -1) << library.name << ": hung or killed";
    EXPECT_EQ(outcome.out, dos_lines(expected::complete_run(library.dots))) << library.name;
    EXPECT_EQ(outcome.err, "") << library.name;
    EXPECT_EQ(outcome.status, 0) << library.name;
  }
}

// The program's code holds each form of the scan, known by its compare of bytes, and reads the
// processor's features to choose among them: built on the portable loop alone, it would pass
// every other test here.
TEST(Windows, HoldsEveryFormOfTheScanAndReadsTheProcessorToChoose) {
  Folder folder;
  const program::Outcome dump =
      program::run(OBJDUMP_PROGRAM, folder, Output::file, {"--no-show-raw-insn", "-d", maravox});
  ASSERT_EQ(dump.status, 0) << dump.err;
  const std::pair<const char *, std::regex> instructions[] = {
      {"avx512", std::regex(R"(\svpcmpeqb\s+\S*,%zmm\d+,%k\d)")},
      {"avx2", std::regex(R"(\svpcmpeqb\s+\S*,%ymm\d+,%ymm\d+)")},
      {"sse2", std::regex(R"(\spcmpeqb\s+\S*,%xmm\d+)")},
      {"the choice", std::regex(R"(\scpuid)")},
  };
  for (const auto &[what, instruction] : instructions)
    EXPECT_TRUE(std::regex_search(dump.out, instruction)) << "no code of " << what;
}

// The choice among the scan's forms in a program that, like maravox.exe, runs no C runtime's
// start-up, on the processor Wine runs it on: this one, whose features the kernel reports.
TEST(Windows, TheScanTakesTheFormThisProcessorCallsFor) {
  Folder folder;
  const program::Outcome outcome = run(folder, {WINE_PROGRAM, WINDOWS_SCAN_CHOICE_PROGRAM});
  EXPECT_EQ(outcome.out, scan_choice::expected_form());
  EXPECT_EQ(outcome.status, 0);
}

struct Failure {
  const char *name;
  void (*prepare)(const Folder &);
  std::vector<std::string> command;
  std::string reason;
};

TEST(Windows, ReportsALibraryThatDoesNotOpenAndStopsAfterTheBanner) {
  const auto library = [](const Folder &f) { f.put("patchlib.dat", std::string(500, 'a')); };
  const Failure failures[] = {
      {"missing", [](const Folder &) {}, {WINE_PROGRAM, maravox}, "No such file or directory"},
      {"directory",
       [](const Folder &f) { ASSERT_EQ(mkdir((f.path() + "/patchlib.dat").c_str(), 0755), 0); },
       {WINE_PROGRAM, maravox},
       "Permission denied"},
      {"held by a program that shares it with nobody",
       library,
       {WINE_PROGRAM, WINDOWS_HOLDER_PROGRAM, "alone", windows_path(maravox)},
       "Permission denied"},
  };
  for (const Failure &failure : failures) {
    Folder folder;
    failure.prepare(folder);
    const program::Outcome outcome = run(folder, failure.command);
    EXPECT_EQ(outcome.out, dos_lines(expected::banner)) << failure.name;
    EXPECT_EQ(outcome.err, dos_lines("Patch Library could not be opened: " + failure.reason + "\n"))
        << failure.name;
    EXPECT_EQ(outcome.status, 1) << failure.name;
  }
}

// Output that Wine cannot write, on /dev/full or a closed descriptor, fails the run at its end.
TEST(Windows, ReportsOutputThatCouldNotBeWrittenAndFailsTheRun) {
  const std::string lost = "Output could not be written: ";
  const std::string missing = "Patch Library could not be opened: No such file or directory\n";
  struct Case {
    const char *name;
    Output output;
    bool library;
    std::string err;
  };
  const Case cases[] = {
      {"full", Output::full_device, true, lost + "No space left on device\n"},
      {"full, missing", Output::full_device, false, missing + lost + "No space left on device\n"},
      {"closed", Output::closed, true, lost + "Bad file descriptor\n"},
  };
  for (const Case &c : cases) {
    Folder folder;
    if (c.library) folder.put("patchlib.dat", std::string(500, 'a'));
    const program::Outcome outcome = run(folder, {WINE_PROGRAM, maravox}, c.output);
    EXPECT_EQ(outcome.err, dos_lines(c.err)) << c.name;
    EXPECT_EQ(outcome.status, 1) << c.name;
  }
}

TEST(Windows, ReadsALibraryThatAnotherProgramHasOpenForWriting) {
  Folder folder;
  folder.put("patchlib.dat", std::string(500, 'a'));
  const program::Outcome outcome =
      run(folder, {WINE_PROGRAM, WINDOWS_HOLDER_PROGRAM, "writing", windows_path(maravox)});
  EXPECT_EQ(outcome.out, dos_lines(expected::complete_run(4)));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

// Wine reads /proc/self/mem from its start as a device that is not ready: an error outside the
// table, told in the system's own words on one line.
TEST(Windows, ReportsALibraryWhoseReadFailsAndStops) {
  Folder folder;
  ASSERT_EQ(symlink("/proc/self/mem", (folder.path() + "/patchlib.dat").c_str()), 0);
  const program::Outcome outcome = run(folder, {WINE_PROGRAM, maravox});
  EXPECT_EQ(outcome.out, dos_lines(expected::banner + expected::loading(0) + "\n"));
  EXPECT_EQ(outcome.err, dos_lines("Patch Library could not be read: Not ready\n"));
  EXPECT_EQ(outcome.status, 1);
}

TEST(Windows, InAFileTheReportComesBeforeTheBufferedBanner) {
  Folder folder;
  const program::Outcome outcome = run(folder, {WINE_PROGRAM, maravox}, Output::with_errors);
  EXPECT_EQ(outcome.out,
            dos_lines("Patch Library could not be opened: No such file or directory\n" +
                      expected::banner));
  EXPECT_EQ(outcome.status, 1);
}

// `hex` as strace -xx shows bytes: \x and two hex digits each.
std::string unhex(const std::string &hex) {
  std::string bytes;
  for (std::size_t at = 0; at + 4 <= hex.size(); at += 4)
    bytes += static_cast<char>(std::stoi(hex.substr(at + 2, 2), nullptr, 16));
  return bytes;
}

// `command` under strace, tracing the writes of its own process. Not with -f: that would follow
// the Wine server and the services that a first run starts too, and wait for them to end,
// seconds after the program has.
std::vector<std::string> traced(const std::string &trace, std::vector<std::string> command) {
  command.insert(command.begin(), {STRACE_PROGRAM, "-qq", "-y", "-xx", "-s", "100000", "-e",
                                   "trace=write", "-e", "signal=none", "-o", trace});
  return command;
}

// The bytes of each write in a trace by strace -xx -y, by the file each went to, named as
// strace names it: a path, or "pipe:[inode]".
std::map<std::string, std::vector<std::string>> writes_by_file(const std::string &trace) {
  std::map<std::string, std::vector<std::string>> writes;
  const std::regex write_call(R"re(write\(\d+<((?:\\x[0-9a-f]{2})*)>, "((?:\\x[0-9a-f]{2})*)")re");
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch call;
    if (std::regex_search(line, call, write_call)) writes[unhex(call[1])].push_back(unhex(call[2]));
  }
  return writes;
}

bool only_dots(const std::string &text) {
  return !text.empty() && text.find_first_not_of('.') == std::string::npos;
}

// Unbuffered: every message is a write of its own, and the dots of each read block go out
// as the block is counted. A library of several blocks shows them in several writes.
TEST(Windows, OnTheNullDeviceEveryMessageAndEveryBlocksDotsGoOutAtOnce) {
  Folder folder;
  const std::size_t characters = 600 * 1024;
  folder.put("patchlib.dat", std::string(characters, 'a'));
  const std::string trace = folder.path() + "/trace";
  const program::Outcome outcome =
      run(folder, traced(trace, {WINE_PROGRAM, maravox}), Output::null_device);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");

  std::vector<std::string> messages;
  const std::string banner = dos_lines(expected::banner);
  for (std::size_t from = 0; from < banner.size();) {  // one message a line
    const std::size_t end = banner.find("\r\n", from) + 2;
    messages.push_back(banner.substr(from, end - from));
    from = end;
  }
  messages.push_back(dos_lines(expected::loading(0)));
  const std::vector<std::string> closing{
      "\r\n", dos_lines("\nError on Interupt Tonelark (TM) not found!\n"), "Program ended.\r\n",
      dos_lines("Questions, Comments?  Please contact me at " MARAVOX_CONTACT ".\n")};

  const std::vector<std::string> writes = writes_by_file(program::read_file(trace))["/dev/null"];
  ASSERT_GE(writes.size(), messages.size() + closing.size() + 2);
  const auto dots_begin = writes.begin() + static_cast<std::ptrdiff_t>(messages.size());
  const auto dots_end = writes.end() - static_cast<std::ptrdiff_t>(closing.size());
  EXPECT_EQ(std::vector<std::string>(writes.begin(), dots_begin), messages);
  EXPECT_EQ(std::vector<std::string>(dots_end, writes.end()), closing);
  std::size_t dots = 0;
  for (auto at = dots_begin; at != dots_end; ++at) {
    EXPECT_TRUE(only_dots(*at)) << at->substr(0, 100);
    dots += at->size();
  }
  EXPECT_EQ(dots, characters / 101);
}

std::string joined(const std::vector<std::string> &writes) {
  std::string all;
  for (const std::string &write : writes) all += write;
  return all;
}

// Runs the program once, so that the Wine server and the services it starts beside the first
// program are running before a run into a pipe: they get the standard streams of the program
// that starts them, and a pipe they hold ends only when they do, seconds after the program.
void start_wine_services() {
  Folder folder;
  run(folder, {WINE_PROGRAM, maravox}, Output::null_device);
}

// Into a pipe, as with `2>&1 | more`, standard output is buffered: a whole run goes out in one
// write at exit, and the report of a library that does not open comes before the banner.
TEST(Windows, IntoAPipeOutputIsBufferedAndTheReportComesFirst) {
  struct Case {
    const char *name;
    bool library;
    std::vector<std::string> writes;
    int status;
  };
  const std::size_t characters = 600 * 1024;  // read in several blocks
  const Case cases[] = {
      {"a library", true, {dos_lines(expected::complete_run(characters / 101))}, 0},
      {"no library",
       false,
       {dos_lines("Patch Library could not be opened: No such file or directory\n"),
        dos_lines(expected::banner)},
       1},
  };
  start_wine_services();
  for (const Case &c : cases) {
    Folder folder;
    if (c.library) folder.put("patchlib.dat", std::string(characters, 'a'));
    const std::string trace = folder.path() + "/trace";
    // `maravox.exe 2>&1 | cat`, with the program's exit status.
    std::vector<std::string> command = traced(trace, {WINE_PROGRAM, maravox});
    command.insert(command.begin(),
                   {"/bin/bash", "-c", "set -o pipefail; \"$@\" 2>&1 | cat", "bash"});
    const program::Outcome outcome = run(folder, command);
    ASSERT_NE(outcome.status, -1) << c.name << ": hung or killed";
    EXPECT_EQ(outcome.status, c.status) << c.name << ": " << outcome.err;
    EXPECT_EQ(outcome.out, joined(c.writes)) << c.name;

    // The pipe that carried the output, among those that Wine writes to itself.
    std::vector<std::string> writes;
    for (const auto &[file, its_writes] : writes_by_file(program::read_file(trace)))
      if (file.rfind("pipe:", 0) == 0 && joined(its_writes) == outcome.out) writes = its_writes;
    EXPECT_EQ(writes, c.writes) << c.name;
  }
}

}  // namespace
