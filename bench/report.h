// The benchmark's report: its tables of medians, and whether each target was met.
#pragma once

#include "measurements.h"

#include <cstdio>

// Prints the report of `measured` to `out`, and returns the benchmark's exit status: 0 where
// every target was met, 1 where one was not.
int report(const Measurements &measured, std::FILE *out);
