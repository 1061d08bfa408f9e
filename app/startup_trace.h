#pragma once
// Where the launcher's start-up time goes, for bench/startup.sh: when each
// phase ended, in milliseconds from the process's creation. Only a test
// build reads KELB2_TEST_STARTUP_TRACE, the file the phases are written to;
// a launcher built without the tests records nothing and reads no such
// variable.

// Ends the phase named `phase` (a literal: only the pointer is kept).
void MarkStartup(const char* phase);

// Writes the phases ended so far, one "MS<TAB>PHASE" line each, once: later
// marks and calls do nothing. Called once the first frame is on screen, so
// that the writing costs the start-up nothing.
void WriteStartupTrace();
