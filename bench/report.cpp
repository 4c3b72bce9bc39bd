// The report: medians of the runs, their ratios, and each target's verdict beside it, printed
// as Markdown tables, with the pages the page cache held each library in beside its figures.

#include "report.h"

#include "bench.h"

#include <algorithm>
#include <initializer_list>

namespace {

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

void rule(std::FILE *out, std::initializer_list<int> widths) {
  for (int width : widths)
    std::fprintf(out, "|%s", std::string(std::size_t(width) + 2, '-').c_str());
  std::fprintf(out, "|\n");
}

// The column of the pages found, as wide as its longest entry.
int found_width(const std::vector<std::string> &texts) {
  std::size_t width = std::string("pages found").size();
  for (const std::string &text : texts) width = std::max(width, text.size());
  return int(width);
}

// Where the library was dropped before every run, the page cache's share of it that was left.
std::string found_in(const State &state) {
  return state.found.tries == 0 ? format("dropped, at most %.0f%% kept", state.kept * 100)
                                : found_text(state.found);
}

// The targets that the tables' rows are held to, as far as they are met.
struct Verdicts {
  bool states = true, better_way = true, growth = true, peak = true, anonymous = true;

  void judge(const Memory &memory) {
    if (memory.peak_kib < 0 || !targets::peak.met(double(memory.peak_kib) / 1024)) peak = false;
    if (memory.anonymous_kib < 0 || !targets::anonymous.met(double(memory.anonymous_kib) / 1024))
      anonymous = false;
  }
};

double per_gib(const std::vector<double> &times, std::uintmax_t bytes) {
  return median(times) / (double(bytes) / gib);
}

// Growth: time per GiB by library size, against the 1 GiB figure. The step column: time per
// GiB between one size and the one below, where the start-up that both runs pay drops out;
// that is what the target holds to the 1 GiB figure.
void print_sizes(std::FILE *out, const std::vector<Size> &sizes, Verdicts &verdicts) {
  const Size &large = sizes.back();
  const double large_per_gib = per_gib(large.maravox, large.bytes);
  const double cat_large_per_gib = per_gib(large.cat, large.bytes);
  std::vector<std::string> found;
  for (const Size &size : sizes) found.push_back(found_text(size.found));
  const int width = found_width(found);
  std::fprintf(out, "Read in by maravox, by size\n\n");
  std::fprintf(out, "| %-7s | %13s | %8s | %8s | %8s | %9s | %8s | %11s | %11s | %-*s |\n",
               "library", "maravox s/GiB", "vs 1 GiB", "step", "vs 1 GiB", "cat s/GiB", "vs 1 GiB",
               "peak memory", "anonymous", width, "pages found");
  rule(out, {7, 13, 8, 8, 8, 9, 8, 11, 11, width});
  const Size *below = nullptr;
  for (const Size &size : sizes) {
    const double size_per_gib = per_gib(size.maravox, size.bytes);
    std::string step, step_off;
    if (below != nullptr) {
      const double step_per_gib = (median(size.maravox) - median(below->maravox)) /
                                  (double(size.bytes - below->bytes) / gib);
      const double off = (step_per_gib / large_per_gib - 1) * 100;
      if (size.bytes >= targets::growth_from && !targets::growth.met(off)) verdicts.growth = false;
      step = format("%.4f", step_per_gib);
      step_off = format("%+.1f%%", off);
    }
    verdicts.judge(size.memory);
    const double cat_per_gib = per_gib(size.cat, size.bytes);
    std::fprintf(out,
                 "| %-7s | %13.4f | %+7.1f%% | %8s | %8s | %9.4f | %+7.1f%% | %7ld KiB | %7ld KiB "
                 "| %-*s |\n",
                 size.name, size_per_gib, (size_per_gib / large_per_gib - 1) * 100, step.c_str(),
                 step_off.c_str(), cat_per_gib, (cat_per_gib / cat_large_per_gib - 1) * 100,
                 size.memory.peak_kib, size.memory.anonymous_kib, width,
                 found[&size - sizes.data()].c_str());
    below = &size;
  }
}

// A row against cat; where the state has no target against cat, its figures alone.
void print_state_row(std::FILE *out, const std::string &what, double cat_time,
                     const std::vector<double> &times, const Target *target, const State &state,
                     const Memory *memory, const std::string &found, int width,
                     Verdicts &verdicts) {
  const double time = median(times), ratio = time / cat_time;
  std::string target_text, met_text;
  if (target != nullptr) {
    const bool met = target->met(ratio) && state.kept < 0.01;  // a cold run only where it was cold
    verdicts.states = verdicts.states && met;
    target_text = target->text();
    met_text = verdict(met);
  }
  std::fprintf(out, "| %-44s | %7.3f s | %7.3f s | %5.2fx | %8s | %-6s |", what.c_str(), cat_time,
               time, ratio, target_text.c_str(), met_text.c_str());
  if (memory != nullptr) {
    verdicts.judge(*memory);
    std::fprintf(out, " %7ld KiB | %7ld KiB |", memory->peak_kib, memory->anonymous_kib);
  } else {
    std::fprintf(out, " %11s | %11s |", "", "");
  }
  std::fprintf(out, " %-*s |\n", width, found.c_str());
}

void print_states(std::FILE *out, const std::vector<State> &states, Verdicts &verdicts) {
  std::vector<std::string> found;
  for (const State &state : states) found.push_back(found_in(state));
  const int width = found_width(found);
  std::fprintf(out, "\n1 GiB library, by how it came into the page cache\n\n");
  std::fprintf(out, "| %-44s | %9s | %9s | %6s | %8s | %-6s | %11s | %11s | %-*s |\n", "state",
               "cat", "maravox", "ratio", "target", "", "peak memory", "anonymous", width,
               "pages found");
  rule(out, {44, 9, 9, 6, 8, 6, 11, 11, width});
  for (const State &state : states) {
    const double cat_time = median(state.cat);
    print_state_row(out, state.name, cat_time, state.maravox, state.target, state, &state.memory,
                    found[&state - states.data()], width, verdicts);
    if (state.file_target != nullptr)
      print_state_row(out, state.name + ", output on a regular file", cat_time, state.to_file,
                      state.file_target, state, nullptr, "", width, verdicts);
  }
}

// Each way alone, and maravox held to the better of them: all that its start-up, its output and
// its choice between the two may add there. Which way alone meets the state's target against cat
// shows whether that one is in reach: where neither does, no run of the program, which adds to
// them, can meet it in a library held alike throughout.
void print_ways(std::FILE *out, const std::vector<State> &states, Verdicts &verdicts) {
  std::vector<std::string> found;
  for (const State &state : states) found.push_back(found_in(state));
  const int width = found_width(found);
  std::fprintf(out, "\n1 GiB library, each way alone, in the benchmark's process: no start-up, "
                    "no output, no choice; maravox over the better of them\n\n");
  std::fprintf(out, "| %-44s | %9s | %6s | %9s | %6s | %10s | %-11s | %11s | %6s | %-6s | %-*s |\n",
               "state", "views", "vs cat", "reads", "vs cat", "cat target", "met alone",
               "over better", "target", "", width, "pages found");
  rule(out, {44, 9, 6, 9, 6, 10, 11, 11, 6, 6, width});
  for (const State &state : states) {
    if (state.views.empty()) continue;
    const double cat_time = median(state.cat);
    const double views = median(state.views) / cat_time, reads = median(state.reads) / cat_time;
    std::string cat_target, met_alone;
    if (state.target != nullptr) {
      const bool by_views = state.target->met(views), by_reads = state.target->met(reads);
      cat_target = state.target->text();
      met_alone = by_views && by_reads ? "by both"
                  : by_views           ? "by views"
                  : by_reads           ? "by reads"
                                       : "by neither";
    }
    const double better = std::min(median(state.views), median(state.reads));
    const double over = (median(state.maravox) / better - 1) * 100;
    const bool met = targets::over_better_way.met(over);
    verdicts.better_way = verdicts.better_way && met;
    std::fprintf(out,
                 "| %-44s | %7.3f s | %5.2fx | %7.3f s | %5.2fx | %10s | %-11s | %+10.1f%% | %6s "
                 "| %-6s | %-*s |\n",
                 state.name.c_str(), median(state.views), views, median(state.reads), reads,
                 cat_target.c_str(), met_alone.c_str(), over,
                 targets::over_better_way.text().c_str(), verdict(met), width,
                 found[&state - states.data()].c_str());
  }
}

// The floor, in the state it was timed in, and the targets that hold over every size and state.
bool print_summary(std::FILE *out, const State &floored, const Verdicts &verdicts) {
  const double floor = median(floored.floor), over_floor = median(floored.maravox) / floor;
  const bool floor_met = targets::floor.met(over_floor);
  std::fprintf(out, "\n1 GiB library, %s\n\n", floored.name.c_str());
  const auto row = [out](const std::string &what, const std::string &result,
                         const std::string &ratio, const std::string &target, const char *met) {
    std::fprintf(out, "| %-36s | %8s | %5s | %-14s | %-6s |\n", what.c_str(), result.c_str(),
                 ratio.c_str(), target.c_str(), met);
  };
  row("run", "time", "ratio", "target", "");
  rule(out, {36, 8, 5, 14, 6});
  row("floor: scanned where it lies mapped", format("%.3f s", floor), "", "", "");
  row("maravox > /dev/null, over the floor", "", format("%.2fx", over_floor), targets::floor.text(),
      verdict(floor_met));
  row("step per GiB, " + std::to_string(targets::growth_from / mib) + " MiB and up", "", "",
      targets::growth.text(), verdict(verdicts.growth));
  row("peak memory, every size and state", "", "", targets::peak.text(), verdict(verdicts.peak));
  row("anonymous, every size and state", "", "", targets::anonymous.text(),
      verdict(verdicts.anonymous));
  return floor_met;
}

}  // namespace

