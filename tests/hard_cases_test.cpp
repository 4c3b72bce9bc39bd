// The built program on hard inputs and faults: a library past 4 GiB, a large one's memory, one
// cut short while it is mapped, the views' system calls failed one at a time, a slow source
// shown on a terminal, and standard output that cannot be written.

#include "expected_output.h"
#include "program_runner.h"
#include "text_model.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <sched.h>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using program::Closed;
using program::Folder;
using program::Output;

// Keeps this process, and the programs it starts, on the processor it is on while it lives.
// The kernel counts a process's resident pages on each processor it runs on, and its peak is
// read from a sum that leaves out up to 32 pages of each: moved about a busy machine, a
// program's peak can come out that much per processor apart from the same program's.
class OnOneProcessor {
public:
  OnOneProcessor() {
    sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  ~OnOneProcessor() { sched_setaffinity(0, sizeof before_, &before_); }

private:
  cpu_set_t before_{};
};

TEST(HardCases, ALibraryPast4GiBShowsEveryDotInTheSameMemory) {
  const OnOneProcessor steady_counts;
  // The reference is viewed and read, as a page cache short of large pages can have any
  // library: written 4 KiB at a time, its first 24 MiB are held in small pages, its first view
  // found dear and the rest read; its last 8 MiB, written 2 MiB at a time, in large ones. Its
  // peak holds a view from before the read buffer was first touched. The large library, viewed
  // again after reads wherever the kernel found it large pages, can hold both at once.
  Folder middle;
  {
    const int fd = open((middle.path() + "/patchlib.dat").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(2 << 20, '\0');
    for (int i = 0; i < 6144; ++i) ASSERT_EQ(write(fd, block.data(), 4096), 4096);
    for (int i = 0; i < 4; ++i)
      ASSERT_EQ(write(fd, block.data(), block.size()), ssize_t(block.size()));
    close(fd);
  }
  const program::Outcome reference = program::run(MARAVOX_PROGRAM, middle);
  ASSERT_EQ(reference.status, 0);

  Folder large;
  const std::uint64_t size = (std::uint64_t{1} << 32) + 303;  // NUL bytes, each a character
  const std::string library = large.put_sparse("patchlib.dat", size);
  struct stat before {
  }, after{};
  ASSERT_EQ(stat(library.c_str(), &before), 0);
  // A few seconds, under the sanitizers too: its holes are read, not mapped.
  const program::Outcome outcome = program::run(MARAVOX_PROGRAM, large, Output::file, {},
                                                Closed::none, std::chrono::seconds(150));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  const std::size_t dots = static_cast<std::size_t>(size / 101);
  EXPECT_EQ(outcome.out.size(), expected::complete_run(dots).size());
  EXPECT_TRUE(outcome.out == expected::complete_run(dots));
  // Leeway: the read buffer (512 KiB), and 512 KiB for the kernel's count of resident pages
  // (above). A view more would be 2 MiB, a leak that grows with the library far more.
  EXPECT_LE(outcome.peak_kib, reference.peak_kib + 1024) << "memory grew with the library";
  // Read, its holes stay holes: on tmpfs, a fault in one would have filled it.
  ASSERT_EQ(stat(library.c_str(), &after), 0);
  EXPECT_EQ(after.st_blocks, before.st_blocks) << "blocks the library took";
}

// The peak resident memory of a run of the program in `folder`, its output to the null device,
// as /proc tells it while the program exits, stopped there under ptrace: the peak that wait4
// tells is also that of the process forked to run it, a copy of this one. -1 where the run
// failed.
long peak_kib_of_a_run(const Folder &folder) {
  const pid_t child = fork();
  if (child == 0) {
    const int null_device = open("/dev/null", O_WRONLY);
    dup2(null_device, 1);
    dup2(null_device, 2);  // the report of a missing library
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    if (chdir(folder.path().c_str()) == 0) execl(MARAVOX_PROGRAM, MARAVOX_PROGRAM, nullptr);
    _exit(127);
  }
  int status = 0;
  long peak = -1;
  if (!program::wait_within(child, program::run_limit, status)) return -1;  // at its start
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
  for (int signal = 0; ptrace(PTRACE_CONT, child, nullptr, signal) == 0;) {
    if (!program::wait_within(child, program::run_limit, status) || !WIFSTOPPED(status)) break;
    signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
    if (status >> 8 != (SIGTRAP | PTRACE_EVENT_EXIT << 8)) continue;
    std::ifstream proc("/proc/" + std::to_string(child) + "/status");
    for (std::string line; std::getline(proc, line);)
      if (line.rfind("VmHWM:", 0) == 0) peak = std::stol(line.substr(6));
  }
  if (WIFSTOPPED(status)) program::wait_within(child, program::run_limit, status);
  return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1) ? peak : -1;
}

// The views give each view's pages back: a large library's run holds one view at a time, in
// whatever pages the page cache holds it. Whether its views pay or not, it views at least 12
// MiB of a 256 MiB library (its first view, and a trial after each stretch of reads), and the
// memory that its views leave held would show. The memory the library costs is the peak less
// that of a run without one: under the sanitizers that holds their own memory too.
TEST(HardCases, ALargeLibraryIsViewedInTheMemoryOfOneView) {
  const OnOneProcessor steady_counts;
  Folder without;
  const long base = peak_kib_of_a_run(without);
  ASSERT_GT(base, 0);
  // A view (4 MiB), the read buffer (512 KiB), and 1 MiB for the kernel's count of resident
  // pages and its fault-around. The run on this machine takes 4 MiB more than the run without.
  const long bound = 4096 + 512 + 1024;
  // Read alone, the library would take the read buffer alone.
  const long viewed = 2048;
  std::string block;
  while (block.size() < (2 << 20)) block += std::string(99, 'p') + "\r\n";
  for (const std::size_t each : {std::size_t{2} << 20, std::size_t{4096}}) {
    Folder folder;
    {
      const int fd = open((folder.path() + "/patchlib.dat").c_str(), O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(fd, 0);
      for (std::size_t at = 0; at < (std::size_t{256} << 20); at += each)
        ASSERT_EQ(write(fd, block.data() + at % (2 << 20), each), ssize_t(each));
      close(fd);
    }
    const long peak = peak_kib_of_a_run(folder);
    ASSERT_GT(peak, 0) << "written " << each << " bytes at a time";
    EXPECT_LE(peak - base, bound) << "written " << each << " bytes at a time: " << peak
                                  << " KiB at the peak, " << base << " without a library";
    EXPECT_GE(peak - base, viewed) << "written " << each << " bytes at a time: no view";
  }
}

// Runs the program on `library`, stopped once it has mapped a first view of the library and
// before it reads a byte of it, and cuts the library to `cut_to` bytes there.
program::Outcome run_cut_while_mapped(const Folder &folder, const std::string &library,
                                      std::size_t cut_to) {
  const std::string out = folder.path() + "/standard-output";
  const pid_t child = fork();
  if (child == 0) {
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    if (chdir(folder.path().c_str()) == 0) execl(MARAVOX_PROGRAM, MARAVOX_PROGRAM, nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);  // stopped at its start
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  bool mapping = false, cut = false;
  while (!cut && ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) == 0 &&
         waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
    __ptrace_syscall_info call{};
    ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof call, &call);
    if (call.op == PTRACE_SYSCALL_INFO_ENTRY && call.entry.nr == SYS_mmap) {
      const std::string fd = "/proc/" + std::to_string(child) + "/fd/" +
                             std::to_string(static_cast<int>(call.entry.args[4]));
      char target[4096] = {};
      mapping = readlink(fd.c_str(), target, sizeof target - 1) > 0 && target == library;
    } else if (call.op == PTRACE_SYSCALL_INFO_EXIT && mapping) {
      EXPECT_EQ(truncate(library.c_str(), static_cast<off_t>(cut_to)), 0);
      cut = true;
    }
  }
  EXPECT_TRUE(cut) << "the library was never mapped";
  ptrace(PTRACE_DETACH, child, nullptr, nullptr);
  program::Outcome outcome;
  if (program::wait_within(child, program::run_limit, status))
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = program::read_file(out);
  return outcome;
}

TEST(HardCases, ALibraryCutShortWhileMappedEndsWhereItNowEnds) {
  for (const std::size_t cut_to : {std::size_t{0}, std::size_t{(1 << 20) + 50}}) {
    Folder folder;
    const std::string library = folder.put("patchlib.dat", std::string(8 << 20, 'x'));
    const program::Outcome outcome = run_cut_while_mapped(folder, library, cut_to);
    EXPECT_EQ(outcome.status, 0) << cut_to;
    EXPECT_TRUE(outcome.out == expected::complete_run(cut_to / 101)) << cut_to;
  }
}

// The number strace's when= gives the `nth` call of `call` made after the library opened
// whose line in `trace` (strace -o) holds `marked`; 0 where there is none.
int call_number(const std::string &trace, const std::string &call, const std::string &marked,
                int nth) {
  std::istringstream lines(trace);
  bool opened = false;
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(call + "(", 0) == 0) ++number;
    if (line.find("\"patchlib.dat\"") != std::string::npos)
      opened = true;
    else if (opened && line.rfind(call + "(", 0) == 0 && line.find(marked) != std::string::npos &&
             --nth == 0)
      return number;
  }
  return 0;
}

