// The Debian package: what it holds, its computed dependencies, a hardened binary, and the
// program unpacked from it, run through. Lintian's verdict is a test of its own.

#include "expected_output.h"
#include "program_runner.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

using program::Folder;

const std::string deb = MARAVOX_DEB;

std::string field(const std::string &name) {
  const shell::Result result = shell::run("dpkg-deb -f '" + deb + "' " + name);
  EXPECT_EQ(result.status, 0) << "dpkg-deb cannot read " << deb;
  return result.out;
}

TEST(DebPackage, HoldsTheFilesInDebiansForms) {
  const shell::Result listing = shell::run("dpkg-deb -c '" + deb + "' | awk '{ print $6 }'");
  ASSERT_EQ(listing.status, 0);
  std::set<std::string> files;
  for (const std::string &path : shell::lines(listing.out))
    if (path.back() != '/') files.insert(path);
  const std::set<std::string> expected = {
      "./usr/bin/maravox",
      "./usr/share/doc/maravox/README.md",
      "./usr/share/doc/maravox/changelog.gz",
      "./usr/share/doc/maravox/copyright",
      "./usr/share/doc/maravox/examples/patchlib.dat",
      "./usr/share/lintian/overrides/maravox",
      "./usr/share/man/man1/maravox.1.gz",
      "./usr/share/maravox/MARAVOX.COM",
  };
  EXPECT_EQ(files, expected);
}

TEST(DebPackage, NamesItsVersionAndTheLibrariesItNeeds) {
  EXPECT_EQ(field("Package"), "maravox\n");
  EXPECT_EQ(field("Version"), MARAVOX_VERSION "\n");
  // Computed from the binary by dpkg-shlibdeps: the C library, at the version it links to.
  EXPECT_TRUE(std::regex_match(field("Depends"), std::regex("libc6 \\(>= [0-9.]+\\)\n")))
      << field("Depends");
}

class DebPackageUnpacked : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(shell::run("dpkg-deb -x '" + deb + "' '" + root.path() + "'").status, 0);
  }
  std::string path(const std::string &inside) const { return root.path() + "/" + inside; }
  Folder root;
};

TEST_F(DebPackageUnpacked, TheProgramRunsThrough) {
  Folder run_in;
  run_in.put("patchlib.dat", std::string(303, 'a') + "\x1A" + std::string(101, 'a'));
  const program::Outcome run = program::run(path("usr/bin/maravox"), run_in);
  EXPECT_EQ(run.out, expected::complete_run(3));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

// Lintian checks PIE, RELRO and bind-now; the stack protector it leaves alone.
TEST_F(DebPackageUnpacked, TheProgramHasTheStackProtector) {
  const shell::Result symbols =
      shell::run("nm -D --undefined-only '" + path("usr/bin/maravox") + "'");
  ASSERT_EQ(symbols.status, 0);
  EXPECT_NE(symbols.out.find(" __stack_chk_fail"), std::string::npos) << symbols.out;
}

TEST_F(DebPackageUnpacked, TheManualAndTheChangelogAreTheSourcesGzipped) {
  EXPECT_EQ(shell::run("gzip -dc '" + path("usr/share/man/man1/maravox.1.gz") + "'").out,
            program::read_file(MARAVOX_SOURCE_DIR "/doc/maravox.1"));
  const std::string changelog =
      shell::run("gzip -dc '" + path("usr/share/doc/maravox/changelog.gz") + "'").out;
  EXPECT_EQ(changelog, program::read_file(MARAVOX_SOURCE_DIR "/packaging/debian/changelog"));
  // The latest entry is this version's.
  EXPECT_EQ(changelog.rfind("maravox (" MARAVOX_VERSION ") ", 0), 0u) << changelog;
}

TEST_F(DebPackageUnpacked, EveryLintianOverrideGivesItsReason) {
  std::istringstream overrides(program::read_file(path("usr/share/lintian/overrides/maravox")));
  std::string line, previous;
  while (std::getline(overrides, line)) {
    if (line.rfind("maravox: ", 0) == 0) {
      EXPECT_EQ(previous.rfind("# ", 0), 0u) << "no reason given for: " << line;
    }
    previous = line;
  }
}

}  // namespace
