// The benchmark's runs, in the order they are taken: each state is made just before it is
// timed, and the runs that are compared take turns, so that they share the machine's load.

#include "measurements.h"

#include "bench.h"
#include "in_process.h"
#include "libraries.h"
#include "page_map.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <random>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

// What every timed run of a state needs.
struct Timing {
  std::string program;
  fs::path output;  // maravox's output when on a regular file
  int rounds;
};

const fs::path null = "/dev/null";

fs::path library_in(const fs::path &folder) { return folder / "patchlib.dat"; }

// Runs on a library start with none of it in the processor's caches.
double from_memory(const std::vector<std::string> &command, const fs::path &folder,
                   const fs::path &out) {
  clear_processor_caches();
  return run(command, folder, out);
}

double cat(const fs::path &folder) { return from_memory({"cat", "patchlib.dat"}, folder, null); }

// Makes a state of the library, and makes it again, a while later, where the page cache does
// not hold the library in the pages wanted, up to tries_to_make times in all: what it found is
// what the state is timed in. The pause between tries grows, as a machine short of large blocks
// of free memory stays so for a while.
Found make_state(const fs::path &library, Wanted wanted, const std::function<void()> &make) {
  Found found;
  found.wanted = wanted;
  do {
    if (found.tries > 0) usleep(useconds_t(100000) << (found.tries - 1));
    make();
    ++found.tries;
    found.before = page_map(library);
  } while (!as_wanted(wanted, found.before) && found.tries < tries_to_make);
  return found;
}

// Made by maravox's own first run after the library was dropped: in pages of 2 MiB.
Found read_in_by_maravox(const std::string &program, const fs::path &folder) {
  return make_state(library_in(folder), Wanted::large, [&] {
    evict(library_in(folder));
    run({program}, folder, null);
  });
}

// The runs of a round, each taken once.
using Round = std::vector<std::function<void()>>;

// Takes `rounds` rounds of `runs`, in an order shuffled anew each round, the same on every
// run of the benchmark: what a run follows changes its time (maravox right after cat took
// 0.5 ms more than right after itself, 2% of a GiB), and no run is to follow the same one in
// every round.
void in_turns(int rounds, Round runs) {
  std::mt19937 order(45);
  for (int round = 0; round < rounds; ++round) {
    std::shuffle(runs.begin(), runs.end(), order);
    for (const std::function<void()> &each : runs) each();
  }
}

// The two ways alone, each a run of the round.
void add_ways(Round &round, State &state, const Ways &ways) {
  round.push_back([&] {
    clear_processor_caches();
    state.views.push_back(ways.views());
  });
  round.push_back([&] {
    clear_processor_caches();
    state.reads.push_back(ways.reads());
  });
}

// The libraries of each size, written unless they are there.
std::vector<Size> make_sizes(const fs::path &data) {
  std::vector<Size> sizes;
  for (const auto &[name, bytes] : planned_sizes) {
    sizes.push_back({name, bytes, data / (std::to_string(bytes / mib) + "MiB"), {}, {}, {}, {}});
    make_library(library_in(sizes.back().folder), bytes);
  }
  return sizes;
}

// Drops each size from the page cache and reads it back by maravox (again where it did not
// come in in large pages), so that every size is cached alike, and as maravox's own first run
// leaves it: in pages of 2 MiB, which its views map at one fault each. Read back by cat, the first
// tens of MiB come in small pages, which maravox reads instead of viewing them, and the steps
// between sizes would measure that; the states' table shows it. Then takes each size's memory, the
// largest of three runs, or none where a run's was not measured.
void leave_read_in_by_maravox(const std::string &program, std::vector<Size> &sizes) {
  const auto largest = [](long kib, long more) {
    return kib < 0 || more < 0 ? -1 : std::max(kib, more);
  };
  for (Size &size : sizes) {
    size.found = read_in_by_maravox(program, size.folder);
    size.memory = memory_of(program, size.folder);
    for (int round = 1; round < 3; ++round) {
      const Memory memory = memory_of(program, size.folder);
      size.memory.peak_kib = largest(size.memory.peak_kib, memory.peak_kib);
      size.memory.anonymous_kib = largest(size.memory.anonymous_kib, memory.anonymous_kib);
    }
  }
}

