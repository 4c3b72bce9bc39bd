// Throughput and memory benchmark: maravox against cat on libraries of DOS text, from the
// page cache and from the disk, and against the floor that memory sets (the library scanned
// where it already lies mapped); its time per GiB as the library grows, and its peak resident
// memory and the anonymous part of it. The page cache keeps a file in pages whose size follows
// what brought it in, and maravox's views pay only on large ones; so the 1 GiB library is
// timed in each state that a user's library may be in: just written in writes of 4 KiB, 64
// KiB or 1 MiB, read in by cat, read in by maravox, and not in the cache at all; and in each
// state the program's two ways, views and reads, are timed alone in the benchmark's own
// process, which shows how fast either could take the library there. Runs of maravox and cat
// take turns, and each figure is a median of ROUNDS runs. Prints whether each target is met,
// and exits with 1 when one is not.
//
// usage: maravox_bench PROGRAM DATA_DIR [ROUNDS]

#include "runtime/posix/platform.h"
#include "runtime/posix/views.h"
#include "runtime/text_scan.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t mib = std::uintmax_t{1} << 20;
constexpr double gib = double(std::uintmax_t{1} << 30);

// The targets, in times cat with output on /dev/null unless said.
constexpr double small_pages_limit = 1.12;   // written in writes of 4 or 64 KiB: a read's copy
constexpr double large_writes_limit = 0.95;  // written in writes of 1 MiB
constexpr double to_null_limit = 0.85;       // read in by cat or by maravox
constexpr double to_file_limit = 0.90;       // ... output on a regular file
constexpr double cold_limit = 0.95;          // library not in the page cache
constexpr double floor_limit = 1.15;         // times the library scanned where it lies mapped
constexpr double growth_limit = 0.10;        // the step from 16 MiB up, off the 1 GiB time per GiB
constexpr std::uintmax_t growth_from = 16 * mib;
constexpr long peak_limit_kib = 8192;
constexpr long anonymous_limit_kib = 2048;

[[noreturn]] void fail(const std::string &program) {
  std::fprintf(stderr, "%s failed\n", program.c_str());
  std::exit(2);
}

// Runs `argv` in `folder` with standard output on `out`, and returns how long it took. A
// regular file for the output is removed before the clock starts, so that no run pays for the
// last one's. The child is spawned rather than forked, so that the time holds little of the
// benchmark's own.
double run(const std::vector<std::string> &argv, const fs::path &folder, const fs::path &out) {
  if (out != "/dev/null") fs::remove(out);
  std::vector<char *> args;
  for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  const auto start = std::chrono::steady_clock::now();
  pid_t child = -1;
  const int failed = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  int status = 0;
  if (failed == 0) waitpid(child, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(argv[0]);
  return std::chrono::duration<double>(end - start).count();
}

struct Memory {
  long peak_kib = 0;       // peak resident memory, mapped views of the library included
  long anonymous_kib = 0;  // the anonymous part: what the program itself holds
};

// The `Name:   N kB` figure of /proc/PID/status.
long status_kib(pid_t pid, const std::string &name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, name.size() + 1, name + ":") == 0)
      return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
  return -1;
}

