// The Debian package: what it holds, its computed dependencies and Installed-Size, its
// copyright file as Debian parses it, a hardened and stripped binary, and the program unpacked
// from it, run through, and run as its README's first run says. Lintian's verdict is a test of
// its own.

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

// The README's first run works as written where the package is installed: its commands find
// the folder of the sample library and the program on PATH, and run it through on the sample.
TEST_F(DebPackageUnpacked, TheReadmesFirstRunWorksAsWritten) {
  Folder home, sample;
  const shell::Result run =
      shell::first_run(program::read_file(path("usr/share/doc/maravox/README.md")), home.path(),
                       root.path(), path("usr/bin"));
  sample.put("patchlib.dat",
             program::read_file(path("usr/share/doc/maravox/examples/patchlib.dat")));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, program::run(MARAVOX_BUILD_DIR "/maravox", sample).out);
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

// Debian's own DEP-5 parser reads the licence as LICENSE has it: a blank line not written as
// " ." would end the field there, and lintian does not notice.
TEST_F(DebPackageUnpacked, TheCopyrightFileGivesTheLicenceToDebiansParser) {
  const shell::Result parsed =
      shell::run("/usr/bin/python3 " MARAVOX_SOURCE_DIR "/tests/packaging/dep5_licence.py '" +
                 path("usr/share/doc/maravox/copyright") + "'");
  ASSERT_EQ(parsed.status, 0) << parsed.out;
  const std::string licence = program::read_file(MARAVOX_SOURCE_DIR "/LICENSE");
  const std::string holders = "Copyright (c) ", text = "Permission is hereby granted";
  const std::size_t holders_at = licence.find(holders), text_at = licence.find(text);
  ASSERT_NE(holders_at, std::string::npos);
  ASSERT_NE(text_at, std::string::npos);
  const std::size_t holders_end = licence.find('\n', holders_at);
  EXPECT_EQ(parsed.out, "Expat\n" +
                            licence.substr(holders_at + holders.size(),
                                           holders_end + 1 - holders_at - holders.size()) +
                            licence.substr(text_at));
}

// Stripped as Debian strips a binary: no symbols, and none of the compiler's notes.
TEST_F(DebPackageUnpacked, TheProgramIsStrippedAsDebianStripsIt) {
  const shell::Result sections = shell::run("readelf -S -W '" + path("usr/bin/maravox") +
                                            "' | sed -n 's/^ *\\[ *[0-9]*\\] //p'"
                                            " | awk '{ print $1 }'");
  ASSERT_EQ(sections.status, 0);
  const std::set<std::string> names = shell::lines(sections.out);
  ASSERT_TRUE(names.count(".text")) << sections.out;
  for (const char *removed : {".comment", ".note", ".symtab"})
    EXPECT_FALSE(names.count(removed)) << removed << " is still there";
}

// Installed-Size is what dpkg-gencontrol counts for the unpacked tree (each file in started
// KiB, each folder as 1), which is what a package built by Debian's own tools would say.
TEST_F(DebPackageUnpacked, GivesTheInstalledSizeThatDpkgCounts) {
  Folder source;
  source.put("control", "Source: maravox\nMaintainer: M <m@example.org>\n\nPackage: maravox\n"
                        "Architecture: any\nDescription: d\n d\n");
  const shell::Result counted = shell::run("cd '" + source.path() +
                                           "' && dpkg-gencontrol -ccontrol -l" MARAVOX_SOURCE_DIR
                                           "/packaging/debian/changelog -P'" +
                                           root.path() + "' -O | sed -n 's/^Installed-Size: //p'");
  ASSERT_EQ(counted.status, 0);
  ASSERT_NE(counted.out, "");
  EXPECT_EQ(field("Installed-Size"), counted.out);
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
