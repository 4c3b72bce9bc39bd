// The table of processors, cmake/processors.txt, as each of its readers takes it: its own
// reader scripts/processors, CMake (cmake/processor-table.cmake), the Makefile and
// scripts/install-deps take the same processors from it, a bad row stops every one of them,
// and on an empty machine install-deps asks for what each processor's build and tests use.

#include "program_runner.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using program::Folder;

// The readers and what they need, copied into a folder of their own, where the table can be
// changed; with a PATH where dpkg finds no package installed, as on an empty machine, and
// apt-get writes down what it is asked for.
class Tree {
public:
  Tree() {
    EXPECT_EQ(shell::run("cd " MARAVOX_SOURCE_DIR " && mkdir '" + root() + "/scripts' '" + root() +
                         "/cmake' && cp -p Makefile package-lock.json '" + root() +
                         "' && cp -p scripts/processors scripts/install-deps " +
                         "scripts/npm-packages '" + root() + "/scripts' && " +
                         "cp -p cmake/processors.txt cmake/processor-table.cmake '" + root() +
                         "/cmake' && mkdir '" + root() +
                         "/node_modules' && touch -d '+1 minute' '" + root() +
                         "/node_modules/.package-lock.json'")
                  .status,
              0);
    const std::string dpkg = bin_.put("dpkg", "#!/bin/sh\nexit 1\n");
    const std::string apt_get =
        bin_.put("apt-get", "#!/bin/sh\necho \"$*\" >> '" + root() + "/apt-get-calls'\n");
    EXPECT_EQ(chmod(dpkg.c_str(), 0755) | chmod(apt_get.c_str(), 0755), 0);
    cmake_reader_ =
        folder_.put("read.cmake", "include(" + root() +
                                      "/cmake/processor-table.cmake)\n"
                                      "maravox_read_processor_table()\n"
                                      "foreach(name IN LISTS MARAVOX_PROCESSORS)\n"
                                      "  message(\"${name} ${MARAVOX_${name}_TRIPLE}\")\n"
                                      "endforeach()\n");
  }
  const std::string &root() const { return folder_.path(); }
  void append_row(const std::string &row) const {
    ASSERT_EQ(
        shell::run("printf '%s\\n' '" + row + "' >> '" + root() + "/cmake/processors.txt'").status,
        0);
  }
  // Each reader's run, standard error with standard output.
  shell::Result reader(const std::string &columns) const {
    return shell::run("'" + root() + "/scripts/processors' " + columns + " 2>&1");
  }
  shell::Result cmake() const {
    return shell::run(CMAKE_COMMAND " -P '" + cmake_reader_ + "' 2>&1");
  }
  shell::Result make() const {
    return shell::run("cd '" + root() + "' && " + shell::own_make +
                      " -s --eval='names: ; @echo $(PROCESSORS)' names 2>&1");
  }
  shell::Result install_deps() const {
    return shell::run("PATH='" + bin_.path() + ":'\"$PATH\" '" + root() +
                      "/scripts/install-deps' 2>&1");
  }
  std::string apt_get_calls() const { return program::read_file(root() + "/apt-get-calls"); }

private:
  Folder folder_, bin_;
  std::string cmake_reader_;
};

