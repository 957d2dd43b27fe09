// Lines for tests and the run command to wait on, with ZOR_TRACE=1 only: on stderr, never
// in the run-time log. They name what happened (a state running, the keyboard taken, a
// click handled), never what was typed.
#pragma once

bool TraceOn();
// printf-like; one line, flushed at once.
void TraceLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
