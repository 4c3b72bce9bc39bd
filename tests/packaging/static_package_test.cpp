// The static Linux programs, maravox-<version>-<arch>-linux.tar.gz: what each tarball holds
// (the sample library checked with the other packages' in release_files_test), a stripped
// binary with no interpreter and no libraries that keeps its hardening, its README's first
// run as written, and the program run on every library of the end-to-end table with an empty
// environment: on this machine where it runs them (x86-64, i686), else under qemu-user with
// none of their processor's libraries at all. The tarballs are cmake/processors.txt's
// (static_tarballs.h).

#include "libraries.h"
#include "program_runner.h"
#include "shell.h"
#include "static_tarballs.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using program::Folder;

// The machine that `file` names for PROGRAM: "ARM aarch64, ", "x86-64, ", "ARM, EABI5 ".
std::string machine(const std::string &program) {
  const std::string type = shell::run("file -b '" + program + "'").out;
  const std::size_t start = type.find(", ") + 2, end = type.find("version ");
  return end == std::string::npos ? type : type.substr(start, end - start);
}

class StaticPackageTest : public testing::TestWithParam<StaticTarball> {
protected:
  void SetUp() override {
    ASSERT_EQ(shell::run("tar -xzf '" + GetParam().path + "' -C '" + root.path() + "'").status, 0)
        << "cannot unpack " << GetParam().path;
  }
  std::string folder() const {
    return root.path() + "/maravox-" MARAVOX_VERSION "-" + GetParam().arch + "-linux";
  }
  std::string binary() const { return folder() + "/maravox"; }
  Folder root;
};

TEST_P(StaticPackageTest, HoldsTheProgramItsManualReadmeLicenceAndTheSampleLibrary) {
  const shell::Result listing = shell::run("tar -tzf '" + GetParam().path + "'");
  ASSERT_EQ(listing.status, 0);
  const std::string top = "maravox-" MARAVOX_VERSION "-" + GetParam().arch + "-linux/";
  EXPECT_EQ(shell::lines(listing.out),
            (std::set<std::string>{top, top + "maravox", top + "maravox.1", top + "README.md",
                                   top + "LICENSE", top + "patchlib.dat"}));
  EXPECT_EQ(program::read_file(folder() + "/maravox.1"),
            program::read_file(MARAVOX_SOURCE_DIR "/doc/maravox.1"));
}

TEST_P(StaticPackageTest, IsStrippedStaticPieWithReadOnlyRelocationsBoundAtStart) {
  const bool pie = GetParam().pie;
  const std::string type = shell::run("file -b '" + binary() + "'").out;
  EXPECT_NE(type.find(pie ? "static-pie linked" : "statically linked"), std::string::npos) << type;
  EXPECT_NE(type.find(", stripped"), std::string::npos) << type;
  // For the processor of its name: the machine of the processor's program in this build.
  const std::string built = machine(GetParam().built);
  EXPECT_NE(built, "") << GetParam().built;
  EXPECT_EQ(machine(binary()), built) << type;
  const shell::Result dynamic = shell::run("readelf -d '" + binary() + "'");
  ASSERT_EQ(dynamic.status, 0);
  if (pie) {
    EXPECT_EQ(dynamic.out.find("(NEEDED)"), std::string::npos) << dynamic.out;
    EXPECT_NE(dynamic.out.find("BIND_NOW"), std::string::npos) << dynamic.out;
    EXPECT_NE(dynamic.out.find("Flags: NOW PIE"), std::string::npos) << dynamic.out;
  } else {
    // Nothing to load or bind: its relocations were applied when it was linked.
    EXPECT_NE(dynamic.out.find("no dynamic section"), std::string::npos) << dynamic.out;
  }
  const shell::Result segments = shell::run("readelf -l '" + binary() + "'");
  EXPECT_EQ(segments.out.find("INTERP"), std::string::npos) << segments.out;
  EXPECT_NE(segments.out.find("GNU_RELRO"), std::string::npos) << segments.out;
}

TEST_P(StaticPackageTest, RunsOnEveryLibraryWithAnEmptyEnvironment) {
  for (const fixtures::Library &library : fixtures::libraries()) {
    Folder run_in;  // nothing in it but the library
    run_in.put("patchlib.dat", library.bytes);
    // No -L for qemu: the program finds none of its processor's libraries, and needs none.
    std::vector<std::string> arguments = {"-i"};
    if (!GetParam().emulator.empty()) arguments.push_back(GetParam().emulator);
    arguments.push_back(binary());
    const program::Outcome run =
        program::run("/usr/bin/env", run_in, program::Output::file, arguments);
    EXPECT_EQ(run.out, expected::complete_run(library.dots)) << library.name;
    EXPECT_EQ(run.err, "") << library.name;
    EXPECT_EQ(run.status, 0) << library.name;
  }
}

// The README's first run works as written in the folder where the tarball was unpacked, and
// runs the program through on the sample beside it. A program of another processor runs under
// qemu-user there, as this machine runs none of them by itself.
TEST_P(StaticPackageTest, ItsReadmesFirstRunWorksAsWritten) {
  std::string readme = program::read_file(folder() + "/README.md");
  const std::string runner = GetParam().emulator.empty() ? "" : " " + GetParam().emulator;
  for (std::size_t at = 0; (at = readme.find(" ./", at)) != std::string::npos; at += 3)
    readme.insert(at, runner), at += runner.size();
  const shell::Result run = shell::first_run(readme, root.path());
  Folder sample;
  sample.put("patchlib.dat", program::read_file(folder() + "/patchlib.dat"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, program::run(MARAVOX_BUILD_DIR "/maravox", sample).out);
}

INSTANTIATE_TEST_SUITE_P(Linux, StaticPackageTest, testing::ValuesIn(static_tarballs()),
                         [](const testing::TestParamInfo<StaticTarball> &tarball) {
                           return tarball.param.arch;
                         });

}  // namespace
