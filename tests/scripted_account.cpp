#include "scripted_account.h"

#include "process_probe.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t block = 2 * mib;

// The account open, if any.
struct Open {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  std::size_t size = 0;
  std::string pages, held;  // a letter each 2 MiB of the file
  Script::Cache cache = Script::Cache::tells;
  std::vector<Extent> holes;
  long faults = 0;
};
Open *open_account = nullptr;

// `runs` (letters, each after how many times it comes, where more than once: "8s120L") spelled
// out, and repeated to `count` letters.
std::string spelled_to(const std::string &runs, std::size_t count) {
  std::string letters;
  for (std::size_t at = 0, times = 0; at < runs.size(); ++at)
    if (runs[at] >= '0' && runs[at] <= '9') {
      times = times * 10 + std::size_t(runs[at] - '0');
    } else {
      letters.append(times == 0 ? 1 : times, runs[at]);
      times = 0;
    }
  std::string all;
  while (!letters.empty() && all.size() < count) all += letters;
  all.resize(count, '?');
  return all;
}

// The pages in each 2 MiB held in pages of `letter`.
long pages_of(char letter) {
  switch (letter) {
  case 'L':
    return 1;
  case 'm':
    return 2;
  case 'h':
    return 4;
  case 's':
    return 32;
  }
  ADD_FAILURE() << "no such pages in a script: " << letter;
  return 1;
}

// The account open for the file open as `fd`, or nullptr.
Open *account_of(int fd) {
  struct stat status;
  if (open_account == nullptr || fstat(fd, &status) != 0) return nullptr;
  return status.st_dev == open_account->device && status.st_ino == open_account->inode
             ? open_account
             : nullptr;
}

bool held_at(const Open &account, std::size_t at) { return account.held[at / block] == '+'; }

}  // namespace

ScriptedAccount::ScriptedAccount(const std::string &path, const Script &script) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  EXPECT_EQ(open_account, nullptr) << "one account at a time";
  const std::size_t size = std::size_t(status.st_size), blocks = (size + block - 1) / block;
  char *real = realpath(path.c_str(), nullptr);  // as the process's mappings name it
  open_account = new Open{real == nullptr ? path : std::string(real),
                          status.st_dev,
                          status.st_ino,
                          size,
                          spelled_to(script.pages, blocks),
                          spelled_to(script.held, blocks),
                          script.cache,
                          script.holes};
  std::free(real);
}

ScriptedAccount::~ScriptedAccount() {
  delete open_account;
  open_account = nullptr;
}

void ScriptedAccount::take(std::size_t at, std::size_t size) {
  for (std::size_t from = at, to = std::min(at + size, open_account->size); from < to;) {
    const std::size_t start = from / block * block, end = std::min(start + block, to);
    const std::size_t page = block / std::size_t(pages_of(open_account->pages[from / block]));
    open_account->faults += long((end - 1) / page - from / page + 1);
    from = end;
  }
}

void ScriptedAccount::fault_elsewhere(long faults) { open_account->faults += faults; }

namespace scripted {

bool page_faults(long &faults) {
  if (open_account == nullptr) return false;
  faults = open_account->faults;
  return true;
}

// As the kernel counts: each page of the file from the one `offset` lies in to the one the
// last byte asked of lies in, the file's last page whole.
bool cachestat(int fd, std::uint64_t offset, std::uint64_t length, std::uint64_t &pages,
               long &result) {
  const Open *account = account_of(fd);
  if (account == nullptr) return false;
  if (account->cache == Script::Cache::unknown) {
    errno = ENOSYS;
    result = -1;
    return true;
  }
  const std::uint64_t page = std::uint64_t(getpagesize());
  const std::uint64_t end =
      std::min<std::uint64_t>(length == 0 ? account->size : offset + length, account->size);
  pages = 0;
  if (account->cache == Script::Cache::tells)
    for (std::uint64_t at = offset / page * page; at < end; at += page)
      pages += held_at(*account, std::size_t(at)) ? 1 : 0;
  result = 0;
  return true;
}

// Where a hole begins (SEEK_HOLE: `at` itself in a hole, the file's end past the last) or the
// data resumes (SEEK_DATA: ENXIO where it does not), from `at`.
bool lseek(int fd, off_t at, int whence, off_t &result) {
  const Open *account = account_of(fd);
  if (account == nullptr || (whence != SEEK_HOLE && whence != SEEK_DATA)) return false;
  const std::size_t from = std::size_t(at);
  const Extent *hole = nullptr;  // the first that ends past `from`
  for (const Extent &each : account->holes)
    if (each.to > from) {
      hole = &each;
      break;
    }
  std::size_t found;
  if (whence == SEEK_HOLE)
    found = hole == nullptr ? account->size : std::max(hole->from, from);
  else
    found = hole == nullptr || hole->from > from ? from : hole->to;
  if (at < 0 || from >= account->size || found >= account->size + (whence == SEEK_HOLE)) {
    errno = ENXIO;
    result = -1;
  } else {
    result = off_t(found);
  }
  return true;
}

bool mincore(const void *address, std::size_t length, unsigned char *held, int &result) {
  if (open_account == nullptr) return false;
  const std::uintptr_t asked = reinterpret_cast<std::uintptr_t>(address);
  std::uintptr_t start = 0;
  for (const std::uintptr_t mapping : mappings_of(open_account->path))
    if (mapping <= asked) start = std::max(start, mapping);
  if (start == 0 || asked - start >= open_account->size) return false;
  const std::size_t page = std::size_t(getpagesize());
  for (std::size_t at = asked - start, each = 0; each < (length + page - 1) / page;
       ++each, at += page)
    held[each] = at < open_account->size && held_at(*open_account, at) ? 1 : 0;
  result = 0;
  return true;
}

}  // namespace scripted
