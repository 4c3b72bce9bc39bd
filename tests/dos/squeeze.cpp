// SQUEEZE.COM, a test aid: `SQUEEZE paragraphs program` runs the program in a free memory
// block of that many 16-byte paragraphs, right below a 64 KiB guard block filled with a
// pattern, and then checks that the program wrote nothing outside its block. It sends the
// program's standard error to STDERR.TXT and writes EXIT.TXT (the exit code, or "refused, DOS
// error N" when DOS would not start it) and MEMORY.TXT:
//   program not at its start  when DOS put it further up: the block was not all its own
//   chain intact|broken     whether the DOS memory chain still leads to its last block
//   guard none|FROM-TO ...  the guard's changed bytes, as offsets from the program's segment

#include "aid.h"
#include "int21.h"
#include "os.h"

#include <stdint.h>

namespace {

constexpr uint16_t guard_paragraphs = 0x1000;
// Room for the copy of the environment that EXEC makes before it loads the program.
constexpr uint16_t environment_paragraphs = 0x40;
constexpr uint16_t pattern = 0xA5A5;

char path[128];

// Memory of another segment, through FS, which the compiled code leaves alone.
uint8_t peek(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(value) : "r"(segment), "b"(offset));
  return value;
}

uint16_t peek_word(uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(peek(segment, offset) | peek(segment, offset + 1) << 8);
}

void fill_segment(uint16_t segment, uint16_t word) {
  asm volatile("pushw %%es\n\tmovw %0, %%es\n\trep stosw\n\tpopw %%es"
               :
               : "r"(segment), "D"(0), "c"(0x8000), "a"(word)
               : "memory");
}

struct Allocation {
  uint16_t segment;
  uint16_t largest;  // on failure, the most DOS could give
  bool failed;
};

Allocation allocate(uint16_t paragraphs) {
  uint16_t ax, bx = paragraphs;
  uint8_t carry;
  asm volatile("movb $0x48, %%ah\n\tint $0x21\n\tsetc %2"
               : "=a"(ax), "+b"(bx), "=q"(carry)
               :
               : "cc", "memory");
  return {ax, bx, carry != 0};
}

void release(uint16_t segment) {
  asm volatile("pushw %%es\n\tmovw %0, %%es\n\tmovb $0x49, %%ah\n\tint $0x21\n\tpopw %%es"
               :
               : "r"(segment)
               : "ax", "cc", "memory");
}

// The segment of the first memory control block, from DOS's list of lists (AH=52h).
uint16_t first_block() {
  uint16_t list_segment, list_offset;
  asm volatile("pushw %%es\n\tmovb $0x52, %%ah\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
               : "=r"(list_segment), "=b"(list_offset)
               :
               : "ax", "cc", "memory");
  return peek_word(list_segment, static_cast<uint16_t>(list_offset - 2));
}

// Walks the memory control blocks: each is 'M', the last 'Z', and the next follows the size.
bool chain_intact() {
  uint16_t block = first_block();
  for (int steps = 0; steps < 1000; ++steps) {
    const uint8_t kind = peek(block, 0);
    if (kind == 'Z') return true;
    if (kind != 'M') return false;
    block = static_cast<uint16_t>(block + peek_word(block, 3) + 1);
  }
  return false;
}

// The segment the program ran in: its program segment prefix, which starts with int 20h and
// names the guard's control block as the end of its memory, stays behind in the freed room.
// Where DOS did not start it, the room's own segment.
uint16_t program_segment(uint16_t room, uint16_t guard) {
  for (uint16_t segment = room; segment < guard; ++segment)
    if (peek(segment, 0) == 0xCD && peek(segment, 1) == 0x20 && peek_word(segment, 2) == guard - 1)
      return segment;
  return room;
}

// The code of DOS's latest error (AH=59h, which changes every register it can).
uint16_t extended_error() {
  uint16_t code;
  asm volatile("pushw %%ds\n\tpushw %%es\n\tpushl %%ebp\n\tpushl %%esi\n\tpushl %%edi\n\t"
               "movb $0x59, %%ah\n\txorw %%bx, %%bx\n\tint $0x21\n\t"
               "popl %%edi\n\tpopl %%esi\n\tpopl %%ebp\n\tpopw %%es\n\tpopw %%ds"
               : "=a"(code)
               :
               : "bx", "cx", "dx", "cc", "memory");
  return code;
}

