// Helpers for the package checks: shell commands, copies of the sources, archive listings and
// files of DOS text.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace shell {

struct Result {
  std::string out;  // standard output; standard error goes to the test's log
  int status;
};

// Runs `command` with /bin/sh.
Result run(const std::string &command);

// The lines of `text`, as a set.
std::set<std::string> lines(const std::string &text);

// The start of a command that runs a make of its own: out of reach of the make that may run
// the test (its job server and flags), and of the caller's SOURCE_DATE_EPOCH.
extern const std::string own_make;

// A command that copies the sources as they are, committed or not, into the folder `to`,
// every file written now with the modes that a umask of 077 gives; with `history`, git's
// history too, which gives the build its time and the source tarball. In the tree of a source
// tarball, which has no history, the files that its `source-files` lists (with the time in
// its `source-date-epoch`). The npm packages that the web page takes its emulator from come
// along unless `npm_packages` is false, as a fresh clone has none.
std::string copy_sources(const std::string &to, bool history, bool npm_packages = true);

// One member of a tar or zip archive.
struct Member {
  std::string name;
  std::string mode;  // as `ls -l` shows it: "drwxr-xr-x", "-rw-r--r--"
  long long time;    // seconds since 1970, read as UTC
};

// The members of the archive `path` (a zip when its name ends in .zip, else a tar), or none
// when it cannot be read.
std::vector<Member> members(const std::string &path);

// A tarball unpacked into the folder `root`, made afresh for it and removed with it.
class Unpacked {
public:
  Unpacked(const std::string &tarball, const std::string &root);
  ~Unpacked();
  Unpacked(const Unpacked &) = delete;
  Unpacked &operator=(const Unpacked &) = delete;
  bool ok() const { return ok_; }
  const std::string &root() const { return root_; }

private:
  std::string root_;
  bool ok_;
};

// A first run as the Markdown text `readme` shows it: the lines of the code blocks (indented
// by four spaces) under its heading "## A first run", run in turn by `sh -e` in the folder
// `from`. Each absolute path in them is taken inside `root`, where a package is unpacked
// rather than installed, and the folder `bin` comes first on PATH, unless they are empty.
// Standard output with standard error's, and the status; with no commands, status -1.
Result first_run(const std::string &readme, const std::string &from, const std::string &root = "",
                 const std::string &bin = "");

// Why `text` is not plain ASCII with CR LF line ends and lines of at most 79 characters, or
// an empty string when it is.
std::string dos_text_fault(const std::string &text);

}  // namespace shell
