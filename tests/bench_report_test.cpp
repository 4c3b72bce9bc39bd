// The benchmark's report on fixed measurements: every figure, verdict and the exit status,
// against values worked out by hand from the measurements below; and the words it prints for
// the pages the page cache was found holding a library in.

#include "found.h"
#include "measurements.h"
#include "report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Five runs whose median is `median`, out of order: the middle one of them is not it.
std::vector<double> runs(double median) {
  // The factors sort to 0.97, 0.99, 1, 1.02 and 1.05, so two runs lie on either side of the
  // median. The third run in order is 1.05 times it: code that took the middle run without
  // sorting, or the mean (1.006 times the median), would give other figures.
  return {median * 1.02, median * 0.99, median * 1.05, median, median * 0.97};
}

// A page map: `small` stretches of 2 MiB in small pages, then `large` ones in large pages.
std::string map_of(std::size_t small, std::size_t large) {
  // One letter stands for 2 MiB, so a map's length has to fit the library it describes: 8 letters
  // for 16 MiB, 512 for 1 GiB. The small stretches come first, but the shares in the report depend
  // on how many there are.
  return std::string(small, 's') + std::string(large, 'L');
}

// The report words a Found from all four values. Equal maps before and after are told once,
// different ones as "large, then mixed (<1% small)". One try goes unmentioned, two that ended as
// wanted read "made 2 times", and a map still not as wanted after three reads "not large in 3
// tries".
Found found(Wanted wanted, const std::string &before, const std::string &after, int tries) {
  Found found;
  found.wanted = wanted;
  found.before = before;
  found.after = after;
  found.tries = tries;
  return found;
}

// Sets what the states have in common. The runs to a regular file, the floor and the two ways
// alone are left for the caller to add, since just some states have them. A null target means that
// no ratio is held against cat, and its target and verdict columns stay blank.
State state(const char *name, const Target *target, const Target *file_target, double cat,
            double maravox, Memory memory, const Found &found_in) {
  State state(name, target, file_target);
  state.cat = runs(cat);
  state.maravox = runs(maravox);
  state.memory = memory;
  state.found = found_in;
  return state;
}

// A state given no ways, as the cold one, gets no row in the table of each way alone.
void ways(State &state, double views, double reads) {
  state.views = runs(views);
  state.reads = runs(reads);
}

