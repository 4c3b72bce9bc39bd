// The static Linux programs, maravox-<version>-<arch>-linux.tar.gz: what each tarball holds
// (the sample library checked with the other packages' in release_files_test), a stripped
// binary with no interpreter and no libraries that keeps its hardening, its README's first
// run as written, and the program run on every library of the end-to-end table with an
// empty environment: the x86-64 and i686
// ones on this machine, the arm64 and armhf ones under qemu-user with none of their
// processor's libraries at all.

#include "libraries.h"
#include "program_runner.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using program::Folder;

struct StaticPackage {
  std::string arch;
  std::string tarball;
  std::string machine;              // as `file` names it
  std::vector<std::string> runner;  // what runs the binary, before its path
  bool pie;  // static-pie; else static at a fixed address, where the C library has no start
             // file for static-pie (armhf)
};

void PrintTo(const StaticPackage &package, std::ostream *out) { *out << package.arch; }

class StaticPackageTest : public testing::TestWithParam<StaticPackage> {
protected:
  void SetUp() override {
    ASSERT_EQ(shell::run("tar -xzf '" + GetParam().tarball + "' -C '" + root.path() + "'").status,
              0)
        << "cannot unpack " << GetParam().tarball;
  }
  std::string folder() const {
    return root.path() + "/maravox-" MARAVOX_VERSION "-" + GetParam().arch + "-linux";
  }
  std::string binary() const { return folder() + "/maravox"; }
  Folder root;
};

TEST_P(StaticPackageTest, HoldsTheProgramItsManualReadmeLicenceAndTheSampleLibrary) {
  const shell::Result listing = shell::run("tar -tzf '" + GetParam().tarball + "'");
  ASSERT_EQ(listing.status, 0);
  const std::string top = "maravox-" MARAVOX_VERSION "-" + GetParam().arch + "-linux/";
  EXPECT_EQ(shell::lines(listing.out),
            (std::set<std::string>{top, top + "maravox", top + "maravox.1", top + "README.md",
                                   top + "LICENSE", top + "patchlib.dat"}));
  EXPECT_EQ(program::read_file(folder() + "/maravox.1"),
            program::read_file(MARAVOX_SOURCE_DIR "/doc/maravox.1"));
}

TEST_P(StaticPackageTest, IsStrippedStaticPieWithReadOnlyRelocationsBoundAtStart) {
  const std::string type = shell::run("file -b '" + binary() + "'").out;
  EXPECT_NE(type.find(GetParam().pie ? "static-pie linked" : "statically linked"),
            std::string::npos)
      << type;
  EXPECT_NE(type.find(", stripped"), std::string::npos) << type;
  EXPECT_NE(type.find(GetParam().machine), std::string::npos) << type;
  const shell::Result dynamic = shell::run("readelf -d '" + binary() + "'");
  ASSERT_EQ(dynamic.status, 0);
  if (GetParam().pie) {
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
    std::vector<std::string> arguments = {"-i"};
    arguments.insert(arguments.end(), GetParam().runner.begin(), GetParam().runner.end());
    arguments.push_back(binary());
    const program::Outcome run =
        program::run("/usr/bin/env", run_in, program::Output::file, arguments);
    EXPECT_EQ(run.out, expected::complete_run(library.dots)) << library.name;
    EXPECT_EQ(run.err, "") << library.name;
    EXPECT_EQ(run.status, 0) << library.name;
  }
}

// The README's first run works as written in the folder where the tarball was unpacked, and
// runs the program through on the sample beside it. The arm64 and armhf programs run under
// qemu-user there, as this machine runs no program of their processors by itself.
TEST_P(StaticPackageTest, ItsReadmesFirstRunWorksAsWritten) {
  std::string readme = program::read_file(folder() + "/README.md"), runner;
  for (const std::string &word : GetParam().runner) runner += " " + word;
  for (std::size_t at = 0; (at = readme.find(" ./", at)) != std::string::npos; at += 3)
    readme.insert(at, runner), at += runner.size();
  const shell::Result run = shell::first_run(readme, root.path());
  Folder sample;
  sample.put("patchlib.dat", program::read_file(folder() + "/patchlib.dat"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, program::run(MARAVOX_BUILD_DIR "/maravox", sample).out);
}

INSTANTIATE_TEST_SUITE_P(
    Linux, StaticPackageTest,
    testing::Values(StaticPackage{"x86_64", MARAVOX_STATIC_X86_64, "x86-64", {}, true},
                    StaticPackage{"i686", MARAVOX_STATIC_I686, "Intel 80386", {}, true},
                    // No -L: the program finds no arm64 or armhf libraries, and needs none.
                    StaticPackage{
                        "aarch64", MARAVOX_STATIC_AARCH64, "ARM aarch64", {QEMU_AARCH64}, true},
                    StaticPackage{"armhf", MARAVOX_STATIC_ARMHF, "ARM, EABI5", {QEMU_ARM}, false}),
    [](const testing::TestParamInfo<StaticPackage> &package) { return package.param.arch; });

}  // namespace