// Read in by maravox, the state the sizes are in: each run leaves it so. In turns with its
// runs, under the same load: start-up on an empty library, the floor, and every size. The
// floor's mapping holds the pages in the cache: this state goes before the others.
State time_read_in_by_maravox(const Timing &timing, const fs::path &empty, Measurements &measured) {
  const Size &large = measured.sizes.back();
  const Floor floor(library_in(large.folder));
  const Ways ways(library_in(large.folder));
  State state("read in by maravox", &targets::to_null, &targets::to_file);
  Round round{
      [&] {
        measured.start_cat.push_back(run({"cat", "patchlib.dat"}, empty, null));
      },
      [&] { measured.start_maravox.push_back(run({timing.program}, empty, null)); },
      [&] { state.cat.push_back(cat(large.folder)); },
      [&] { state.maravox.push_back(from_memory({timing.program}, large.folder, null)); },
      [&] {
        clear_processor_caches();
        state.floor.push_back(floor.scan());
      },
      [&] { state.to_file.push_back(from_memory({timing.program}, large.folder, timing.output)); },
  };
  add_ways(round, state, ways);
  for (Size &size : measured.sizes) {
    round.push_back([&] { size.cat.push_back(cat(size.folder)); });
    round.push_back(
        [&] { size.maravox.push_back(from_memory({timing.program}, size.folder, null)); });
  }
  in_turns(timing.rounds, round);
  for (Size &size : measured.sizes) size.found.after = page_map(library_in(size.folder));
  state.memory = large.memory;
  state.found = large.found;
  return state;
}

// A state the library in `folder` has just been put in, as `found`, timed.
State time_state(const Timing &timing, State state, const fs::path &folder, const Found &found) {
  state.found = found;
  const Ways ways(library_in(folder));
  Round round{
      [&] { state.cat.push_back(cat(folder)); },
      [&] { state.maravox.push_back(from_memory({timing.program}, folder, null)); },
  };
  if (state.file_target != nullptr)
    round.push_back(
        [&] { state.to_file.push_back(from_memory({timing.program}, folder, timing.output)); });
  add_ways(round, state, ways);
  in_turns(timing.rounds, round);
  state.memory = memory_of(timing.program, folder);
  state.found.after = page_map(library_in(folder));
  return state;
}

// Each of the written states, just written.
void time_written(const Timing &timing, const fs::path &folder, std::uintmax_t bytes,
                  std::vector<State> &states) {
  for (const PlannedWrite &planned : planned_writes) {
    const Found found = make_state(library_in(folder), planned.wanted, [&] {
      write_library(library_in(folder), bytes, planned.chunk);
    });
    states.push_back(
        time_state(timing, State(planned.name, planned.target, nullptr), folder, found));
  }
  fs::remove_all(folder);
}

// Read in by cat after being dropped: in small pages at first, as its readahead grows, in
// whatever pages follow from it.
State time_read_in_by_cat(const Timing &timing, const fs::path &folder) {
  const Found found = make_state(library_in(folder), Wanted::any, [&] {
    evict(library_in(folder));
    run({"cat", "patchlib.dat"}, folder, null);
  });
  State state = time_state(timing, State("read in by cat", &targets::to_null, &targets::to_file),
                           folder, found);
  fs::remove(timing.output);
  return state;
}

// From the disk: the library's pages dropped before every run of either.
State time_cold(const Timing &timing, const fs::path &folder) {
  const fs::path library = library_in(folder);
  State state("cold: dropped before every run", &targets::cold, nullptr);
  for (int round = 0; round < timing.rounds; ++round) {
    state.kept = std::max(state.kept, evict(library));
    state.cat.push_back(run({"cat", "patchlib.dat"}, folder, null));
    state.kept = std::max(state.kept, evict(library));
    state.maravox.push_back(run({timing.program}, folder, null));
  }
  evict(library);
  state.memory = memory_of(timing.program, folder);
  return state;
}

}  // namespace

Measurements measure(const std::string &program, const fs::path &data, int rounds) {
  const Timing timing{program, data / "output.txt", rounds};
  Measurements measured{rounds, make_sizes(data), {}, {}, {}, -1};
  const fs::path empty = data / "empty";  // what start-up alone costs
  make_library(library_in(empty), 0);
  leave_read_in_by_maravox(program, measured.sizes);
  const fs::path large = measured.sizes.back().folder;
  State by_maravox = time_read_in_by_maravox(timing, empty, measured);
  time_written(timing, data / "written", measured.sizes.back().bytes, measured.states);
  measured.states.push_back(time_read_in_by_cat(timing, large));
  measured.states.push_back(std::move(by_maravox));  // timed first, shown after cat's
  measured.states.push_back(time_cold(timing, large));
  measured.readahead_kib = readahead_kib(library_in(large));
  return measured;
}
