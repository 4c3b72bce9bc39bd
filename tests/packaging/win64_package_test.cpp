// The Windows package: maravox.exe with its README.TXT and licence as Windows text, and the
// program unpacked from it run under Wine in a folder with a library.

#include "expected_output.h"
#include "program_runner.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

using program::Folder;

const std::string zip = MARAVOX_WIN64_ZIP;

TEST(Win64Package, HoldsTheProgramAndItsDocumentsAsWindowsText) {
  const shell::Result listing = shell::run("unzip -Z1 '" + zip + "'");
  ASSERT_EQ(listing.status, 0) << "unzip cannot read " << zip;
  EXPECT_EQ(shell::lines(listing.out),
            (std::set<std::string>{"maravox.exe", "README.TXT", "LICENSE.TXT", "patchlib.dat"}));

  Folder unpacked;
  ASSERT_EQ(shell::run("unzip -q '" + zip + "' -d '" + unpacked.path() + "'").status, 0);
  for (const char *text : {"README.TXT", "LICENSE.TXT"})
    EXPECT_EQ(shell::dos_text_fault(program::read_file(unpacked.path() + "/" + text)), "") << text;
  EXPECT_NE(program::read_file(unpacked.path() + "/README.TXT").find(MARAVOX_VERSION),
            std::string::npos);

  Folder patches;
  patches.put("patchlib.dat", expected::times("a\r\n", 101));  // 202 characters: 2 dots
  setenv("WINEPREFIX", WINE_PREFIX, 1);
  setenv("WINEDEBUG", "-all", 1);
  const program::Outcome outcome = program::run(WINE_PROGRAM, patches, program::Output::file,
                                                {unpacked.path() + "/maravox.exe"});
  EXPECT_EQ(outcome.out, expected::dos_lines(expected::complete_run(2)));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

}  // namespace
