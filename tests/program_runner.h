// Runs the built program in a folder of its own and collects what it wrote.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace program {

// Where the program's standard output goes.
enum class Output {
  file,         // a file of its own
  with_errors,  // the same file as standard error
  closed,
  full_device,  // /dev/full: every write fails
  null_device,  // /dev/null
};

// A standard stream the program starts without, besides what Output says of standard output.
enum class Closed { none, input, errors };

// How long a run may take before it counts as hung and is killed: many times what a run
// takes, under the sanitizers and a loaded machine too.
constexpr std::chrono::seconds run_limit{5};

struct Outcome {
  std::string out;  // standard output, or both streams for Output::with_errors
  std::string err;
  int status = -1;    // exit status, or -1 when the program did not exit normally or hung
  long peak_kib = 0;  // peak resident memory
};

// Bytes that a sparse file holds at `at`; holes (NUL bytes) lie between them.
struct Data {
  std::uint64_t at;
  std::string bytes;
};

// A fresh temporary folder, removed with everything in it when this goes.
class Folder {
public:
  Folder();
  ~Folder();
  Folder(const Folder &) = delete;
  Folder &operator=(const Folder &) = delete;
  const std::string &path() const { return path_; }
  // Writes `bytes` to the file `name` in the folder and returns its path.
  std::string put(const std::string &name, const std::string &bytes) const;
  // Makes the file `name` in the folder `size` bytes long, holes but for `data`, and returns
  // its path: a library of gigabytes that takes no room.
  std::string put_sparse(const std::string &name, std::uint64_t size,
                         const std::vector<Data> &data = {}) const;

private:
  std::string path_;
};

Outcome run(const std::string &executable, const Folder &folder, Output output = Output::file,
            const std::vector<std::string> &arguments = {}, Closed closed = Closed::none,
            std::chrono::seconds limit = run_limit);

// Waits for `child` to end and stores its wait status. False when it was still running after
// `limit` and had to be killed.
bool wait_within(pid_t child, std::chrono::seconds limit, int &status, rusage *usage = nullptr);

std::string read_file(const std::string &path);

}  // namespace program
