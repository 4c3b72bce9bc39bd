// The POSIX back end's device check, which decides whether standard output is buffered: a
// character device of any kind shows what is written, not only a terminal, but the null device
// shows nothing.

#include "runtime/os.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <string>
#include <unistd.h>

namespace {

TEST(PosixDevice, TellsDevicesThatShowOutputFromTheNullDeviceFilesAndPipes) {
  const int null_device = open("/dev/null", O_WRONLY);
  const int full_device = open("/dev/full", O_WRONLY);
  int terminal = -1, screen = -1;
  ASSERT_EQ(openpty(&terminal, &screen, nullptr, nullptr, nullptr), 0);
  const std::string path = testing::TempDir() + "/maravox-device-test.txt";
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const int closed = dup(file);
  close(closed);

  EXPECT_TRUE(os::shows_as_written(screen)) << "a pseudo-terminal";
  EXPECT_TRUE(os::shows_as_written(full_device)) << "/dev/full";
  EXPECT_FALSE(os::shows_as_written(null_device)) << "/dev/null";
  EXPECT_FALSE(os::shows_as_written(file)) << "a regular file";
  EXPECT_FALSE(os::shows_as_written(pipe_ends[1])) << "a pipe";
  EXPECT_FALSE(os::shows_as_written(closed)) << "a closed descriptor";

  for (const int fd :
       {null_device, full_device, terminal, screen, file, pipe_ends[0], pipe_ends[1]})
    close(fd);
  unlink(path.c_str());
}

}  // namespace