// Every target met. The maravox medians of 16 MiB and up grow by 0.04 s a GiB; the 1 GiB
// library's 0.0425 s a GiB puts each of those steps 5.9% under it; the step to 16 MiB is 80.7%
// over it, which is not held to the target. In each state maravox is 1.8-2.7% over the better
// of its ways alone, and 1.09x the floor.
Measurements measured() {
  // Typed as the sizes' byte counts are, so that the products below are worked out in that width.
  const std::uintmax_t mib = std::uintmax_t{1} << 20;
  // Shared by the 1 GiB size and the state read in by maravox, which both print it. One small
  // stretch of 512 is 0.2%, which must show as "<1% small" and not as 0%.
  const Found by_maravox = found(Wanted::large, map_of(0, 512), map_of(1, 511), 1);
  // The values go by position: rounds, sizes, states, start-up of maravox, start-up of cat, and
  // readahead in KiB. The two start-up lists have the same type, so swapping them would compile
  // and show only in the report.
  Measurements measured{5, {}, {}, runs(0.00081), runs(0.00129), 8192};
  // In each row maravox's runs come before cat's. A step is the growth in time over the growth in
  // size: from 16 to 64 MiB, (0.005 - 0.003125) s over 48/1024 GiB is 0.0400 s a GiB. The rows
  // must stay in ascending size, as each step starts from the row before.
  measured.sizes = {{"1 MiB",
                     mib,
                     "",
                     runs(0.0020),
                     runs(0.0016),
                     {2188, 108},
                     found(Wanted::large, "L", "L", 1)},
                    {"16 MiB",
                     16 * mib,
                     "",
                     runs(0.003125),
                     runs(0.0030),
                     {5456, 144},
                     found(Wanted::large, map_of(0, 8), map_of(0, 8), 1)},
                    {"64 MiB",
                     64 * mib,
                     "",
                     runs(0.005),
                     runs(0.0045),
                     {5432, 144},
                     found(Wanted::large, map_of(0, 32), map_of(0, 32), 2)},
                    {"256 MiB",
                     256 * mib,
                     "",
                     runs(0.0125),
                     runs(0.0140),
                     {5352, 144},
                     found(Wanted::large, map_of(32, 96), map_of(32, 96), 3)},
                    {"1 GiB", 1024 * mib, "", runs(0.0425), runs(0.0500), {5432, 144}, by_maravox}};

  // All 512 stretches in small pages, used both before and after the runs, so the report says
  // "small" once.
  const std::string small = map_of(512, 0);
  // 0.106 over 0.100 is 1.06x, under the 1.12x target.
  measured.states.push_back(state("written in 4 KiB writes", &targets::small_pages, nullptr, 0.100,
                                  0.106, {5332, 648}, found(Wanted::small, small, small, 1)));
  // Must directly follow its push_back, as back() is the state added last. Reads are the better
  // way here: 0.106 over 0.104 is +1.9%, within the 3% allowed.
  ways(measured.states.back(), 0.170, 0.104);
  // 0.0654 over 0.060 is 1.09x. The time itself prints as 0.065 s, so the ratio has to come from
  // the unrounded medians.
  measured.states.push_back(state("written in 64 KiB writes", &targets::small_pages, nullptr, 0.060,
                                  0.0654, {5380, 648}, found(Wanted::small, small, small, 1)));
  ways(measured.states.back(), 0.108, 0.064);
  // No target against cat, and at 1.02x cat, within 3% of its views.
  measured.states.push_back(state("written in 1 MiB writes", nullptr, nullptr, 0.055, 0.056,
                                  {5968, 652},
                                  found(Wanted::large, map_of(51, 461), map_of(100, 412), 1)));
  ways(measured.states.back(), 0.055, 0.0572);
  // Has two targets, one for output on /dev/null and one for a regular file. 20 small stretches of
  // 512 are 3.9%, printed as 4%.
  measured.states.push_back(state("read in by cat", &targets::to_null, &targets::to_file, 0.050,
                                  0.040, {5884, 652},
                                  found(Wanted::any, map_of(20, 492), map_of(20, 492), 1)));
  // Adds a second row for the state, held against the same cat median: 0.044 over 0.050 is 0.88x,
  // under 0.90x. That row leaves memory and pages blank.
  measured.states.back().to_file = runs(0.044);
  // Views are the better way in this state: 0.040 over 0.039 is +2.6%.
  ways(measured.states.back(), 0.039, 0.052);
  measured.states.push_back(state("read in by maravox", &targets::to_null, &targets::to_file, 0.048,
                                  0.038, {5432, 144}, by_maravox));
  // 0.0416 over 0.048 is 0.867, which prints as 0.87x beside a time rounded to 0.042 s.
  measured.states.back().to_file = runs(0.0416);
  // The last table takes its floor from this state: 0.038 over 0.035 is 1.09x, under the 1.10x
  // allowed.
  measured.states.back().floor = runs(0.035);
  ways(measured.states.back(), 0.037, 0.049);
  // Has no ways alone and an empty Found: its last column tells how much of the library stayed
  // cached instead, here 0%. 0.160 over 0.180 is 0.89x, under 0.95x.
  measured.states.push_back(state("cold: dropped before every run", &targets::cold, nullptr, 0.180,
                                  0.160, {5340, 140}, Found{}));
  return measured;
}

// What one run of the report gives: its whole text, and the status that tells whether a target was
// missed.
struct Reported {
  std::string text;
  int status;
};

// Catches the report in memory through a POSIX memory stream, so that the tests see the very bytes
// it would print.
Reported reported(const Measurements &measured) {
  char *text = nullptr;
  std::size_t size = 0;
  std::FILE *out = open_memstream(&text, &size);
  const int status = report(measured, out);
  // The stream sets `text` and `size` for good only when it is flushed or closed, so this must
  // come before they are read.
  std::fclose(out);
  // Copies the text, since the stream's buffer is the caller's to free and is gone after the next
  // line.
  Reported reported{std::string(text, size), status};
  std::free(text);
  return reported;
}

