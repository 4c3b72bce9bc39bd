// Throughput and memory benchmark: maravox against cat on a 1 GiB library of DOS text read
// from the page cache, and maravox's peak resident memory on a 1 KiB and a 1 GiB library.
//
// usage: maravox_bench PROGRAM DATA_DIR [ROUNDS]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Measure {
  double seconds;
  long peak_kib;  // maximum resident set size of the child
};

// Runs `argv` in `folder` with standard output on `out`, and measures it.
Measure run(const std::vector<std::string> &argv, const fs::path &folder, const fs::path &out) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    if (chdir(folder.c_str()) != 0) _exit(127);
    std::vector<char *> args;
    for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

// Writes `size` bytes of DOS text, CR LF lines of printable characters, unless already there.
void make_library(const fs::path &path, std::uintmax_t size) {
  if (fs::exists(path) && fs::file_size(path) == size) return;
  fs::create_directories(path.parent_path());
  std::printf("writing a %ju-byte library to %s\n", size, path.c_str());
  std::ofstream file(path, std::ios::binary);
  std::string block;
  std::uint32_t seed = 12345;
  while (block.size() < (1u << 20)) {
    const std::size_t length = 20 + seed % 60;
    for (std::size_t i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      block += static_cast<char>(' ' + (seed >> 16) % 95);
    }
    block += "\r\n";
  }
  for (std::uintmax_t left = size; left > 0;) {
    const std::size_t part = static_cast<std::size_t>(std::min<std::uintmax_t>(left, block.size()));
    file.write(block.data(), static_cast<std::streamsize>(part));
    left -= part;
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROGRAM DATA_DIR [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string program = fs::absolute(argv[1]).string();
  const fs::path data = fs::absolute(argv[2]);
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 7;
  const fs::path large = data / "1GiB", middle = data / "16MiB", small = data / "1KiB";
  make_library(large / "patchlib.dat", std::uintmax_t{1} << 30);
  make_library(middle / "patchlib.dat", std::uintmax_t{1} << 24);
  make_library(small / "patchlib.dat", 1024);
  const fs::path library = large / "patchlib.dat", output = data / "output.txt";

  run({"cat", library.string()}, large, "/dev/null");  // warms the page cache
  std::vector<double> cat, to_null, to_file;
  std::vector<double> peak_large;
  for (int round = 0; round < rounds; ++round) {
    cat.push_back(run({"cat", library.string()}, large, "/dev/null").seconds);
    to_null.push_back(run({program}, large, "/dev/null").seconds);
    const Measure file = run({program}, large, output);
    to_file.push_back(file.seconds);
    peak_large.push_back(static_cast<double>(file.peak_kib));
  }
  std::vector<double> peak_small, peak_middle;
  for (int round = 0; round < rounds; ++round) {
    peak_small.push_back(static_cast<double>(run({program}, small, output).peak_kib));
    peak_middle.push_back(static_cast<double>(run({program}, middle, output).peak_kib));
  }
  fs::remove(output);

  const double base = median(cat);
  const double null_ratio = median(to_null) / base, file_ratio = median(to_file) / base;
  const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
  // All storage is static; the 256 KiB read buffer is only touched as far as a library fills
  // it, so memory grows from 1 KiB to a library that fills it, and no further. Resident
  // memory varies by some tens of KiB from run to run: medians, with some slack.
  const double large_kib = median(peak_large), middle_kib = median(peak_middle),
               small_kib = median(peak_small);
  const double read_buffer_kib = 256, slack_kib = 64;
  const bool memory_met = large_kib < 4096 && large_kib <= middle_kib + slack_kib &&
                          large_kib <= small_kib + read_buffer_kib + slack_kib;

  const auto row = [](const char *what, const char *format, double value, const char *ratio,
                      const char *target, const char *verdict) {
    char result[32];
    std::snprintf(result, sizeof result, format, value);
    std::printf("| %-32s | %10s | %5s | %-18s | %-6s |\n", what, result, ratio, target, verdict);
  };
  char null_text[16], file_text[16];
  std::snprintf(null_text, sizeof null_text, "%.2fx", null_ratio);
  std::snprintf(file_text, sizeof file_text, "%.2fx", file_ratio);
  std::printf("\n%d rounds, medians; libraries from the page cache\n\n", rounds);
  std::printf("| %-32s | %10s | %5s | %-18s | %-6s |\n", "run", "result", "ratio", "target", "");
  std::printf("|%s|%s|%s|%s|%s|\n", std::string(34, '-').c_str(), std::string(12, '-').c_str(),
              std::string(7, '-').c_str(), std::string(20, '-').c_str(),
              std::string(8, '-').c_str());
  row("cat LIB > /dev/null", "%.3f s", base, "", "", "");
  row("maravox > /dev/null", "%.3f s", median(to_null), null_text, "<= 1.5x cat",
      verdict(null_ratio <= 1.5));
  row("maravox > regular file", "%.3f s", median(to_file), file_text, "<= 2.0x cat",
      verdict(file_ratio <= 2.0));
  row("peak resident memory, 1 KiB lib", "%.0f KiB", small_kib, "", "< 4 MiB; flat past",
      verdict(memory_met));
  row("peak resident memory, 16 MiB lib", "%.0f KiB", middle_kib, "", "the 256 KiB read", "");
  row("peak resident memory, 1 GiB lib", "%.0f KiB", large_kib, "", "buffer", "");
  return null_ratio <= 1.5 && file_ratio <= 2.0 && memory_met ? 0 : 1;
}
