// `make install` from a fresh build folder into a temporary DESTDIR, under a umask that would
// take permissions away and one that would add them: the files it lays out, their modes, the
// installed program's whole run, and its README's first run under the install's prefix.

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

class Install : public testing::TestWithParam<const char *> {};

TEST_P(Install, LaysOutTheProgramItsManualItsDocumentsAndTheDosProgram) {
  // The prefix is a folder of the test's own, so that an install that ignored DESTDIR would
  // show there, and not in the machine's own /usr. The build folder is new: the install
  // builds whatever it installs.
  Folder build_folder, destdir, live;
  const std::string prefix = live.path() + "/prefix", staged = destdir.path() + prefix;
  // A folder that is there already keeps its mode, as Debian's group-writable /usr/local/share.
  // The test makes it, and the folders above it, 755 as the install would.
  umask(022);
  fs::create_directories(staged + "/share");
  ASSERT_EQ(chmod((staged + "/share").c_str(), 02775), 0);
  const shell::Result install =
      shell::run("cd " MARAVOX_SOURCE_DIR " && umask " + std::string(GetParam()) + " && " +
                 shell::own_make + " install BUILD='" + build_folder.path() + "' JOBS=2 DESTDIR='" +
                 destdir.path() + "' PREFIX='" + prefix + "' > '" + build_folder.path() +
                 "/install.log' 2>&1 || cat '" + build_folder.path() + "/install.log'");
  ASSERT_EQ(install.status, 0) << install.out;
  EXPECT_FALSE(fs::exists(prefix)) << "installed outside DESTDIR";

  const std::string source = MARAVOX_SOURCE_DIR "/", build = build_folder.path() + "/";
  const std::map<std::string, std::string> expected_copies = {
      {"bin/maravox", build + "maravox"},
      {"share/man/man1/maravox.1", source + "doc/maravox.1"},
      {"share/doc/maravox/README.md", source + "packaging/linux/README.installed.md"},
      {"share/doc/maravox/LICENSE", source + "LICENSE"},
      {"share/doc/maravox/examples/patchlib.dat", source + "examples/patchlib.dat"},
      {"share/maravox/MARAVOX.COM", build + "MARAVOX.COM"},
  };
  std::map<std::string, std::string> installed;
  for (const auto &entry : fs::recursive_directory_iterator(destdir.path())) {
    // Every folder the install made, up from DESTDIR, is 755; the program 755, the rest 644.
    const std::string path = fs::relative(entry.path(), staged).string();
    struct stat status;
    ASSERT_EQ(stat(entry.path().c_str(), &status), 0);
    const unsigned mode = path == "share"                                 ? 02775
                          : entry.is_directory() || path == "bin/maravox" ? 0755
                                                                          : 0644;
    EXPECT_EQ(status.st_mode & 07777, mode)
        << entry.path() << " has mode " << std::oct << (status.st_mode & 07777);
    if (!entry.is_directory()) installed[path] = entry.path().string();
  }
  ASSERT_EQ(installed.size(), expected_copies.size());
  for (const auto &[path, original] : expected_copies) {
    ASSERT_TRUE(installed.count(path)) << path << " is not installed";
    EXPECT_EQ(program::read_file(installed[path]), program::read_file(original)) << path;
  }

  Folder run_in;
  run_in.put("patchlib.dat", expected::times("a\r\n", 101));  // 202 characters: 2 dots
  const program::Outcome run = program::run(installed["bin/maravox"], run_in);
  EXPECT_EQ(run.out, expected::complete_run(2));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);

  // The README's first run, in the same folders under the install's prefix, as it says.
  std::string readme = program::read_file(installed["share/doc/maravox/README.md"]);
  for (std::size_t at = 0; (at = readme.find("/usr/", at)) != std::string::npos;
       at += prefix.size())
    readme.replace(at, 4, prefix);
  Folder home, sample;
  const shell::Result first_run =
      shell::first_run(readme, home.path(), destdir.path(), staged + "/bin");
  sample.put("patchlib.dat",
             program::read_file(installed["share/doc/maravox/examples/patchlib.dat"]));
  EXPECT_EQ(first_run.status, 0) << first_run.out;
  EXPECT_EQ(first_run.out, program::run(MARAVOX_BUILD_DIR "/maravox", sample).out);
}

INSTANTIATE_TEST_SUITE_P(Umask, Install, testing::Values("077", "002"),
                         [](const testing::TestParamInfo<const char *> &instance) {
                           return std::string("umask_") + instance.param;
                         });

}  // namespace
