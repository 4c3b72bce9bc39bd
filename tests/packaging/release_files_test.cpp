// What the release as a whole gives: SHA256SUMS over every package, which `sha256sum -c`
// checks, and the sample library in every package that has a README, for a first full run.

#include "program_runner.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>

namespace {

const std::string packages = MARAVOX_PACKAGES_DIR;

TEST(Checksums, Sha256sumChecksEveryPackage) {
  const shell::Result check =
      shell::run("cd '" + packages + "' && sha256sum --check --strict SHA256SUMS");
  EXPECT_EQ(check.status, 0) << check.out;

  std::set<std::string> listed, written;
  for (const std::string &line : shell::lines(program::read_file(packages + "/SHA256SUMS")))
    listed.insert(line.substr(line.find("  ") + 2));
  for (const auto &entry : std::filesystem::directory_iterator(packages))
    if (entry.path().filename() != "SHA256SUMS") written.insert(entry.path().filename());
  EXPECT_EQ(listed, written);
  EXPECT_EQ(written.size(), 7u);  // .deb, .rpm, two zips, two static tarballs, the sources
}

struct Sample {
  const char *package;
  std::string extract;  // a command that writes the package's sample library
};

void PrintTo(const Sample &sample, std::ostream *out) { *out << sample.package; }

class SampleLibrary : public testing::TestWithParam<Sample> {};

TEST_P(SampleLibrary, IsTheExamplesLibraryByteForByte) {
  const shell::Result sample = shell::run(GetParam().extract);
  ASSERT_EQ(sample.status, 0) << GetParam().extract;
  EXPECT_EQ(sample.out, program::read_file(MARAVOX_SOURCE_DIR "/examples/patchlib.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    Packages, SampleLibrary,
    testing::Values(
        Sample{"deb", "dpkg-deb --fsys-tarfile '" MARAVOX_DEB
                      "' | tar -xO ./usr/share/doc/maravox/examples/patchlib.dat"},
        Sample{"rpm",
               "rpm2cpio '" MARAVOX_RPM
               "' | cpio --quiet -i --to-stdout ./usr/share/doc/maravox/examples/patchlib.dat"},
        Sample{"dos", "unzip -p '" MARAVOX_DOS_ZIP "' DOC/MARAVOX/PATCHLIB.DAT"},
        Sample{"win64",
               "unzip -p '" MARAVOX_WIN64_ZIP "' maravox-" MARAVOX_VERSION "-win64/patchlib.dat"},
        Sample{"static_x86_64", "tar -xzOf '" MARAVOX_STATIC_X86_64 "' maravox-" MARAVOX_VERSION
                                "-x86_64-linux/patchlib.dat"},
        Sample{"static_aarch64", "tar -xzOf '" MARAVOX_STATIC_AARCH64 "' maravox-" MARAVOX_VERSION
                                 "-aarch64-linux/patchlib.dat"}),
    [](const testing::TestParamInfo<Sample> &sample) { return sample.param.package; });

}  // namespace
