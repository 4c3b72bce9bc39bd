// What the release as a whole gives: SHA256SUMS over every package, which `sha256sum -c`
// checks, the sample library in every package that has a README, for a first full run, a
// README in each Linux package written for its user, whose every link resolves inside it, and
// in every archive the commit's time and the modes of a umask of 022.

#include "program_runner.h"
#include "shell.h"
#include "static_tarballs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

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
  // .deb, .rpm, the DOS, Windows and web zips, the sources and the static tarballs
  EXPECT_EQ(written.size(), 6u + static_tarballs().size());
}

struct Sample {
  std::string package;
  std::string extract;  // a command that writes the package's sample library
};

void PrintTo(const Sample &sample, std::ostream *out) { *out << sample.package; }

class SampleLibrary : public testing::TestWithParam<Sample> {};

// A member of the static tarball for `arch`, as a path and as the command that writes it.
std::string static_member(const std::string &arch, const std::string &file) {
  return "maravox-" MARAVOX_VERSION "-" + arch + "-linux/" + file;
}
std::string static_extract(const std::string &arch, const std::string &tarball,
                           const std::string &file) {
  return "tar -xzOf '" + tarball + "' " + static_member(arch, file);
}

// The packages' samples: PACKAGES and each static tarball's.
std::vector<Sample> samples(std::vector<Sample> packages) {
  for (const StaticTarball &tarball : static_tarballs())
    packages.push_back(Sample{"static_" + tarball.arch,
                              static_extract(tarball.arch, tarball.path, "patchlib.dat")});
  return packages;
}