// Runs `program` in `folder` with standard output on /dev/null, and returns its peak resident
// memory and its anonymous memory as it exits (stopped there under ptrace): the program
// releases no anonymous memory, so that is its peak too. Both are read from its status, which
// counts from its exec on; the child's rusage would count the benchmark's own memory, which
// the child held until then.
Memory memory_of(const std::string &program, const fs::path &folder) {
  const pid_t child = fork();
  if (child == 0) {
    dup2(open("/dev/null", O_WRONLY), 1);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    if (chdir(folder.c_str()) == 0) execl(program.c_str(), program.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);  // stopped at its start
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
  Memory memory;
  while (ptrace(PTRACE_CONT, child, nullptr, nullptr) == 0 && waitpid(child, &status, 0) == child &&
         WIFSTOPPED(status)) {
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      memory.peak_kib = status_kib(child, "VmHWM");
      memory.anonymous_kib = status_kib(child, "RssAnon");
    }
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(program);
  return memory;
}

// A MiB of DOS text, CR LF lines of printable characters.
const std::string &text_block() {
  static std::string block;
  std::uint32_t seed = 12345;
  while (block.size() < mib) {
    const std::size_t length = 20 + seed % 60;
    for (std::size_t i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      block += static_cast<char>(' ' + (seed >> 16) % 95);
    }
    block += "\r\n";
  }
  return block;
}

// Writes `size` bytes of DOS text afresh, `chunk` bytes a write (a MiB at most), and waits
// until they are on the disk, so that no writeback runs under the timed runs.
void write_library(const fs::path &path, std::uintmax_t size, std::size_t chunk) {
  fs::create_directories(path.parent_path());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  static const std::string twice = text_block() + text_block();  // a write starts anywhere in one
  for (std::uintmax_t at = 0; at < size;) {
    const std::size_t part = static_cast<std::size_t>(std::min<std::uintmax_t>(size - at, chunk));
    if (fd < 0 || write(fd, twice.data() + at % text_block().size(), part) != ssize_t(part))
      fail("writing " + path.string());
    at += part;
  }
  if (fsync(fd) != 0 || close(fd) != 0) fail("writing " + path.string());
}

// Writes the library unless it is already there.
void make_library(const fs::path &path, std::uintmax_t size) {
  if (fs::exists(path) && fs::file_size(path) == size) return;
  std::printf("writing a %ju-byte library to %s\n", size, path.c_str());
  write_library(path, size, mib);
}

// Overwrites more memory than the processor's last-level cache holds, so that a run that
// follows finds none of the last run's library there. A 16 MiB library otherwise stays in a
// 32 MiB cache from one run to the next and is read faster per GiB than the larger ones, and
// a run right after cat's of the same library would find it there.
void clear_processor_caches() {
  const long last_level = sysconf(_SC_LEVEL3_CACHE_SIZE);
  static std::vector<char> sweep(
      std::max<std::size_t>(64 * mib, 2 * std::size_t(std::max(last_level, 0L))));
  static char stamp = 0;
  std::fill(sweep.begin(), sweep.end(), ++stamp);
}

// Drops the file's pages from the page cache, and returns the share of them still there.
double evict(const fs::path &path) {
  const int fd = open(path.c_str(), O_RDONLY);
  const std::size_t size = static_cast<std::size_t>(fs::file_size(path));
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((size + page - 1) / page);
  void *map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  const bool known = map != MAP_FAILED && mincore(map, size, resident.data()) == 0;
  if (map != MAP_FAILED) munmap(map, size);
  close(fd);
  if (!known) return 1;
  const auto kept =
      std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; });
  return double(kept) / double(resident.size());
}

// The readahead of the disk that holds `path`, in KiB, or -1 when the system does not say:
// how far ahead of cat the kernel reads, and so how busy cat keeps the disk in the cold runs.
long readahead_kib(const fs::path &path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return -1;
  const fs::path device = "/sys/dev/block/" + std::to_string(major(status.st_dev)) + ":" +
                          std::to_string(minor(status.st_dev));
  for (const fs::path &queue : {device / "queue", device / ".." / "queue"}) {
    std::ifstream setting(queue / "read_ahead_kb");
    long kib = -1;
    if (setting >> kib) return kib;
  }
  return -1;
}

volatile std::size_t scanned_characters;  // each timed scan's result, so that none is left out

// The floor: the library scanned in this process where it lies mapped, its pages all there
// (mapped with MAP_POPULATE and scanned once before any scan is timed): the cost of memory
// alone, with no process, no faults and no copies.
class Floor {
public:
  explicit Floor(const fs::path &library)
      : size_(static_cast<std::size_t>(fs::file_size(library))) {
    const int fd = open(library.c_str(), O_RDONLY);
    map_ = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    close(fd);
    if (map_ == MAP_FAILED) fail("the floor's mapping");
    scan();
  }
  ~Floor() { munmap(map_, size_); }
  Floor(const Floor &) = delete;
  Floor &operator=(const Floor &) = delete;

