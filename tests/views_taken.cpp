/*
 * Drains a file through one handle, asking for a view first on every pass and falling back to a
 * read when the view is empty, until a read yields nothing. Views and reads share one running
 * offset, which places each piece in the page map and in the expected bytes. Costs are measured as
 * differences of running counters around the work.
 */
#include "views_taken.h"

#include "counted_calls.h"
#include "library_file.h"
#include "page_cache_probe.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string_view>
#include <sys/mman.h>
#include <vector>

namespace {

// What a take does with a view: touch it whole, or nothing.
enum class Take { whole, nothing };

Taken taken_through(const std::string &path, const std::string &map, Take take,
                    const std::string *bytes) {
  const os::Handle handle = os::open_for_reading(path.c_str());
  EXPECT_GE(handle, 0) << path;
  static std::vector<char> buffer(512 * 1024);
  Taken taken;
  // These counters run on across calls, so their starting values are kept and subtracted at the
  // end.
  const long questions_before = cache_questions, short_before = cache_answers_short,
             lookups_before = hole_lookups;
  for (;;) {
    const os::View view = os::next_view(handle);
    const std::size_t at = taken.viewed + taken.read;
    if (view.size > 0) {
      const long faults = faults_so_far();
      if (take == Take::whole)
        take_whole(handle, view);
      else
        EXPECT_TRUE(os::take_from_view(
            handle, 0, [](void *) {}, nullptr));
      // Taken before the comparison below, whose own page faults would otherwise be counted.
      taken.faults += faults_so_far() - faults;
      ++taken.views;
      // Each map character covers 2 MiB, and pages past the map's end add nothing. The last page
      // counts only its remainder: 10000 bytes viewed from offset 0 under 's' add 4096 + 4096 +
      // 1808.
      for (std::size_t page = at; page < at + view.size; page += 4096)
        taken.viewed_dear += page / (2 * mib) < map.size() && map[page / (2 * mib)] == 's'
                                 ? std::min<std::size_t>(4096, at + view.size - page)
                                 : 0;
      // Compared in place: a copy would take page faults of its own.
      if (bytes != nullptr &&
          std::string_view(reinterpret_cast<const char *>(view.bytes), view.size) !=
              std::string_view(*bytes).substr(at, view.size))
        ADD_FAILURE() << path << ": the view at " << at << " differs from the file";
      taken.viewed += view.size;
      touch_fresh_memory();
      continue;
    }
    const ptrdiff_t got = os::read(handle, buffer.data(), buffer.size());
    ++taken.reads;
    // End of file and a failed read both end the loop, already counted in `reads`.
    if (got <= 0) break;
    if (bytes != nullptr && std::string_view(buffer.data(), std::size_t(got)) !=
                                std::string_view(*bytes).substr(at, std::size_t(got)))
      ADD_FAILURE() << path << ": the read at " << at << " differs from the file";
    taken.read += std::size_t(got);
  }
  os::close(handle);
  taken.cache_questions = cache_questions - questions_before;
  taken.cache_answers_short = cache_answers_short - short_before;
  taken.hole_lookups = hole_lookups - lookups_before;
  return taken;
}

}  // namespace

void take_whole(os::Handle handle, const os::View &view) {
  const auto touch = [](void *context) {
    const os::View &taken = *static_cast<const os::View *>(context);
    touch_pages(taken.bytes, taken.size);
  };
  // The callback's context is a plain `void *`, hence the cast; `touch` turns it back to const and
  // changes nothing in the view.
  EXPECT_TRUE(os::take_from_view(handle, 0, touch, const_cast<os::View *>(&view)));
}

void touch_fresh_memory() {
  constexpr std::size_t size = 64 * 1024;
  void *fresh = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(fresh, MAP_FAILED);
  // Volatile keeps the compiler from dropping stores to memory that is unmapped unread.
  for (std::size_t at = 0; at < size; at += 4096) static_cast<volatile char *>(fresh)[at] = 1;
  munmap(fresh, size);
}

Taken taken_from(const std::string &path, const std::string &map) {
  return taken_through(path, map, Take::whole, nullptr);
}

Taken taken_untouched(const std::string &path, const std::string &bytes) {
  // With an empty map, `viewed_dear` stays 0.
  return taken_through(path, "", Take::nothing, &bytes);
}