// Compared byte for byte, column widths and blank lines included. The line break right after the
// opening parenthesis belongs to the text: the report starts with an empty line. A change to a
// measurement above may move figures in several tables here, and a longer name or wording can
// widen a whole column.
const char *const all_met = R"(
5 rounds, medians; cat and maravox in turns, output on /dev/null

Read in by maravox, by size

| library | maravox s/GiB | vs 1 GiB |     step | vs 1 GiB | cat s/GiB | vs 1 GiB | peak memory |   anonymous | pages found                             |
|---------|---------------|----------|----------|----------|-----------|----------|-------------|-------------|-----------------------------------------|
| 1 MiB   |        2.0480 | +4718.8% |          |          |    1.6384 | +3176.8% |    2188 KiB |     108 KiB | large                                   |
| 16 MiB  |        0.2000 |  +370.6% |   0.0768 |   +80.7% |    0.1920 |  +284.0% |    5456 KiB |     144 KiB | large                                   |
| 64 MiB  |        0.0800 |   +88.2% |   0.0400 |    -5.9% |    0.0720 |   +44.0% |    5432 KiB |     144 KiB | large, made 2 times                     |
| 256 MiB |        0.0500 |   +17.6% |   0.0400 |    -5.9% |    0.0560 |   +12.0% |    5352 KiB |     144 KiB | mixed (25% small), not large in 3 tries |
| 1 GiB   |        0.0425 |    +0.0% |   0.0400 |    -5.9% |    0.0500 |    +0.0% |    5432 KiB |     144 KiB | large, then mixed (<1% small)           |

start-up, on an empty library: maravox 0.81 ms, cat 1.29 ms

1 GiB library, by how it came into the page cache

| state                                        |       cat |   maravox |  ratio |   target |        | peak memory |   anonymous | pages found                               |
|----------------------------------------------|-----------|-----------|--------|----------|--------|-------------|-------------|-------------------------------------------|
| written in 4 KiB writes                      |   0.100 s |   0.106 s |  1.06x | <= 1.12x | met    |    5332 KiB |     648 KiB | small                                     |
| written in 64 KiB writes                     |   0.060 s |   0.065 s |  1.09x | <= 1.12x | met    |    5380 KiB |     648 KiB | small                                     |
| written in 1 MiB writes                      |   0.055 s |   0.056 s |  1.02x |          |        |    5968 KiB |     652 KiB | mixed (10% small), then mixed (20% small) |
| read in by cat                               |   0.050 s |   0.040 s |  0.80x | <= 0.85x | met    |    5884 KiB |     652 KiB | mixed (4% small)                          |
| read in by cat, output on a regular file     |   0.050 s |   0.044 s |  0.88x | <= 0.90x | met    |             |             |                                           |
| read in by maravox                           |   0.048 s |   0.038 s |  0.79x | <= 0.85x | met    |    5432 KiB |     144 KiB | large, then mixed (<1% small)             |
| read in by maravox, output on a regular file |   0.048 s |   0.042 s |  0.87x | <= 0.90x | met    |             |             |                                           |
| cold: dropped before every run               |   0.180 s |   0.160 s |  0.89x | <= 0.95x | met    |    5340 KiB |     140 KiB | dropped, at most 0% kept                  |

1 GiB library, each way alone, in the benchmark's process: no start-up, no output, no choice; maravox over the better of them

| state                                        |     views | vs cat |     reads | vs cat | cat target | met alone   | over better | target |        | pages found                               |
|----------------------------------------------|-----------|--------|-----------|--------|------------|-------------|-------------|--------|--------|-------------------------------------------|
| written in 4 KiB writes                      |   0.170 s |  1.70x |   0.104 s |  1.04x |   <= 1.12x | by reads    |       +1.9% |  <= 3% | met    | small                                     |
| written in 64 KiB writes                     |   0.108 s |  1.80x |   0.064 s |  1.07x |   <= 1.12x | by reads    |       +2.2% |  <= 3% | met    | small                                     |
| written in 1 MiB writes                      |   0.055 s |  1.00x |   0.057 s |  1.04x |            |             |       +1.8% |  <= 3% | met    | mixed (10% small), then mixed (20% small) |
| read in by cat                               |   0.039 s |  0.78x |   0.052 s |  1.04x |   <= 0.85x | by views    |       +2.6% |  <= 3% | met    | mixed (4% small)                          |
| read in by maravox                           |   0.037 s |  0.77x |   0.049 s |  1.02x |   <= 0.85x | by views    |       +2.7% |  <= 3% | met    | large, then mixed (<1% small)             |