// Whether the call strace failed in `trace` (strace -o, "(INJECTED)") is a `call` made after
// the library opened whose line holds `marked`. Not always: the sanitizers' own start-up makes
// calls of its own, more in one run than in another.
bool injected_as_meant(const std::string &trace, const std::string &call,
                       const std::string &marked) {
  std::istringstream lines(trace);
  bool opened = false;
  for (std::string line; std::getline(lines, line);) {
    opened = opened || line.find("\"patchlib.dat\"") != std::string::npos;
    if (line.find("(INJECTED)") != std::string::npos)
      return opened && line.rfind(call + "(", 0) == 0 && line.find(marked) != std::string::npos;
  }
  return false;
}

// Calls that the views make of the system, each failed by strace. Where it was to move the read
// position to where the views stopped, the run reports a failed read, its dots those of the bytes
// before that position, not the file's from its start again; each of the others the views go
// without, with the same output.
TEST(HardCases, AFailedCallOfTheViewsChangesNothingOrEndsTheRunAsAFailedRead) {
  // 1 MiB of CR LF lines, which one view holds; and a sparse library, viewed up to a hole
  // that is read.
  const std::string text = expected::times(std::string(99, 'p') + "\r\n", 10382).substr(0, 1 << 20);
  std::string sparse(20 << 20, '\0');
  for (const std::size_t at : {std::size_t{0}, std::size_t{11} << 20})
    sparse.replace(at, 5 << 20, std::string(5 << 20, 'p'));
  struct Case {
    const char *name;
    bool sparse;
    const char *call, *marked;
    int nth;
    const char *error;
    std::string report;  // on standard error; none where the output is the same
  };
  const Case cases[] = {
      {"the move of the read position after the last view", false, "lseek", "SEEK_SET", 1, "ESPIPE",
       "Patch Library could not be read: Illegal seek\n"},
      {"the move of the read position before a hole", true, "lseek", "SEEK_SET", 1, "EIO",
       "Patch Library could not be read: Input/output error\n"},
      {"where a hole begins", true, "lseek", "SEEK_HOLE", 1, "EINVAL", ""},
      {"the guard against a file cut short", false, "rt_sigaction", "SIGBUS", 1, "EINVAL", ""},
      {"the address range for the mapping", false, "mmap", "PROT_NONE", 1, "ENOMEM", ""},
      {"the file's mapping", false, "mmap", "MAP_FIXED", 1, "ENOMEM", ""},
      {"large pages asked for", false, "madvise", "MADV_HUGEPAGE", 1, "EINVAL", ""},
      {"a view's pages given back", false, "madvise", "MADV_DONTNEED", 1, "EINVAL", ""},
      {"the page faults a view took", false, "getrusage", "", 1, "EFAULT", ""},
      {"the size after a view's take", false, "newfstatat", "", 2, "EIO", ""},
  };
  std::string unmade;
  for (const Case &c : cases) {
    Folder folder;
    const std::string &library = c.sparse ? sparse : text;
    if (c.sparse)
      folder.put_sparse("patchlib.dat", library.size(),
                        {{0, library.substr(0, 5 << 20)}, {11 << 20, library.substr(11 << 20)}});
    else
      folder.put("patchlib.dat", library);
    const std::string trace = folder.path() + "/trace";
    const std::vector<std::string> traced{"-qq", "-e", "signal=none", "-o", trace};
    // The call is counted in one run and failed in the next; where the count moved between
    // them, the failure fell elsewhere and both are made again.
    program::Outcome outcome;
    bool as_meant = false;
    for (int tries = 0; tries < 5 && !as_meant; ++tries) {
      std::vector<std::string> arguments = traced;
      arguments.push_back(MARAVOX_PROGRAM);
      ASSERT_EQ(program::run(STRACE_PROGRAM, folder, Output::file, arguments).status, 0) << c.name;
      const int number = call_number(program::read_file(trace), c.call, c.marked, c.nth);
      ASSERT_GT(number, 0) << c.name << ": no such call";
      const std::string inject =
          std::string("inject=") + c.call + ":error=" + c.error + ":when=" + std::to_string(number);
      arguments = traced;
      arguments.insert(arguments.end(), {"-e", inject, MARAVOX_PROGRAM});
      outcome = program::run(STRACE_PROGRAM, folder, Output::file, arguments);
      as_meant = injected_as_meant(program::read_file(trace), c.call, c.marked);
    }
    if (!as_meant) {
      unmade += std::string(" ") + c.name + ";";
      continue;
    }
    std::size_t read_to = library.size();
    if (!c.report.empty()) {
      std::smatch failed;
      const std::string injected = program::read_file(trace);
      ASSERT_TRUE(
          std::regex_search(injected, failed, std::regex(R"(lseek\(\d+, (\d+), SEEK_SET\) += -1)")))
          << c.name;
      read_to = std::stoul(failed[1]);
    }
    const std::size_t characters =
        text_model::characters_in(std::string_view(library).substr(0, read_to));
    const std::string loaded = expected::banner + expected::loading(characters / 101);
    EXPECT_EQ(outcome.err, c.report) << c.name;
    EXPECT_EQ(outcome.status, c.report.empty() ? 0 : 1) << c.name;
    EXPECT_TRUE(outcome.out == (c.report.empty() ? loaded + expected::closing : loaded + "\n"))
        << c.name << ": " << outcome.out.size() << " bytes of output where "
        << loaded.size() + (c.report.empty() ? expected::closing.size() : 1) << " are right";
  }
  if (!unmade.empty())
    GTEST_SKIP() << "the failure fell on another call in 5 tries, not judged:" << unmade;
}

