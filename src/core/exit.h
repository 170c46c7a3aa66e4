// Process ends shared by every subsystem.
//
// How it works: a broken invariant anywhere ends the run through
// InternalError (exit code 99, three lines on standard error, nothing else
// of the end-of-run work happens). An ordinary end of a run goes through
// SafeExit, which belongs to the driver: it prints the query verdict, waits
// for Return under -wait, removes the result file of the database-support
// mode and exits with the given code. Lower folders call SafeExit through
// this declaration only; its definition lives in src/driver.
#pragma once

// Ends the process for a broken invariant: "An internal error occurred
// (<text>)." plus a contact line on standard error, exit code 99.
[[noreturn]] void InternalError(const char *text);

// The driver's end of run (defined in src/driver).
[[noreturn]] void SafeExit(int code);