// The words of `text`, in order.
std::vector<std::string> words(const std::string &text) {
  std::vector<std::string> found;
  std::string word;
  for (char c : text + " ") {
    if (c == ' ' || c == '\n' || c == '\t') {
      if (!word.empty()) found.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return found;
}

// `text` with each run of white space one space, as CMake may break a message's lines.
std::string flat(const std::string &text) {
  std::string joined;
  for (const std::string &word : words(text)) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

// Each reader takes the table's processors, the rows' first words, in the table's order.
TEST(ProcessorTable, EveryReaderTakesTheSameProcessors) {
  const Tree tree;
  const std::vector<std::string> names = words(
      shell::run("awk '!/^#/ && NF { print $1 }' " MARAVOX_SOURCE_DIR "/cmake/processors.txt").out);
  ASSERT_GE(names.size(), 9u);
  const shell::Result read = tree.reader("name triple");
  ASSERT_EQ(read.status, 0) << read.out;
  const std::vector<std::string> pairs = words(read.out);
  std::vector<std::string> read_names, from_cmake;
  for (std::size_t i = 0; i < pairs.size(); i += 2) read_names.push_back(pairs[i]);
  EXPECT_EQ(read_names, names);
  const shell::Result cmake = tree.cmake();
  ASSERT_EQ(cmake.status, 0) << cmake.out;
  EXPECT_EQ(words(cmake.out), pairs);
  const shell::Result make = tree.make();
  ASSERT_EQ(make.status, 0) << make.out;
  EXPECT_EQ(words(make.out), names);
}

// A bad row, added to the table, stops each reader, which says where and why; install-deps
// asks apt-get for nothing.
TEST(ProcessorTable, ABadRowStopsEveryReader) {
  const struct {
    const char *row;
    const char *why;
  } cases[] = {
      {"armx armx-linux-gnu armel qemu-arm-static armel - -", "a row has 8 columns, not 7"},
      {"armx armx-linux-gnu armel qemu-arm-static armel - - - -", "a row has 8 columns, not 9"},
      {"Armx armx-linux-gnu armel qemu-arm-static armel - - -", "name is not"},
      {"arm-x armx-linux-gnu armel qemu-arm-static armel - - -", "name is not"},
      {"  armx armx-linux-gnu armel qemu-arm-static armel - - -", "a row begins at the line"},
      {"armx armx-linux-gnu armel qemu-arm-static - yes - -",
       "pie is yes, but the row has no static tarball"},
      {"armx armx-linux-gnu armel qemu-arm-static armel - no -", "native is not"},
      {"arm64 armx-linux-gnu armel qemu-arm-static armel - - -", "a second row of the name"},
  };
  for (const auto &c : cases) {
    const Tree tree;
    const std::string rows = shell::run("wc -l < '" + tree.root() + "/cmake/processors.txt'").out;
    tree.append_row(c.row);
    const std::string where = "cmake/processors.txt:" + std::to_string(std::stoi(rows) + 1) + ": ";
    const shell::Result read = tree.reader("");
    EXPECT_EQ(read.status, 1) << c.row;
    EXPECT_NE(flat(read.out).find(flat(where + c.why)), std::string::npos) << c.row << ":\n"
                                                                           << read.out;
    for (const shell::Result &run : {tree.cmake(), tree.make(), tree.install_deps()}) {
      EXPECT_NE(run.status, 0) << c.row << ":\n" << run.out;
      EXPECT_NE(flat(run.out).find(flat(where + c.why)), std::string::npos) << c.row << ":\n"
                                                                            << run.out;
    }
    EXPECT_EQ(tree.apt_get_calls(), "") << c.row;
  }
}

// On a machine with no package installed, scripts/install-deps asks apt-get for packages that
// Debian has, among them those that own what each processor's build and tests use: its cross
// compiler, its C library's static archive and its qemu-user program, each package found by
// dpkg from the file.
TEST(InstallDeps, OnAnEmptyMachineAsksForEachProcessorsCompilerLibcAndQemu) {
  const Tree tree;
  const shell::Result run = tree.install_deps();
  ASSERT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> calls = words(tree.apt_get_calls());
  ASSERT_GE(calls.size(), 5u) << tree.apt_get_calls();
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4),
            (std::vector<std::string>{"update", "install", "-y", "--no-install-recommends"}));
  const std::set<std::string> asked(calls.begin() + 4, calls.end());
  for (const std::string &package : asked)
    EXPECT_EQ(
        shell::run("apt-cache show --no-all-versions '" + package + "' > /dev/null 2>&1").status, 0)
        << "no Debian package " << package;

  const shell::Result rows = tree.reader("name triple qemu");
  ASSERT_EQ(rows.status, 0) << rows.out;
  const std::vector<std::string> fields = words(rows.out);
  ASSERT_FALSE(fields.empty());
  for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
    const std::string &triple = fields[i + 1], &qemu = fields[i + 2];
    for (const std::string &file :
         {"/usr/bin/" + triple + "-g++", "/usr/" + triple + "/lib/libc.a", "/usr/bin/" + qemu}) {
      const std::string owner =
          shell::run("dpkg -S '" + file + "' 2>/dev/null | sed -n '1s/[:,].*//p'").out;
      ASSERT_NE(owner, "") << fields[i] << ": no package owns " << file;
      EXPECT_EQ(asked.count(owner.substr(0, owner.size() - 1)), 1u)
          << fields[i] << ": " << file << " is of " << owner << ", which is not asked for";
    }
  }
}

}  // namespace
