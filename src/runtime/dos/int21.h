// One DOS function call through int 21h.
#pragma once

#include <stdint.h>

namespace dos {

struct Reply {
  uint16_t ax;
  uint16_t dx;
  bool failed;  // carry set: AX holds the DOS error code
};

// Calls DOS with the given registers; DS is the program's own segment.
inline Reply call(uint16_t ax, uint16_t bx, uint16_t cx, const void *dx) {
  Reply reply;
  uint8_t carry;
  asm volatile("int $0x21\n\tsetc %2"
               : "=a"(reply.ax), "=d"(reply.dx), "=q"(carry)
               : "a"(ax), "b"(bx), "c"(cx), "d"(dx)
               : "cc", "memory");
  reply.failed = carry != 0;
  return reply;
}

}  // namespace dos
