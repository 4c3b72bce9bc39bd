// The POSIX back end's device check, which decides whether standard output is buffered: a
// character device of any kind counts, not only a terminal.

#include "runtime/os.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <string>
#include <unistd.h>

namespace {

TEST(PosixDevice, TellsCharacterDevicesFromFilesAndPipes) {
  const int null_device = open("/dev/null", O_WRONLY);
  int terminal = -1, screen = -1;
  ASSERT_EQ(openpty(&terminal, &screen, nullptr, nullptr, nullptr), 0);
  const std::string path = testing::TempDir() + "/maravox-device-test.txt";
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const int closed = dup(file);
  close(closed);

  EXPECT_TRUE(os::is_character_device(null_device)) << "/dev/null";
  EXPECT_TRUE(os::is_character_device(screen)) << "a pseudo-terminal";
  EXPECT_FALSE(os::is_character_device(file)) << "a regular file";
  EXPECT_FALSE(os::is_character_device(pipe_ends[1])) << "a pipe";
  EXPECT_FALSE(os::is_character_device(closed)) << "a closed descriptor";

  for (const int fd : {null_device, terminal, screen, file, pipe_ends[0], pipe_ends[1]}) close(fd);
  unlink(path.c_str());
}

}  // namespace
