// Runs of another program: timed, with as little of the benchmark's own in the time as can be,
// or stopped as it exits to read its memory.

#include "spawned.h"

#include "bench.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// A regular file for the output is removed before the clock starts, so that no run pays for
// the last one's. The child is spawned rather than forked, so that the time holds little of
// the benchmark's own.
double run(const std::vector<std::string> &argv, const fs::path &folder, const fs::path &out) {
  if (out != "/dev/null") fs::remove(out);
  std::vector<char *> args;
  for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  const auto start = std::chrono::steady_clock::now();
  pid_t child = -1;
  const int failed = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  int status = 0;
  if (failed == 0) waitpid(child, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(argv[0]);
  return std::chrono::duration<double>(end - start).count();
}

namespace {

// The `Name:   N kB` figure of /proc/PID/status, or -1 where it has none.
long status_kib(pid_t pid, const std::string &name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, name.size() + 1, name + ":") == 0)
      return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
  return -1;
}

}  // namespace

// Both figures are read from its status as it exits (stopped there under ptrace): the program
// releases no anonymous memory, so that is its peak too. The status counts from its exec on;
// the child's rusage would count the benchmark's own memory, which the child held until then.
Memory memory_of(const std::string &program, const fs::path &folder) {
  const pid_t child = fork();
  if (child == 0) {
    dup2(open("/dev/null", O_WRONLY), 1);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    if (chdir(folder.c_str()) == 0) execl(program.c_str(), program.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);  // stopped at its start
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
  Memory memory;
  while (ptrace(PTRACE_CONT, child, nullptr, nullptr) == 0 && waitpid(child, &status, 0) == child &&
         WIFSTOPPED(status)) {
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      memory.peak_kib = status_kib(child, "VmHWM");
      memory.anonymous_kib = status_kib(child, "RssAnon");
    }
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(program);
  return memory;
}
