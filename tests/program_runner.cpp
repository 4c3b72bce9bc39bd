/*
 * Starts a program in a child process whose standard streams lead to files or devices, waits for
 * it under a time limit, and gathers its exit status, peak memory and output. The temporary folder
 * is the child's working directory and also holds the captured streams until they are read back.
 * The parent polls for the child's end, and reads the files only after it has been reaped.
 */
#include "program_runner.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace program {

Folder::Folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "maravox-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

Folder::~Folder() {
  // The overload that takes an error code keeps a failed removal from throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string Folder::put(const std::string &name, const std::string &bytes) const {
  const std::string path = path_ + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string Folder::put_sparse(const std::string &name, std::uint64_t size,
                               const std::vector<Data> &data) const {
  const std::string path = path_ + "/" + name;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // ftruncate sets the length without writing data, so whatever the runs below leave untouched
  // stays a hole.
  bool made = fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0;
  for (const Data &run : data)
    made = made && pwrite(fd, run.bytes.data(), run.bytes.size(), static_cast<off_t>(run.at)) ==
                       ssize_t(run.bytes.size());
  if (fd >= 0) close(fd);
  if (!made) throw std::runtime_error("cannot make " + path);
  return path;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool wait_within(pid_t child, std::chrono::seconds limit, int &status, rusage *usage) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // With WNOHANG, wait4 returns 0 as long as the child is still running.
  while (wait4(child, &status, WNOHANG, usage) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      // This wait blocks: it reaps the killed child, so no zombie is left, and fills in its usage.
      wait4(child, &status, 0, usage);
      std::fprintf(stderr, "killed: still running after %lld s\n",
                   static_cast<long long>(limit.count()));
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

Outcome run(const std::string &executable, const Folder &folder, Output output,
            const std::vector<std::string> &arguments, Closed closed, std::chrono::seconds limit) {
  const std::string out_path = folder.path() + "/standard-output";
  const std::string err_path = folder.path() + "/standard-error";
  std::vector<char *> argv{const_cast<char *>(executable.c_str())};
  for (const std::string &argument : arguments)
    argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    // What is opened here closes on exec: the program gets it only as standard output or error.
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    dup2(err, 2);
    switch (output) {
    case Output::file:
      dup2(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), 1);
      break;
    case Output::with_errors:
      // Both descriptors share one file offset, so the two streams land in the order written
      // instead of overwriting each other.
      dup2(err, 1);
      break;
    case Output::closed:
      close(1);
      break;
    case Output::full_device:
      dup2(open("/dev/full", O_WRONLY | O_CLOEXEC), 1);
      break;
    case Output::null_device:
      dup2(open("/dev/null", O_WRONLY | O_CLOEXEC), 1);
      break;
    }
    // Closed only after the opens above, since open takes the lowest free number and could
    // otherwise land on 0 or 2.
    if (closed == Closed::input) close(0);
    if (closed == Closed::errors) close(2);
    if (chdir(folder.path().c_str()) == 0) execv(executable.c_str(), argv.data());
    // _exit skips the exit handlers and the stdio buffers copied from the parent, which exit would
    // flush a second time. A failed chdir or execv thus shows as status 127.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  const bool ended = wait_within(child, limit, status, &usage);
  Outcome outcome;
  outcome.status = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.peak_kib = usage.ru_maxrss;
  outcome.err = read_file(err_path);
  // read_file gives an empty string for a file that was never made, as when standard output is
  // closed or goes to a device.
  outcome.out = output == Output::with_errors ? outcome.err : read_file(out_path);
  if (output == Output::with_errors) outcome.err.clear();
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  return outcome;
}

}  // namespace program