// Reads what the terminal shows until `wanted` is there, or the time is up, or it ends.
bool shows(int terminal, std::string &seen, const std::string &wanted, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (seen.find(wanted) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{terminal, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char bytes[4096];
    const ssize_t got = read(terminal, bytes, sizeof bytes);
    if (got <= 0) return false;
    seen.append(bytes, static_cast<std::size_t>(got));
  }
  return true;
}

TEST(HardCases, OnATerminalTheDotsOfASlowSourceShowAsItsCharactersArrive) {
  Folder folder;
  const std::string library = folder.path() + "/patchlib.dat";
  ASSERT_EQ(mkfifo(library.c_str(), 0644), 0);
  int terminal = -1, screen = -1;
  ASSERT_EQ(openpty(&terminal, &screen, nullptr, nullptr, nullptr), 0);
  termios raw{};
  tcgetattr(screen, &raw);
  cfmakeraw(&raw);  // the bytes as the program wrote them
  tcsetattr(screen, TCSANOW, &raw);

  const pid_t child = fork();
  if (child == 0) {
    dup2(screen, 1);
    if (chdir(folder.path().c_str()) == 0) execl(MARAVOX_PROGRAM, MARAVOX_PROGRAM, nullptr);
    _exit(127);
  }
  close(screen);
  const int source = open(library.c_str(), O_WRONLY);  // waits for the program to open it
  ASSERT_GE(source, 0);
  std::string seen;

  // 303 characters: the first, then passes 101 and 202 each show a dot. The dot of pass 303
  // waits for the read that meets the end.
  ASSERT_EQ(write(source, std::string(303, 'a').data(), 303), 303);
  const std::string two_dots = expected::banner + expected::loading(2);
  EXPECT_TRUE(shows(terminal, seen, two_dots, 10000)) << seen;
  EXPECT_FALSE(shows(terminal, seen, two_dots + ".", 300)) << "a dot came before its pass";

  // 101 more: pass 303 shows its dot now; that of pass 404 waits for the end again.
  ASSERT_EQ(write(source, std::string(101, 'b').data(), 101), 101);
  EXPECT_TRUE(shows(terminal, seen, two_dots + ".", 10000)) << seen;
  EXPECT_FALSE(shows(terminal, seen, two_dots + "..", 300)) << "a dot came before its pass";

  close(source);  // the end of the library: the last pass, then the closing report
  EXPECT_TRUE(shows(terminal, seen, expected::complete_run(4), 10000)) << seen;
  int status = 0;
  EXPECT_TRUE(program::wait_within(child, program::run_limit, status));
  close(terminal);
  EXPECT_EQ(seen, expected::complete_run(4));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Output that cannot be written fails the run, said once at the end; the library is read
// through all the same (the writes that /dev/full refuses go on to the closing report: see
// output_writes_test). With standard error gone too, the status still says so.
TEST(HardCases, StandardOutputThatCannotBeWrittenIsReportedAtTheEndAndFailsTheRun) {
  const std::string lost = "Output could not be written: No space left on device\n";
  const std::string missing = "Patch Library could not be opened: No such file or directory\n";
  struct Case {
    const char *name;
    Output output;
    Closed closed;
    bool library_there;
    std::string err;
    int status;
  };
  const Case cases[] = {
      {"full", Output::full_device, Closed::none, true, lost, 1},
      {"full, missing", Output::full_device, Closed::none, false, missing + lost, 1},
      {"full, errors closed", Output::full_device, Closed::errors, true, "", 1},
      {"null device", Output::null_device, Closed::none, true, "", 0},
  };
  for (const Case &c : cases) {
    Folder folder;
    if (c.library_there) folder.put("patchlib.dat", std::string(101 * 1000, 'x'));
    const program::Outcome outcome = program::run(MARAVOX_PROGRAM, folder, c.output, {}, c.closed);
    EXPECT_EQ(outcome.err, c.err) << c.name;
    EXPECT_EQ(outcome.status, c.status) << c.name;
  }
}

// The descriptors above standard error that this process hands a program it starts: those
// not closed on exec, which it may have been given itself.
std::set<int> inherited_descriptors() {
  std::set<int> descriptors;
  for (int fd = 3; fd < 1024; ++fd) {
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) descriptors.insert(fd);
  }
  return descriptors;
}

// What the runner opens for a run closes on exec: whatever its standard output, a program gets
// no descriptor from it but its standard streams. A shell lists what it was handed.
TEST(HardCases, ARunGetsNoDescriptorFromTheRunnerButItsStandardStreams) {
  const std::string list = "exec >&2; for fd in /proc/$$/fd/*; do n=${fd##*/}; "
                           "if [ \"$n\" -gt 2 ] && [ -e \"$fd\" ]; then echo \"$n\"; fi; done";
  for (const Output output : {Output::file, Output::with_errors, Output::closed,
                              Output::full_device, Output::null_device}) {
    Folder folder;
    const std::set<int> expected = inherited_descriptors();
    const program::Outcome outcome = program::run("/bin/sh", folder, output, {"-c", list});
    std::istringstream listed(outcome.out + outcome.err);
    std::set<int> handed;
    for (int fd; listed >> fd;) handed.insert(fd);
    EXPECT_EQ(outcome.status, 0) << "output kind " << static_cast<int>(output);
    EXPECT_EQ(handed, expected) << "output kind " << static_cast<int>(output);
  }
}

// A pipe whose reader has gone ends the program by SIGPIPE, as it ends cat: no report.
TEST(HardCases, APipeWithoutAReaderEndsTheRunBySigpipe) {
  Folder folder;
  folder.put("patchlib.dat", std::string(101 * 1000, 'x'));
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  const std::string err = folder.path() + "/standard-error";
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);
    dup2(ends[1], 1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    if (chdir(folder.path().c_str()) == 0) execl(MARAVOX_PROGRAM, MARAVOX_PROGRAM, nullptr);
    _exit(127);
  }
  close(ends[1]);
  int status = 0;
  ASSERT_TRUE(program::wait_within(child, program::run_limit, status));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
  EXPECT_EQ(program::read_file(err), "");
}