1 GiB library, read in by maravox

| run                                  |     time | ratio | target         |        |
|--------------------------------------|----------|-------|----------------|--------|
| floor: scanned where it lies mapped  |  0.035 s |       |                |        |
| maravox > /dev/null, over the floor  |          | 1.09x | <= 1.10x floor | met    |
| step per GiB, 64 MiB and up          |          |       | 1 GiB +-10%    | met    |
| peak memory, every size and state    |          |       | < 8 MiB        | met    |
| anonymous, every size and state      |          |       | < 2 MiB        | met    |

readahead of the library's disk: 8192 KiB (cat asks for twice that)
)";

// Also the ground for the tests below: as the unchanged measurements give status 0, a status of 1
// there comes from the one change made.
TEST(BenchReport, EveryFigureAndVerdictWhereEveryTargetIsMet) {
  const Reported all = reported(measured());
  EXPECT_EQ(all.text, all_met);
  EXPECT_EQ(all.status, 0);
}

// Returns the state itself and not a copy, so that a case can change it in place. The reference
// holds until `states` grows. A name that matches no state throws, which fails the test instead of
// letting a mistyped case change nothing.
State &named(Measurements &measured, const std::string &name) {
  // By reference: with a copy, the returned reference would outlive what it refers to.
  for (State &state : measured.states)
    if (state.name == name) return state;
  throw std::runtime_error("no state " + name);
}

// The same for a size, by its name in the first table.
Size &sized(Measurements &measured, const std::string &name) {
  for (Size &size : measured.sizes)
    if (size.name == name) return size;
  throw std::runtime_error("no size " + name);
}

// Each a single figure off its target: the report says so where it shows it, and the run fails.
struct Missed {
  // Names the case when an expectation fails, as all cases run in one test.
  const char *what;
  // Applied to fresh measurements in which every target is met.
  std::function<void(Measurements &)> change;
  std::vector<std::string> lines;  // each a line of the report, whole
};

// One verdict over all sizes and states, so a single bad figure spoils it. The limit is strict:
// 8192 KiB is 8 MiB and misses. A figure of -1, not measured, misses too, although it is below the
// limit as a number.
const char *const peak_missed =
    "| peak memory, every size and state    |          |       | < 8 MiB        | MISSED |";
// The same rule at 2 MiB: 2048 KiB misses, and so does -1.
const char *const anonymous_missed =
    "| anonymous, every size and state      |          |       | < 2 MiB        | MISSED |";
// The band is 10% either way of the 1 GiB library's 0.0425 s a GiB, so 0.03825 to 0.04675. Both
// cases change the 16 MiB time, where the step to 64 MiB starts: 0.00276875 s makes that step
// 0.0476, 12% over, and 0.003246875 s makes it 0.0374, 12% under. The step to 16 MiB changes as
// well, but is not judged.
const char *const growth_missed =
    "| step per GiB, 64 MiB and up          |          |       | 1 GiB +-10%    | MISSED |";

