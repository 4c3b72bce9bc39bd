// The tests' main. Each test process makes what it needs in a temporary folder of its own,
// given to it as TMPDIR, and fails when anything is left there once its tests have run: a
// file that a forked child or a failing test did not clean up shows here, named. The folder
// goes at the end either way. A death test's child, started again with the folder already
// given, uses it as it is and leaves the check to its parent.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr const char *own_folder = "MARAVOX_TEST_TMPDIR";

}  // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (std::getenv(own_folder) != nullptr) return RUN_ALL_TESTS();

  const std::filesystem::path outer = std::filesystem::temp_directory_path();
  std::string folder = (outer / "maravox-test-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  setenv(own_folder, folder.c_str(), 1);
  setenv("MARAVOX_OUTER_TMPDIR", outer.c_str(), 1);  // for programs that share state there
  setenv("TMPDIR", folder.c_str(), 1);
  setenv("TEST_TMPDIR", folder.c_str(), 1);  // which gtest's TempDir() prefers

  int status = RUN_ALL_TESTS();
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
    std::fprintf(stderr, "left behind in the temporary folder: %s\n",
                 entry.path().filename().c_str());
    status = 1;
  }
  std::filesystem::remove_all(folder, error);
  return status;
}