  // Scans the library once and returns how long it took.
  double scan() const {
    const auto start = std::chrono::steady_clock::now();
    scanned_characters =
        runtime::scan_text(static_cast<const std::uint8_t *>(map_), size_).characters;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

private:
  std::size_t size_;
  void *map_;
};

// The two ways the program takes a library, each alone and in this process: no process to
// start, no output and no choice to make. Where the page cache holds a library alike
// throughout, the better of the two is as fast as the program can be there. Views: the
// library mapped whole, on a 2 MiB boundary, and scanned 4 MiB at a time, each stretch's
// pages given back after it, as the program's views are; they add to the floor the kernel's
// work of mapping the page cache's pages in and out. Reads: 512 KiB reads into a buffer, as
// the program's, each scanned after it; they add the copy.
class Ways {
public:
  explicit Ways(const fs::path &library)
      : fd_(open(library.c_str(), O_RDONLY)),
        size_(static_cast<std::size_t>(fs::file_size(library))) {
    if (fd_ < 0) fail("opening " + library.string());
  }
  ~Ways() { close(fd_); }
  Ways(const Ways &) = delete;
  Ways &operator=(const Ways &) = delete;

  double views() const {
    constexpr std::size_t view = 4 * mib;
    const auto start = std::chrono::steady_clock::now();
    void *mapped = views::map_on_a_boundary(fd_, size_);
    if (mapped == MAP_FAILED) fail("the views' mapping");
    auto *map = static_cast<std::uint8_t *>(mapped);
    madvise(map, size_, MADV_HUGEPAGE);
    std::size_t counted = 0;
    for (std::size_t at = 0; at < size_; at += view) {
      const std::size_t length = std::min(view, size_ - at);
      counted += runtime::scan_text(map + at, length).characters;
      madvise(map + at, length, MADV_DONTNEED);
    }
    munmap(map, size_);
    check(counted);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  double reads() const {
    alignas(64) static std::uint8_t buffer[platform::read_block_size];
    const auto start = std::chrono::steady_clock::now();
    std::size_t counted = 0;
    off_t at = 0;
    for (ssize_t got; (got = pread(fd_, buffer, sizeof buffer, at)) > 0; at += got)
      counted += runtime::scan_text(buffer, static_cast<std::size_t>(got)).characters;
    if (static_cast<std::size_t>(at) != size_) fail("reading the library");
    check(counted);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

private:
  // Every scan of the library, either way, counts what the first did: none was cut short.
  void check(std::size_t counted) const {
    if (characters_ == 0) characters_ = counted;
    if (counted != characters_) fail("a scan of the library");
  }

  int fd_;
  std::size_t size_;
  mutable std::size_t characters_ = 0;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

const char *verdict(bool met) { return met ? "met" : "MISSED"; }

std::string format(const char *pattern, double value) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

void rule(std::initializer_list<int> widths) {
  for (int width : widths) std::printf("|%s", std::string(std::size_t(width) + 2, '-').c_str());
  std::printf("|\n");
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROGRAM DATA_DIR [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string program = fs::absolute(argv[1]).string();
  const fs::path data = fs::absolute(argv[2]);
  // 31 rounds: with 11, a tenth of a millisecond's jitter in the 1 and 16 MiB runs moved the
  // step between them by a tenth, and the growth target came and went from run to run.
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 31;
  const fs::path output = data / "output.txt";

  struct Size {
    const char *name;
    std::uintmax_t bytes;
    fs::path folder;
    std::vector<double> maravox, cat;
    Memory memory;  // the largest of three runs
  };
  std::vector<Size> sizes;
  for (const auto &[name, bytes] : {std::pair{"1 MiB", mib},
                                    {"16 MiB", 16 * mib},
                                    {"64 MiB", 64 * mib},
                                    {"256 MiB", 256 * mib},
                                    {"1 GiB", 1024 * mib}}) {
    sizes.push_back({name, bytes, data / (std::to_string(bytes / mib) + "MiB"), {}, {}, {}});
    make_library(sizes.back().folder / "patchlib.dat", bytes);
  }
  const Size &large = sizes.back();
  const fs::path library = large.folder / "patchlib.dat";
  const fs::path empty = data / "empty";  // what start-up alone costs
  make_library(empty / "patchlib.dat", 0);

  // From the page cache: cat and maravox in turns. Each library is first dropped from the
  // cache and read back by maravox, so that every size is cached alike, and as maravox's own
  // first run leaves it: in pages of 2 MiB, which its views map at one fault each. Read back
  // by cat, the first tens of MiB come in small pages, which maravox reads instead of viewing
  // them, and the steps between sizes would measure that; the states' table shows it.
  for (Size &size : sizes) {
    evict(size.folder / "patchlib.dat");
    run({program}, size.folder, "/dev/null");
    for (int round = 0; round < 3; ++round) {
      const Memory memory = memory_of(program, size.folder);
      size.memory.peak_kib = std::max(size.memory.peak_kib, memory.peak_kib);
      size.memory.anonymous_kib = std::max(size.memory.anonymous_kib, memory.anonymous_kib);
    }
  }
  // Runs on a library start with none of it in the processor's caches.
  const auto from_memory = [](const std::vector<std::string> &command, const fs::path &folder,
                              const fs::path &out) {
    clear_processor_caches();
    return run(command, folder, out);
  };

  // A state of the 1 GiB library, timed: cat and maravox in turns, and the two ways alone.
  struct State {
    State(std::string what, double to_null, double to_file_too)
        : name(std::move(what)), limit(to_null), file_limit(to_file_too) {}
    std::string name;
    double limit, file_limit;  // times cat; output on a regular file too when not 0
    std::vector<double> cat, maravox, to_file, views, reads;
    Memory memory;
  };
  std::vector<State> states;
  const auto time_ways = [](State &state, const Ways &ways) {
    clear_processor_caches();
    state.views.push_back(ways.views());
    clear_processor_caches();
    state.reads.push_back(ways.reads());
  };
  const auto time_state = [&](State state, const fs::path &folder) {
    const Ways ways(folder / "patchlib.dat");
    for (int round = 0; round < rounds; ++round) {
      state.cat.push_back(from_memory({"cat", "patchlib.dat"}, folder, "/dev/null"));
      state.maravox.push_back(from_memory({program}, folder, "/dev/null"));
      if (state.file_limit > 0) state.to_file.push_back(from_memory({program}, folder, output));
      time_ways(state, ways);
    }
    state.memory = memory_of(program, folder);
    states.push_back(std::move(state));
  };

  // Read in by maravox, the state the sizes are in: each run leaves it so.
  std::vector<double> start_cat, start_maravox, floor_times;
  {  // the floor's mapping holds the pages in the cache: it goes before the other states
    const Floor floor_scan(library);  // scanned in turns with the runs, under the same load
    const Ways ways(library);
    State state("read in by maravox", to_null_limit, to_file_limit);
    for (int round = 0; round < rounds; ++round) {
      start_cat.push_back(run({"cat", "patchlib.dat"}, empty, "/dev/null"));
      start_maravox.push_back(run({program}, empty, "/dev/null"));
      state.cat.push_back(from_memory({"cat", "patchlib.dat"}, large.folder, "/dev/null"));
      state.maravox.push_back(from_memory({program}, large.folder, "/dev/null"));
      clear_processor_caches();
      floor_times.push_back(floor_scan.scan());
      state.to_file.push_back(from_memory({program}, large.folder, output));
      time_ways(state, ways);
      for (Size &size : sizes) {
        size.cat.push_back(from_memory({"cat", "patchlib.dat"}, size.folder, "/dev/null"));
        size.maravox.push_back(from_memory({program}, size.folder, "/dev/null"));
      }
    }
    state.memory = large.memory;
    states.push_back(std::move(state));
  }
  const double floor = median(floor_times);
  const double to_null = median(states.back().maravox);

  // Just written, into a library of its own, made afresh for each: the page cache holds it in
  // pages of the writes' size. A small-buffer writer or an unpacker makes 4 KiB writes, cp
  // 64 KiB ones.
  const fs::path written = data / "written";
  for (const auto &[name, chunk, limit] :
       {std::tuple{"written in 4 KiB writes", std::size_t{4} << 10, small_pages_limit},
        {"written in 64 KiB writes", std::size_t{64} << 10, small_pages_limit},
        {"written in 1 MiB writes", std::size_t{1} << 20, large_writes_limit}}) {
    write_library(written / "patchlib.dat", large.bytes, chunk);
    time_state(State(name, limit, 0), written);
  }
  fs::remove_all(written);

  // Read in by cat after being dropped: in small pages at first, as its readahead grows.
  evict(library);
  run({"cat", "patchlib.dat"}, large.folder, "/dev/null");
  time_state(State("read in by cat", to_null_limit, to_file_limit), large.folder);
  fs::remove(output);
  std::rotate(states.begin(), states.begin() + 1, states.end());  // the table's order

  // From the disk: the library's pages dropped before every run of either.
  State cold("cold: dropped before every run", cold_limit, 0);
  double kept = 0;
  for (int round = 0; round < rounds; ++round) {
    kept = std::max(kept, evict(library));
    cold.cat.push_back(run({"cat", "patchlib.dat"}, large.folder, "/dev/null"));
    kept = std::max(kept, evict(library));
    cold.maravox.push_back(run({program}, large.folder, "/dev/null"));
  }
  evict(library);
  cold.memory = memory_of(program, large.folder);
  states.push_back(std::move(cold));
  const bool evicted = kept < 0.01;

  const double floor_ratio = to_null / floor;
  const bool floor_met = floor_ratio <= floor_limit;

  // Growth: time per GiB by library size, against the 1 GiB figure. The step column: time
  // per GiB between one size and the one below, where the start-up that both runs pay drops
  // out; that is what the target holds to the 1 GiB figure.
  const double large_per_gib = median(large.maravox) / (double(large.bytes) / gib);
  const double cat_large_per_gib = median(large.cat) / (double(large.bytes) / gib);
  bool growth_met = true, peak_met = true, anonymous_met = true;
  const auto memory_met = [&](const Memory &memory) {
    if (memory.peak_kib < 0 || memory.peak_kib >= peak_limit_kib) peak_met = false;
    if (memory.anonymous_kib < 0 || memory.anonymous_kib >= anonymous_limit_kib)
      anonymous_met = false;
  };
  std::printf("\n%d rounds, medians; cat and maravox in turns, output on /dev/null\n\n", rounds);
  std::printf("Read in by maravox, by size\n\n");
  std::printf("| %-7s | %13s | %8s | %8s | %8s | %9s | %8s | %11s | %11s |\n", "library",
              "maravox s/GiB", "vs 1 GiB", "step", "vs 1 GiB", "cat s/GiB", "vs 1 GiB",
              "peak memory", "anonymous");
  rule({7, 13, 8, 8, 8, 9, 8, 11, 11});
  const Size *below = nullptr;
  for (const Size &size : sizes) {
    const double per_gib = median(size.maravox) / (double(size.bytes) / gib);
    std::string step, step_off;
    if (below != nullptr) {
      const double step_per_gib = (median(size.maravox) - median(below->maravox)) /
                                  (double(size.bytes - below->bytes) / gib);
      const double off = step_per_gib / large_per_gib - 1;
      if (size.bytes >= growth_from && (off > growth_limit || off < -growth_limit))
        growth_met = false;
      step = format("%.4f", step_per_gib);
      step_off = format("%+.1f%%", off * 100);
    }
    memory_met(size.memory);
    const double cat_per_gib = median(size.cat) / (double(size.bytes) / gib);
    std::printf(
        "| %-7s | %13.4f | %+7.1f%% | %8s | %8s | %9.4f | %+7.1f%% | %7ld KiB | %7ld KiB |\n",
        size.name, per_gib, (per_gib / large_per_gib - 1) * 100, step.c_str(), step_off.c_str(),
        cat_per_gib, (cat_per_gib / cat_large_per_gib - 1) * 100, size.memory.peak_kib,
        size.memory.anonymous_kib);
    below = &size;
  }

  std::printf("\nstart-up, on an empty library: maravox %.2f ms, cat %.2f ms\n",
              median(start_maravox) * 1e3, median(start_cat) * 1e3);

  std::printf("\n1 GiB library, by how it came into the page cache\n\n");
  bool states_met = true;
  const auto state_row = [&](const std::string &what, double cat_time, double time, double limit,
                             const Memory *memory) {
    const double ratio = time / cat_time;
    const bool met = ratio <= limit && (what.rfind("cold", 0) != 0 || evicted);
    states_met = states_met && met;
    std::printf("| %-44s | %7.3f s | %7.3f s | %5.2fx | <= %.2fx | %-6s |", what.c_str(), cat_time,
                time, ratio, limit, verdict(met));
    if (memory != nullptr) {
      memory_met(*memory);
      std::printf(" %7ld KiB | %7ld KiB |", memory->peak_kib, memory->anonymous_kib);
    } else {
      std::printf(" %11s | %11s |", "", "");
    }
    std::printf("\n");
  };
  std::printf("| %-44s | %9s | %9s | %6s | %8s | %-6s | %11s | %11s |\n", "state", "cat", "maravox",
              "ratio", "target", "", "peak memory", "anonymous");
  rule({44, 9, 9, 6, 8, 6, 11, 11});
  for (const State &state : states) {
    state_row(state.name, median(state.cat), median(state.maravox), state.limit, &state.memory);
    if (state.file_limit > 0)
      state_row(state.name + ", output on a regular file", median(state.cat), median(state.to_file),
                state.file_limit, nullptr);
  }

  // Which way alone meets the state's target: where neither does, no run of the program, which
  // adds its start-up and output to them, can meet it in a library held alike throughout.
  std::printf("\n1 GiB library, each way alone, in the benchmark's process: no start-up, no "
              "output, no choice\n\n");
  std::printf("| %-44s | %9s | %6s | %9s | %6s | %8s | %-11s |\n", "state", "views", "vs cat",
              "reads", "vs cat", "target", "met alone");
  rule({44, 9, 6, 9, 6, 8, 11});
  for (const State &state : states) {
    if (state.views.empty()) continue;
    const double cat_time = median(state.cat);
    const double views = median(state.views) / cat_time, reads = median(state.reads) / cat_time;
    const char *met = views <= state.limit && reads <= state.limit ? "by both"
                      : views <= state.limit                       ? "by views"
                      : reads <= state.limit                       ? "by reads"
                                                                   : "by neither";
    std::printf("| %-44s | %7.3f s | %5.2fx | %7.3f s | %5.2fx | <= %.2fx | %-11s |\n",
                state.name.c_str(), median(state.views), views, median(state.reads), reads,
                state.limit, met);
  }

  std::printf("\n1 GiB library, read in by maravox\n\n");
  const auto row = [](const std::string &what, const std::string &result, const std::string &ratio,
                      const std::string &target, const char *met) {
    std::printf("| %-36s | %8s | %5s | %-14s | %-6s |\n", what.c_str(), result.c_str(),
                ratio.c_str(), target.c_str(), met);
  };
  row("run", "time", "ratio", "target", "");
  rule({36, 8, 5, 14, 6});
  row("floor: scanned where it lies mapped", format("%.3f s", floor), "", "", "");
  row("maravox > /dev/null, over the floor", "", format("%.2fx", floor_ratio),
      format("<= %.2fx floor", floor_limit), verdict(floor_met));
  row("step per GiB, 16 MiB and up", "", "", "1 GiB +-10%", verdict(growth_met));
  row("peak memory, every size and state", "", "", "< 8 MiB", verdict(peak_met));
  row("anonymous, every size and state", "", "", "< 2 MiB", verdict(anonymous_met));
  if (!evicted)
    std::printf("\nthe page cache kept %.0f%% of the library: no cold run\n", kept * 100);
  if (const long kib = readahead_kib(library); kib >= 0)
    std::printf("\nreadahead of the library's disk: %ld KiB (cat asks for twice that)\n", kib);
  return states_met && floor_met && growth_met && peak_met && anonymous_met ? 0 : 1;
}