const std::vector<Missed> missed = {
    {"a state over its target, within 3% of its better way alone",
     [](Measurements &m) {
       // 0.0678 over 0.060 is 1.13x, past 1.12x. The reads move from 0.064 to 0.066 with it, as
       // 0.0678 would otherwise be 5.9% over them and miss a second target; now it is 2.7% over.
       State &state = named(m, "written in 64 KiB writes");
       state.maravox = runs(0.0678);
       ways(state, 0.108, 0.066);
     },
     {"| written in 64 KiB writes                     |   0.060 s |   0.068 s |  1.13x | <= 1.12x "
      "| MISSED |    5380 KiB |     648 KiB | small                                     |"}},
    {"output on a regular file over its target",
     [](Measurements &m) { named(m, "read in by cat").to_file = runs(0.0456); },
     {"| read in by cat, output on a regular file     |   0.050 s |   0.046 s |  0.91x | <= 0.90x "
      "| MISSED |             |             |                                           |"}},
    {"the cold runs not all cold",
     [](Measurements &m) { named(m, "cold: dropped before every run").kept = 0.05; },
     {"| cold: dropped before every run               |   0.180 s |   0.160 s |  0.89x | <= 0.95x "
      "| MISSED |    5340 KiB |     140 KiB | dropped, at most 5% kept                  |",
      "the page cache kept 5% of the library: no cold run"}},
    {"over the floor",
     [](Measurements &m) { named(m, "read in by maravox").floor = runs(0.0342); },
     {"| floor: scanned where it lies mapped  |  0.034 s |       |                |        |",
      "| maravox > /dev/null, over the floor  |          | 1.11x | <= 1.10x floor | MISSED |"}},
    {"3.1% over reads, the better way alone",
     [](Measurements &m) { named(m, "written in 4 KiB writes").maravox = runs(0.10725); },
     {"| written in 4 KiB writes                      |   0.170 s |  1.70x |   0.104 s |  1.04x "
      "|   <= 1.12x | by reads    |       +3.1% |  <= 3% | MISSED | small                       "
      "              |"}},
    {"3.3% over views, the better way alone, where there is no target against cat",
     [](Measurements &m) { named(m, "written in 1 MiB writes").maravox = runs(0.0568); },
     {"| written in 1 MiB writes                      |   0.055 s |  1.00x |   0.057 s |  1.04x "
      "|            |             |       +3.3% |  <= 3% | MISSED | mixed (10% small), then mixed "
      "(20% small) |"}},
    {"the step to 64 MiB 12% over the 1 GiB figure",
     [](Measurements &m) { sized(m, "16 MiB").maravox = runs(0.00276875); },
     {"| 64 MiB  |        0.0800 |   +88.2% |   0.0476 |   +12.0% |    0.0720 |   +44.0% |    5432 "
      "KiB |     144 KiB | large, made 2 times                     |",
      growth_missed}},
    {"the step to 64 MiB 12% under the 1 GiB figure",
     [](Measurements &m) { sized(m, "16 MiB").maravox = runs(0.003246875); },
     {"| 64 MiB  |        0.0800 |   +88.2% |   0.0374 |   -12.0% |    0.0720 |   +44.0% |    5432 "
      "KiB |     144 KiB | large, made 2 times                     |",
      growth_missed}},
    {"a state's peak not measured",
     [](Measurements &m) { named(m, "written in 4 KiB writes").memory.peak_kib = -1; },
     {peak_missed}},
    {"a size's peak at 8 MiB",
     [](Measurements &m) { sized(m, "16 MiB").memory.peak_kib = 8192; },
     {peak_missed}},
    {"a size's anonymous memory not measured",
     [](Measurements &m) { sized(m, "1 MiB").memory.anonymous_kib = -1; },
     {anonymous_missed}},
    {"a state's anonymous memory at 2 MiB",
     [](Measurements &m) { named(m, "written in 1 MiB writes").memory.anonymous_kib = 2048; },
     {anonymous_missed}},
};

TEST(BenchReport, AFigureOffItsTargetIsMissedAndFailsTheRun) {
  for (const Missed &one : missed) {
    // Built anew for each case, so that no change carries over into the next.
    Measurements measurements = measured();
    one.change(measurements);
    const Reported off = reported(measurements);
    // The line breaks on both sides make the match a whole line, so text added before or after the
    // expected row fails too. They rely on the report's beginning and ending with a line break.
    for (const std::string &line : one.lines)
      EXPECT_NE(off.text.find("\n" + line + "\n"), std::string::npos) << one.what << ": no line\n"
                                                                      << line << "\nin\n"
                                                                      << off.text;
    EXPECT_EQ(off.status, 1) << one.what;
  }
}

