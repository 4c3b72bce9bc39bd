// The numbers of the system calls that the C library does not wrap yet, for the processor
// compiled for: the system's headers' where they have it, else Linux's number for that
// processor, known by the compiler's predefined macros. On a processor not listed the build
// fails, rather than ask the kernel for another call.
#pragma once

#include <sys/syscall.h>

namespace system_calls {

// cachestat(2), of Linux 6.5: 451 on most processors, as every call since 424 is numbered alike
// from each processor's first number.
#if defined(SYS_cachestat)
constexpr long cachestat = SYS_cachestat;
#elif defined(__alpha__)
constexpr long cachestat = 561;
#elif defined(__mips__) && _MIPS_SIM == _ABIO32
constexpr long cachestat = 4451;
#elif defined(__mips__) && _MIPS_SIM == _ABIN32
constexpr long cachestat = 6451;
#elif defined(__mips__) && _MIPS_SIM == _ABI64
constexpr long cachestat = 5451;
#elif (defined(__x86_64__) && !defined(__ILP32__)) || defined(__i386__) || defined(__aarch64__) || \
    (defined(__arm__) && defined(__ARM_EABI__)) || defined(__s390__) || defined(__riscv) ||        \
    defined(__powerpc__) || defined(__sparc__) || defined(__hppa__) || defined(__m68k__) ||        \
    defined(__sh__) || defined(__loongarch__)
constexpr long cachestat = 451;
#else
#error "cachestat's number on this processor is not known: add it here"
#endif

}  // namespace system_calls
