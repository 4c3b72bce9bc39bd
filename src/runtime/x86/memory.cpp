// The memory functions that the compiler may call even in a freestanding build, for the x86
// back ends that have no C library: DOS in real mode and Windows.

#include <stddef.h>
#include <stdint.h>

extern "C" {

void *memcpy(void *to, const void *from, size_t size) {
  void *d = to;
  asm volatile("rep movsb" : "+D"(d), "+S"(from), "+c"(size) : : "memory");
  return to;
}

void *memmove(void *to, const void *from, size_t size) {
  if (to <= from || size == 0) return memcpy(to, from, size);
  // Copies from the far end down, for an overlap with the source below the target.
  void *d = static_cast<uint8_t *>(to) + size - 1;
  const void *s = static_cast<const uint8_t *>(from) + size - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(size) : : "memory");
  return to;
}

void *memset(void *to, int value, size_t size) {
  void *d = to;
  asm volatile("rep stosb" : "+D"(d), "+c"(size) : "a"(value) : "memory");
  return to;
}

int memcmp(const void *a, const void *b, size_t size) {
  const uint8_t *x = static_cast<const uint8_t *>(a);
  const uint8_t *y = static_cast<const uint8_t *>(b);
  for (; size > 0; --size, ++x, ++y)
    if (*x != *y) return *x < *y ? -1 : 1;
  return 0;
}
}