// Which way alone meets a state's target against cat shows whether it is in reach; that fails
// no run.
TEST(BenchReport, WhichWayAloneMeetsATargetFailsNoRun) {
  Measurements measurements = measured();
  // Views at 0.043 are 0.86x cat and reads at 0.052 are 1.04x, both over 0.85x: "by neither".
  // maravox, at 0.040, is then 7.0% under the better way, which meets the 3% limit, as that limit
  // holds upwards only.
  ways(named(measurements, "read in by cat"), 0.043, 0.052);
  // Views at 0.112 are 1.12x cat, right at the target, which counts as met: "by both". Reads at
  // 0.104 remain the better way, so maravox stays at +1.9%.
  ways(named(measurements, "written in 4 KiB writes"), 0.112, 0.104);
  const Reported off = reported(measurements);
  // Two rows as they stand in the table of ways, looked for anywhere in the text.
  for (const char *line :
       {"| read in by cat                               |   0.043 s |  0.86x |   0.052 s |  1.04x "
        "|   <= 0.85x | by neither  |       -7.0% |  <= 3% | met    | mixed (4% small)            "
        "              |",
        "| written in 4 KiB writes                      |   0.112 s |  1.12x |   0.104 s |  1.04x "
        "|   <= 1.12x | by both     |       +1.9% |  <= 3% | met    | small                       "
        "              |"})
    EXPECT_NE(off.text.find(line), std::string::npos) << line << "\nin\n" << off.text;
  EXPECT_EQ(off.status, 0);
}

// The sizes doc/performance.md describes, from which the steps are taken.
TEST(BenchPlan, TheSizesTimed) {
  std::vector<std::pair<std::string, std::uintmax_t>> sizes;
  // Keeps the plan's order, which the comparison checks too.
  for (const Planned &size : planned_sizes) sizes.emplace_back(size.name, size.bytes);
  EXPECT_EQ(sizes, (std::vector<std::pair<std::string, std::uintmax_t>>{{"1 MiB", 1048576},
                                                                        {"16 MiB", 16777216},
                                                                        {"64 MiB", 67108864},
                                                                        {"256 MiB", 268435456},
                                                                        {"1 GiB", 1073741824}}));
}

// The written states, their writes and targets against cat: the 1 MiB writes' is retired, as no
// way alone came within it; each state is held to its better way alone instead.
TEST(BenchPlan, TheStatesWritten) {
  using Written = std::tuple<std::string, std::size_t, std::string, Wanted>;  // target "": none
  // Holds each target as its text, so that the comparison is by value and a failure prints
  // something readable.
  std::vector<Written> written;
  // A state without a target has a null pointer, which must be tested before text() is called on
  // it.
  for (const PlannedWrite &state : planned_writes)
    written.emplace_back(state.name, state.chunk, state.target ? state.target->text() : "",
                         state.wanted);
  EXPECT_EQ(written,
            (std::vector<Written>{{"written in 4 KiB writes", 4096, "<= 1.12x", Wanted::small},
                                  {"written in 64 KiB writes", 65536, "<= 1.12x", Wanted::small},
                                  {"written in 1 MiB writes", 1048576, "", Wanted::large}}));
}

TEST(BenchFound, PageMapsInWords) {
  // Shares are of all stretches: one of four is 25%. Large pages are left out of the words for a
  // mixed map. One small stretch of 400 is 0.25% and reads "<1%", while 3 of 400 are 0.75% and
  // round to 1%. An empty map has no shares to work out and reads "none".
  for (const auto &[map, words] :
       std::vector<std::pair<std::string, std::string>>{{"LLLL", "large"},
                                                        {"ssss", "small"},
                                                        {"mmmm", "medium"},
                                                        {"LLLs", "mixed (25% small)"},
                                                        {"sLmL", "mixed (25% small, 25% medium)"},
                                                        {map_of(1, 399), "mixed (<1% small)"},
                                                        {map_of(3, 397), "mixed (1% small)"},
                                                        {"", "none"}})
    EXPECT_EQ(in_words(map), words) << map;
}

TEST(BenchFound, NineInTenOfTheStretchesWanted) {
  // `as` is the answer expected for the map.
  struct Case {
    Wanted wanted;
    std::string map;
    bool as;
  };
  // The limit is inclusive: 9 of 10 pass and 8 of 10 do not. Medium stretches count for neither
  // large nor small, so two of them among ten fail both, and Wanted::any takes an even mix.
  for (const Case &one : std::vector<Case>{{Wanted::large, map_of(1, 9), true},
                                           {Wanted::large, map_of(2, 8), false},
                                           {Wanted::large, "LLLLLLLLmm", false},
                                           {Wanted::small, map_of(9, 1), true},
                                           {Wanted::small, "ssssssssmm", false},
                                           {Wanted::any, "sm", true}})
    EXPECT_EQ(as_wanted(one.wanted, one.map), one.as) << one.map;
}

}  // namespace
