// The questions the views ask the kernel about a file, counted on their way there: the test
// program is linked with every call of syscall(), lseek(), pread(), mincore() and getrusage()
// sent through counted_calls.cpp first (-Wl,--wrap), which has a scripted account answer those
// of its file while one is open (scripted_account.h) and passes the rest on as given.
#pragma once

// cachestat's questions, made through syscall(), the only call made so; and those whose
// answer found less of the file held than was asked of: a file written afresh that the kernel
// let some of go meanwhile, under other programs' load, is asked of more often.
extern long cache_questions, cache_answers_short;

// lseek's questions of where a hole begins (SEEK_HOLE) or where data resumes (SEEK_DATA).
extern long hole_lookups;

// The look ahead's touches: reads of a single byte at a given offset (pread).
extern long look_ahead_reads;