int report(const Measurements &measured, std::FILE *out) {
  std::fprintf(out, "\n%d rounds, medians; cat and maravox in turns, output on /dev/null\n\n",
               measured.rounds);
  Verdicts verdicts;
  print_sizes(out, measured.sizes, verdicts);
  std::fprintf(out, "\nstart-up, on an empty library: maravox %.2f ms, cat %.2f ms\n",
               median(measured.start_maravox) * 1e3, median(measured.start_cat) * 1e3);
  print_states(out, measured.states, verdicts);
  print_ways(out, measured.states, verdicts);
  const auto floored = std::find_if(measured.states.begin(), measured.states.end(),
                                    [](const State &state) { return !state.floor.empty(); });
  const bool floor_met = print_summary(out, *floored, verdicts);
  for (const State &state : measured.states)
    if (state.kept >= 0.01)
      std::fprintf(out, "\nthe page cache kept %.0f%% of the library: no cold run\n",
                   state.kept * 100);
  if (measured.readahead_kib >= 0)
    std::fprintf(out, "\nreadahead of the library's disk: %ld KiB (cat asks for twice that)\n",
                 measured.readahead_kib);
  const bool met = verdicts.states && verdicts.better_way && floor_met && verdicts.growth &&
                   verdicts.peak && verdicts.anonymous;
  return met ? 0 : 1;
}
