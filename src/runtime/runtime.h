// What the program calls: console messages, the text-mode library stream, the error
// report and exit, with the behaviour of the DOS C runtime on every platform.
#pragma once

#include <stdint.h>

namespace runtime {

// Result of a character read that met the end of input or failed.
constexpr int16_t end_of_input = -1;

// Writes `message` verbatim to standard output; a newline goes out as the platform's own.
void print(const char *message);

// Writes `message` `times` times over, as one piece of output.
void print_repeated(const char *message, uint32_t times);

// An open text stream.
struct TextFile;

// Opens `name` for reading in text mode. Returns null, with the error noted, on failure.
TextFile *open_text(const char *name);

// Reads one character into `into`. Returns 1, or end_of_input at the end or on a failure.
int16_t scan_char(TextFile *file, signed char *into);

// What scan_available delivered: its characters, the last of them, and whether it met the end.
struct Scan {
  uint32_t characters;
  bool reached_end;
};

// Reads every character the stream holds, or else what one read of its source brings,
// leaving the last of them in `last`. `reached_end` tells that a read behind them met the end
// of input (or failed), after which every read reports the end.
Scan scan_available(TextFile *file, signed char *last);

// True once a read of the stream has failed, as opposed to meeting the end of input.
bool read_failed(const TextFile *file);

void close(TextFile *file);

// Writes `text`, ": ", the platform's message for the latest error and a newline to standard
// error.
void report_error(const char *text);

// Writes out buffered output, closes open streams and ends the process with `status`. Output
// that could not be written fails the run: when any write to standard output failed or fell
// short, exit says so once on standard error, "Output could not be written: " and the reason
// of the first, and ends the process with 1.
[[noreturn]] void exit(int status);

}  // namespace runtime
