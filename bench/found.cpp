/*
 * Judges page maps by the share each letter has in them. share() is the base: as_wanted() holds it
 * to a threshold, in_words() turns it into names and percentages, and found_text() joins both with
 * the number of tries.
 */
#include "found.h"

#include <algorithm>
#include <cmath>

namespace {

double share(const std::string &map, char pages) {
  return map.empty() ? 0 : double(std::count(map.begin(), map.end(), pages)) / double(map.size());
}

const char *name_of(char pages) {
  return pages == 'L' ? "large" : pages == 'm' ? "medium" : "small";
}

std::string percent(double part) {
  return part < 0.005 ? "<1%" : std::to_string(std::lround(part * 100)) + "%";
}

}  // namespace

// A map of 512 letters needs 461 as wanted, since 460 / 512 is just under 0.9; an empty one passes
// only for Wanted::any.
bool as_wanted(Wanted wanted, const std::string &map) {
  switch (wanted) {
  case Wanted::any:
    return true;
  case Wanted::large:
    return share(map, 'L') >= 0.9;
  case Wanted::small:
    return share(map, 's') >= 0.9;
  }
  return false;
}

std::string in_words(const std::string &map) {
  if (map.empty()) return "none";
  for (const char pages : {'L', 'm', 's'})
    if (share(map, pages) == 1) return name_of(pages);
  std::string shares;
  for (const char pages : {'s', 'm'})
    if (share(map, pages) > 0)
      shares += (shares.empty() ? "" : ", ") + percent(share(map, pages)) + " " + name_of(pages);
  return "mixed (" + shares + ")";
}

std::string found_text(const Found &found) {
  if (found.tries == 0) return "not read";
  std::string text = in_words(found.before);
  // Compares the words, not the maps: stretches that trade places at equal shares go unmentioned.
  if (in_words(found.after) != text) text += ", then " + in_words(found.after);
  // LLLss, with large wanted, gives "mixed (40% small), not large in 3 tries".
  if (!as_wanted(found.wanted, found.before))
    text += ", not " + std::string(name_of(found.wanted == Wanted::large ? 'L' : 's')) + " in " +
            std::to_string(found.tries) + " tries";
  else if (found.tries > 1)
    text += ", made " + std::to_string(found.tries) + " times";
  return text;
}
