// The Windows package: maravox.exe with its README.TXT and licence as Windows text, all in one
// folder named after the package, and the program unpacked from it run under Wine in a folder
// with a library.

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
const std::string top = "maravox-" MARAVOX_VERSION "-win64/";

TEST(Win64Package, HoldsTheProgramAndItsDocumentsAsWindowsText) {
  const shell::Result listing = shell::run("unzip -Z1 '" + zip + "'");
  ASSERT_EQ(listing.status, 0) << "unzip cannot read " << zip;
  EXPECT_EQ(shell::lines(listing.out),
            (std::set<std::string>{top, top + "maravox.exe", top + "README.TXT",
                                   top + "LICENSE.TXT", top + "patchlib.dat"}));

  Folder unpacked_in;
  ASSERT_EQ(shell::run("unzip -q '" + zip + "' -d '" + unpacked_in.path() + "'").status, 0);
  const std::string unpacked = unpacked_in.path() + "/" + top;
  for (const char *text : {"README.TXT", "LICENSE.TXT"})
    EXPECT_EQ(shell::dos_text_fault(program::read_file(unpacked + text)), "") << text;
  EXPECT_NE(program::read_file(unpacked + "README.TXT").find(MARAVOX_VERSION), std::string::npos);

  Folder patches;
  patches.put("patchlib.dat", expected::times("a\r\n", 101));  // 202 characters: 2 dots
  setenv("WINEPREFIX", WINE_PREFIX, 1);
  setenv("WINEDEBUG", "-all", 1);
  const program::Outcome outcome =
      program::run(WINE_PROGRAM, patches, program::Output::file, {unpacked + "maravox.exe"});
  EXPECT_EQ(outcome.out, expected::dos_lines(expected::complete_run(2)));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

}  // namespace
