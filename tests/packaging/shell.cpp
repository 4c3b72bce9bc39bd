/*
 * Builds shell command lines for the packaging tests, runs them and turns their text output into
 * values that a test can compare. Nearly everything goes through run, which hands back a command's
 * output and exit status; copy_sources only returns a command, which its caller must run. Archive
 * listings are parsed into members with UTC times, and a README's commands are gathered into one
 * script. Paths are put between single quotes in these commands, so they must hold no single quote
 * themselves.
 */
#include "shell.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <sstream>
#include <sys/wait.h>

namespace shell {

Result run(const std::string &command) {
  Result result{"", -1};
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char block[4096];
  // Reads to the end before pclose, so that a command with much output is not cut off by a closed
  // pipe.
  for (size_t got; (got = fread(block, 1, sizeof block, pipe)) > 0;) result.out.append(block, got);
  const int status = pclose(pipe);
  // A command ended by a signal has no exit status and gives -1, as when popen fails.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::set<std::string> lines(const std::string &text) {
  std::set<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.insert(line);
  return all;
}

const std::string own_make =
    "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u SOURCE_DATE_EPOCH make --no-print-directory";

std::string copy_sources(const std::string &to, bool history, bool npm_packages) {
  // The build folder that runs the tests is no source, whatever its name (a packager's
  // obj-x86_64-linux-gnu is not one that git ignores).
  const std::string build =
      std::filesystem::path(MARAVOX_BUILD_DIR).lexically_relative(MARAVOX_SOURCE_DIR).string();
  // Names are separated by NUL here, hence grep -z. A build folder "build" inside the sources
  // drops names that start with "build/"; one outside gives a path that starts with ".." and needs
  // no filter.
  const std::string not_the_build =
      build.empty() || build.rfind("..", 0) == 0 ? "" : " | grep -zv '^" + build + "/'";
  // git lists tracked files and untracked ones that it does not ignore. A tracked file deleted
  // from the tree is still listed, so the first tar must pass over names it cannot read.
  return "mkdir -p '" + to + "' && cd '" MARAVOX_SOURCE_DIR "' && { if [ -e .git ]; then " +
         "git ls-files -z -c -o --exclude-standard; " + (history ? "printf '.git\\0'; " : "") +
         "else tr '\\n' '\\0' < source-files; fi; " +
         (npm_packages ? "printf 'node_modules\\0'; " : "") + "}" + not_the_build +
         " | tar --null -T - --ignore-failed-read -cf - 2>/dev/null | "
         "(umask 077 && tar -xf - --no-same-permissions --touch -C '" +
         to + "')";
}

namespace {

// `date` ("2026-12-24") and `clock` ("02:26:23") in UTC, as seconds since 1970.
long long utc_seconds(const std::string &date, const std::string &clock) {
  std::tm parts{};
  if (sscanf(date.c_str(), "%d-%d-%d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday) != 3 ||
      sscanf(clock.c_str(), "%d:%d:%d", &parts.tm_hour, &parts.tm_min, &parts.tm_sec) != 3)
    return -1;
  // struct tm counts years from 1900 and months from 0: 2026-12 becomes 126 and 11.
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  // timegm reads the fields as UTC, where mktime would apply the machine's time zone.
  return timegm(&parts);
}

}  // namespace

std::vector<Member> members(const std::string &path) {
  const bool zip = path.size() > 4 && path.compare(path.size() - 4, 4, ".zip") == 0;
  // zipinfo -T: "-rw-r--r--  3.0 unx  1097 t- defX 20261224.022622 NAME", times as stored;
  // tar: "-rw-r--r-- 0/0  1076 2026-12-24 02:26:23 NAME".
  const Result listing =
      run(zip ? "TZ=UTC zipinfo -T '" + path + "'" : "tar --utc --full-time -tvf '" + path + "'");
  std::vector<Member> all;
  if (listing.status != 0) return all;
  std::istringstream in(listing.out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Member member;
    std::string skip, date, clock;
    fields >> member.mode;
    // Keeps files and folders only; this also passes over zipinfo's heading and totals, and links.
    if (member.mode.empty() || (member.mode[0] != '-' && member.mode[0] != 'd')) continue;
    if (zip) {
      std::string stamp;
      fields >> skip >> skip >> skip >> skip >> skip >> stamp >> member.name;
      // Keeps the substr calls below in range, as they throw when the stamp is too short.
      if (stamp.size() != 15) stamp = "00000000.000000";
      date = stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2);
      clock = stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
    } else {
      fields >> skip >> skip >> date >> clock >> member.name;
    }
    member.time = utc_seconds(date, clock);
    all.push_back(member);
  }
  return all;
}

// Deletes whatever is at the root first, so it must be a folder that nothing else uses.
Unpacked::Unpacked(const std::string &tarball, const std::string &root) : root_(root) {
  ok_ = run("rm -rf '" + root_ + "' && mkdir -p '" + root_ + "' && tar -xzf '" + tarball +
            "' -C '" + root_ + "'")
            .status == 0;
}

Unpacked::~Unpacked() { run("rm -rf '" + root_ + "'"); }

Result first_run(const std::string &readme, const std::string &from, const std::string &root,
                 const std::string &bin) {
  std::string script;
  std::istringstream in(readme);
  bool under = false;
  for (std::string line; std::getline(in, line);) {
    // Any other "## " heading ends the section, while a "### " one does not.
    if (line.rfind("## ", 0) == 0)
      under = line == "## A first run";
    else if (under && line.rfind("    ", 0) == 0)
      script += line.substr(4) + "\n";
  }
  if (script.empty()) return {"no commands under \"## A first run\"", -1};
  // A path that begins a word is absolute.
  if (!root.empty())
    script = std::regex_replace(script, std::regex("(^|[ \t=])/"), "$1" + root + "/");
  // $PATH stays outside the single quotes so that the outer shell expands it.
  std::string quoted = "'";
  // A single quote cannot stand inside a single-quoted word, so each becomes '\'': close, escaped
  // quote, reopen. The closing quote is added in the command below.
  for (char c : script) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  const std::string path = bin.empty() ? "" : "PATH='" + bin + "':\"$PATH\" ";
  return run("cd '" + from + "' && " + path + "sh -ec " + quoted + "' 2>&1");
}

std::string dos_text_fault(const std::string &text) {
  // Empty text fails here too.
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
    return "does not end with CR LF";
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that a byte above 0x7f is reported as 128 to 255 and not as a negative number.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::string where = "line " + std::to_string(line) + ": ";
    if (c == '\r') {
      if (i + 1 == text.size() || text[i + 1] != '\n') return where + "CR without LF";
    } else if (c == '\n') {
      if (i == 0 || text[i - 1] != '\r') return where + "LF without CR";
      ++line;
      column = 0;
    } else if (c < 0x20 || c > 0x7e) {
      // Tabs are refused here as well.
      return where + "byte " + std::to_string(c) + " is not printable ASCII";
    } else if (++column > 79) {
      // CR and LF are not counted: 79 characters pass and the 80th is the fault.
      return where + "longer than 79 characters";
    }
  }
  return "";
}

}  // namespace shell
