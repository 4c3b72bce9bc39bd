// What the DOS test aids share: files of their findings, and running the program under test.
#pragma once

#include "os.h"

namespace aid {

// Creates (or empties) the file `name`. Returns its handle, or -1.
os::Handle create(const char *name);

void write_text(os::Handle handle, const char *text);
void write_number(os::Handle handle, int value);

// Sends standard error, from now on and in the programs we run, to the file `name`.
void send_errors_to(const char *name);

// Runs the DOS program at `path` with an empty command tail (int 21h, 4B00h). Returns its exit
// code, or -1 when it could not be started. With `scrambled_entry`, DOS only loads it (4B01h),
// and it starts with the registers and flags that DOS promises nothing about set as a clean
// start never has them: high words, FS, GS, the direction flag (see tests/dos/exec.S).
int run(const char *path, bool scrambled_entry = false);

}  // namespace aid
