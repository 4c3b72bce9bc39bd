// What the runtime's parts share among themselves; not for the program.
#pragma once

namespace runtime {

// Closes every text stream still open.
void close_text_files();

}  // namespace runtime
