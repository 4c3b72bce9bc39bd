// The benchmark's report: its tables of medians, and whether each target was met.
#pragma once

#include "measurements.h"

// Prints the report of `measured`, and returns whether every target was met.
bool report(const Measurements &measured);
