// `make install` into a temporary DESTDIR: the files it lays out, and the installed program's
// whole run.

#include "expected_output.h"
#include "program_runner.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using program::Folder;

TEST(Install, LaysOutTheProgramItsManualItsDocumentsAndTheDosProgram) {
  // The prefix is a folder of the test's own, so that an install that ignored DESTDIR would
  // show there, and not in the machine's own /usr. The make that runs the tests shares no
  // job slots with this one.
  Folder destdir, live;
  const std::string prefix = live.path() + "/prefix", staged = destdir.path() + prefix;
  const shell::Result install =
      shell::run("env -u MAKEFLAGS -u MAKELEVEL make --no-print-directory -C " MARAVOX_SOURCE_DIR
                 " install BUILD=" MARAVOX_BUILD_DIR " JOBS=2 DESTDIR='" +
                 destdir.path() + "' PREFIX='" + prefix + "' >&2");
  ASSERT_EQ(install.status, 0);
  EXPECT_FALSE(fs::exists(prefix)) << "installed outside DESTDIR";

  const std::string source = MARAVOX_SOURCE_DIR "/", build = MARAVOX_BUILD_DIR "/";
  const std::map<std::string, std::string> expected_copies = {
      {"bin/maravox", build + "maravox"},
      {"share/man/man1/maravox.1", source + "doc/maravox.1"},
      {"share/doc/maravox/README.md", source + "README.md"},
      {"share/doc/maravox/LICENSE", source + "LICENSE"},
      {"share/doc/maravox/examples/patchlib.dat", source + "examples/patchlib.dat"},
      {"share/maravox/MARAVOX.COM", build + "MARAVOX.COM"},
  };
  std::map<std::string, std::string> installed;
  for (const auto &entry : fs::recursive_directory_iterator(destdir.path()))
    if (!entry.is_directory())
      installed[fs::relative(entry.path(), staged).string()] = entry.path().string();
  ASSERT_EQ(installed.size(), expected_copies.size());
  for (const auto &[path, original] : expected_copies) {
    ASSERT_TRUE(installed.count(path)) << path << " is not installed";
    EXPECT_EQ(program::read_file(installed[path]), program::read_file(original)) << path;
  }
  struct stat status;
  ASSERT_EQ(stat(installed["bin/maravox"].c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0755u);

  Folder run_in;
  run_in.put("patchlib.dat", expected::times("a\r\n", 101));  // 202 characters: 2 dots
  const program::Outcome run = program::run(installed["bin/maravox"], run_in);
  EXPECT_EQ(run.out, expected::complete_run(2));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

}  // namespace
