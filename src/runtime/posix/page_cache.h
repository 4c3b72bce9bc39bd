// The look ahead of each view into the page cache, which starts the kernel's next readahead.
#pragma once

#include <sys/types.h>

namespace page_cache {

// Starts on a file `size` bytes long, mapped whole.
void begin(int fd, off_t size);

// Touches what the page cache holds of the stretch after a view, from `view_end` to a look's
// reach from `view_start`, unless the cache holds all of that stretch.
void look_ahead(off_t view_start, off_t view_end);

}  // namespace page_cache
