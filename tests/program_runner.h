// Runs the built program in a folder of its own and collects what it wrote.
#pragma once

#include <string>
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

struct Outcome {
  std::string out;  // standard output, or both streams for Output::with_errors
  std::string err;
  int status = -1;    // exit status, or -1 when the program did not exit normally
  long peak_kib = 0;  // peak resident memory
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

private:
  std::string path_;
};

Outcome run(const std::string &executable, const Folder &folder, Output output = Output::file,
            const std::vector<std::string> &arguments = {});

std::string read_file(const std::string &path);

}  // namespace program
