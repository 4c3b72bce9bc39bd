// Throughput and memory benchmark: maravox against cat on libraries of DOS text, from the page
// cache and from the disk, and against the floor that memory sets (the library scanned where it
// already lies mapped); its time per GiB as the library grows, and its peak resident memory and the
// anonymous part of it. The page cache keeps a file in pages whose size follows what brought it in,
// and maravox's views pay only on large ones; so the 1 GiB library is timed in each state that a
// user's library may be in: just written in writes of 4 KiB, 64 KiB or 1 MiB, read in by cat, read
// in by maravox, and not in the cache at all; and in each state the program's two ways, views and
// reads, are timed alone in the benchmark's own process, which shows how fast either could take the
// library there, and the program is held to within 3% of the better of them. Runs of maravox and
// cat take turns, and each figure is a median of ROUNDS runs. Beside the figures, the pages the
// page cache held each library in, read before and after it was timed; a state that came out
// otherwise than wanted is made again first. Prints whether each target is met, and exits with 1
// when one is not, 2 when a step of its own failed.
//
// usage: maravox_bench PROGRAM DATA_DIR [ROUNDS]

#include "measurements.h"
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROGRAM DATA_DIR [ROUNDS]\n", argv[0]);
    return 2;
  }
  // 31 rounds: with 11, a tenth of a millisecond's jitter in the 1 and 16 MiB runs moved the
  // step between them by a tenth, and the growth target came and went from run to run.
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 31;
  const Measurements measured = measure(std::filesystem::absolute(argv[1]).string(),
                                        std::filesystem::absolute(argv[2]), rounds);
  return report(measured, stdout);
}