void write_hex(os::Handle handle, uint32_t value) {
  char digits[5];
  for (int i = 4; i >= 0; --i, value >>= 4) digits[i] = "0123456789ABCDEF"[value & 15];
  os::write(handle, digits, 5);
}

// Writes the guard's changed byte ranges, as offsets from the program's segment.
void write_guard_changes(os::Handle handle, uint16_t guard, uint16_t program) {
  const uint32_t base = (static_cast<uint32_t>(guard) - program) * 16;
  bool any = false;
  for (uint32_t offset = 0; offset < 0x10000;) {
    if (peek(guard, static_cast<uint16_t>(offset)) == (pattern & 0xFF)) {
      ++offset;
      continue;
    }
    const uint32_t from = offset;
    while (offset < 0x10000 && peek(guard, static_cast<uint16_t>(offset)) != (pattern & 0xFF))
      ++offset;
    aid::write_text(handle, " ");
    write_hex(handle, base + from);
    aid::write_text(handle, "-");
    write_hex(handle, base + offset - 1);
    any = true;
  }
  if (!any) aid::write_text(handle, " none");
}

uint16_t parse_number(const char *&text) {
  uint16_t value = 0;
  while (*text >= '0' && *text <= '9') value = static_cast<uint16_t>(value * 10 + (*text++ - '0'));
  return value;
}

}  // namespace

int main() {
  // The command tail: a length byte at offset 0x80 of the program segment prefix, then text.
  char *tail = reinterpret_cast<char *>(0x81);
  tail[*reinterpret_cast<const uint8_t *>(0x80)] = 0;
  const char *at = tail;
  while (*at == ' ') ++at;
  const uint16_t paragraphs = parse_number(at);
  while (*at == ' ') ++at;
  for (int used = 0; *at > ' ' && used + 1 < int{sizeof path};) path[used++] = *at++;

  aid::send_errors_to("STDERR.TXT");

  // Keeps 64 KiB, then takes every free block but the one the program is to run in, which
  // lies right below the guard, and a smaller one further down, kept apart from it by a block
  // that stays taken: DOS gives the first block that fits, so the environment's copy goes
  // there, and the program gets the whole room. Scraps of free memory lower down may take the
  // first tries at the block in between; they stay taken too.
  dos::call(0x4A00, 0x1000, 0, nullptr);
  const Allocation environment = allocate(environment_paragraphs);
  const uint16_t between = static_cast<uint16_t>(environment.segment + environment_paragraphs + 1);
  Allocation apart = allocate(1);
  for (int tries = 0; tries < 16 && !apart.failed && apart.segment != between; ++tries)
    apart = allocate(1);
  const Allocation room = allocate(paragraphs);
  const Allocation guard = allocate(guard_paragraphs);
  const bool placed = !environment.failed && apart.segment == between && !room.failed &&
                      room.segment == between + 2 && !guard.failed &&
                      guard.segment == room.segment + paragraphs + 1;
  for (int blocks = 0; blocks < 16; ++blocks) {
    const Allocation probe = allocate(0xFFFF);
    if (probe.largest == 0 || allocate(probe.largest).failed) break;
  }
  release(environment.segment);
  release(room.segment);
  fill_segment(guard.segment, pattern);

  const int status = placed ? aid::run(path) : -1;
  const uint16_t refusal = status < 0 ? extended_error() : 0;

  const uint16_t program = program_segment(room.segment, guard.segment);
  const os::Handle memory = aid::create("MEMORY.TXT");
  aid::write_text(memory, placed ? "" : "guard not placed\r\n");
  aid::write_text(memory, program == room.segment ? "" : "program not at its start\r\n");
  aid::write_text(memory, chain_intact() ? "chain intact\r\nguard" : "chain broken\r\nguard");
  write_guard_changes(memory, guard.segment, program);
  aid::write_text(memory, "\r\n");
  os::close(memory);

  const os::Handle exit_file = aid::create("EXIT.TXT");
  if (status < 0) {
    aid::write_text(exit_file, "refused, DOS error ");
    aid::write_number(exit_file, refusal);
  } else {
    aid::write_number(exit_file, status);
  }
  os::close(exit_file);
  os::exit(0);
}