// A stream closed at start leaves its descriptor to the library: the lowest free one, even 0.
// The library opens and reads as ever, and is read only: with standard output closed it takes
// descriptor 1, where the console's output then goes, in vain, and the run fails.
TEST(HardCases, RunsWithAStandardStreamClosedAtStart) {
  const std::string missing = "Patch Library could not be opened: No such file or directory\n";
  const std::string lost = "Output could not be written: Bad file descriptor\n";
  const std::string library(101 * 2000, 'x');  // 2000 dots: blocks written while it is open
  struct Case {
    const char *name;
    Output output;
    Closed closed;
    bool library_there;
    std::string out, err;
    int status;
  };
  const Case cases[] = {
      {"input", Output::file, Closed::input, true, expected::complete_run(2000), "", 0},
      {"input, missing", Output::file, Closed::input, false, expected::banner, missing, 1},
      {"output", Output::closed, Closed::none, true, "", lost, 1},
      {"output, missing", Output::closed, Closed::none, false, "", missing + lost, 1},
      {"errors", Output::file, Closed::errors, true, expected::complete_run(2000), "", 0},
      {"errors, missing: the report is lost", Output::file, Closed::errors, false, expected::banner,
       "", 1},
  };
  for (const Case &c : cases) {
    Folder folder;
    const std::string path = c.library_there ? folder.put("patchlib.dat", library) : "";
    const program::Outcome outcome = program::run(MARAVOX_PROGRAM, folder, c.output, {}, c.closed);
    EXPECT_EQ(outcome.out, c.out) << c.name;
    EXPECT_EQ(outcome.err, c.err) << c.name;
    EXPECT_EQ(outcome.status, c.status) << c.name;
    if (c.library_there) {
      EXPECT_TRUE(program::read_file(path) == library) << c.name;
    }
  }
}

}  // namespace