TEST_P(SampleLibrary, IsTheExamplesLibraryByteForByte) {
  const shell::Result sample = shell::run(GetParam().extract);
  ASSERT_EQ(sample.status, 0) << GetParam().extract;
  EXPECT_EQ(sample.out, program::read_file(MARAVOX_SOURCE_DIR "/examples/patchlib.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    Packages, SampleLibrary,
    testing::ValuesIn(samples({
        Sample{"deb", "dpkg-deb --fsys-tarfile '" MARAVOX_DEB
                      "' | tar -xO ./usr/share/doc/maravox/examples/patchlib.dat"},
        Sample{"rpm",
               "rpm2cpio '" MARAVOX_RPM
               "' | cpio --quiet -i --to-stdout ./usr/share/doc/maravox/examples/patchlib.dat"},
        Sample{"dos", "unzip -p '" MARAVOX_DOS_ZIP "' DOC/MARAVOX/PATCHLIB.DAT"},
        Sample{"win64",
               "unzip -p '" MARAVOX_WIN64_ZIP "' maravox-" MARAVOX_VERSION "-win64/patchlib.dat"},
        Sample{"web",
               "unzip -p '" MARAVOX_WEB_ZIP "' maravox-" MARAVOX_VERSION "-web/PATCHLIB.DAT"},
    })),
    [](const testing::TestParamInfo<Sample> &sample) { return sample.param.package; });

// The web zip holds the page's folder as `make web` wrote it, and nothing else: the page, its
// script and style, the emulator's three files, the program and the sample, and the licences
// that the emulator's GPL asks to travel with it.
TEST(WebPackage, HoldsThePageTheEmulatorAndTheLicencesAndNothingElse) {
  const std::string top = "maravox-" MARAVOX_VERSION "-web/";
  std::set<std::string> names;
  for (const shell::Member &member : shell::members(MARAVOX_WEB_ZIP)) names.insert(member.name);
  const std::set<std::string> files = {"index.html", "page.css",     "maravox.js",  "emulators.js",
                                       "wdosbox.js", "wdosbox.wasm", "MARAVOX.COM", "PATCHLIB.DAT",
                                       "LICENSE",    "NOTICE",       "GPL-2.0.txt"};
  std::set<std::string> expected = {top};
  for (const std::string &file : files) expected.insert(top + file);
  EXPECT_EQ(names, expected);
  for (const std::string &file : files)
    EXPECT_EQ(shell::run("unzip -p '" MARAVOX_WEB_ZIP "' '" + top + file + "'").out,
              program::read_file(MARAVOX_BUILD_DIR "/web/" + file))
        << file << " is not the page folder's";
}

struct Readme {
  std::string package;
  std::string list;  // a command that lists the package's files, from its root, a line each
  std::string path;  // the README among them
  std::string extract;
};

void PrintTo(const Readme &readme, std::ostream *out) { *out << readme.package; }

class PackagedReadme : public testing::TestWithParam<Readme> {};

// Each of its relative links names a file or folder that the package holds, and it sends the
// reader to no make target, which a package has no source tree for.
TEST_P(PackagedReadme, LinksOnlyToWhatThePackageHoldsAndNeedsNoSourceTree) {
  const shell::Result listed = shell::run(GetParam().list);
  ASSERT_EQ(listed.status, 0) << GetParam().list;
  std::set<std::string> files;
  for (std::string line : shell::lines(listed.out)) {
    if (line.rfind("./", 0) == 0) line.erase(0, 2);
    while (!line.empty() && line.back() == '/') line.pop_back();
    files.insert(line);
  }
  ASSERT_EQ(files.count(GetParam().path), 1u) << listed.out;
  const std::string text = shell::run(GetParam().extract).out;
  ASSERT_NE(text, "") << GetParam().extract;
  EXPECT_EQ(text.find("make "), std::string::npos) << text;
  const std::filesystem::path folder = std::filesystem::path(GetParam().path).parent_path();
  const std::regex link(R"(\]\(([^)\s#]+)[^)]*\))");
  for (std::sregex_iterator at(text.begin(), text.end(), link), end; at != end; ++at) {
    const std::string target = (*at)[1];
    if (std::regex_search(target, std::regex("^[A-Za-z][A-Za-z0-9+.-]*:"))) continue;
    const std::string resolved = (folder / target).lexically_normal().string();
    EXPECT_EQ(files.count(resolved), 1u) << target << " in " << GetParam().path;
  }
}

// The packages' READMEs: PACKAGES and each static tarball's.
std::vector<Readme> readmes(std::vector<Readme> packages) {
  for (const StaticTarball &tarball : static_tarballs())
    packages.push_back(Readme{"static_" + tarball.arch, "tar -tzf '" + tarball.path + "'",
                              static_member(tarball.arch, "README.md"),
                              static_extract(tarball.arch, tarball.path, "README.md")});
  return packages;
}

INSTANTIATE_TEST_SUITE_P(
    Packages, PackagedReadme,
    testing::ValuesIn(
        readmes({Readme{"deb", "dpkg-deb -c '" MARAVOX_DEB "' | awk '{print $6}'",
                        "usr/share/doc/maravox/README.md",
                        "dpkg-deb --fsys-tarfile '" MARAVOX_DEB
                        "' | tar -xO ./usr/share/doc/maravox/README.md"},
                 Readme{"rpm", "rpm -qlp '" MARAVOX_RPM "' | sed 's|^/||'",
                        "usr/share/doc/maravox/README.md",
                        "rpm2cpio '" MARAVOX_RPM
                        "' | cpio --quiet -i --to-stdout ./usr/share/doc/maravox/README.md"}})),
    [](const testing::TestParamInfo<Readme> &readme) { return readme.param.package; });

struct Archive {
  std::string name;
  std::string path;
  bool modes;     // false for the DOS package, whose members carry FAT attributes in place of modes
  int time_step;  // a zip's times count in steps of two seconds
};

void PrintTo(const Archive &archive, std::ostream *out) { *out << archive.name; }

class ArchiveMembers : public testing::TestWithParam<Archive> {};

TEST_P(ArchiveMembers, HaveTheCommitsTimeAndTheModesOfAUmaskOf022) {
  const std::vector<shell::Member> members = shell::members(GetParam().path);
  ASSERT_FALSE(members.empty()) << "cannot list " << GetParam().path;
  const long long epoch = MARAVOX_SOURCE_DATE_EPOCH, time = epoch - epoch % GetParam().time_step;
  const std::set<std::string> modes = {"drwxr-xr-x", "-rw-r--r--", "-rwxr-xr-x"};
  for (const shell::Member &member : members) {
    EXPECT_EQ(member.time, time) << member.name;
    if (GetParam().modes) {
      EXPECT_EQ(modes.count(member.mode), 1u) << member.mode << " " << member.name;
    }
  }
}

// The archives: PACKAGES and each static tarball.
std::vector<Archive> archives(std::vector<Archive> packages) {
  for (const StaticTarball &tarball : static_tarballs())
    packages.push_back(Archive{"static_" + tarball.arch, tarball.path, true, 1});
  return packages;
}

INSTANTIATE_TEST_SUITE_P(
    Packages, ArchiveMembers,
    testing::ValuesIn(archives({Archive{"dos", MARAVOX_DOS_ZIP, false, 2},
                                Archive{"win64", MARAVOX_WIN64_ZIP, true, 2},
                                Archive{"web", MARAVOX_WEB_ZIP, true, 2},
                                Archive{"sources", MARAVOX_SOURCE_TARBALL, true, 1}})),
    [](const testing::TestParamInfo<Archive> &instance) { return instance.param.name; });

}  // namespace
