#pragma once

// The program's exit status, one rule for every subcommand (--help and the man page state it
// from exitStatusLines).
enum ExitStatus : int {
    kExitSuccess = 0,
    kExitFailure = 1,  // the run failed: a file, the module, the data
    kExitUsage = 2,    // a bad command line; the usage follows the error on standard error
};

// Ended by signal n: 128 + n, as a shell reports a program the signal killed.
constexpr int exitStatusForSignal(int signal) {
    return 128 + signal;
}

struct ExitStatusLine {
    const char* status;
    const char* meaning;
};
inline constexpr ExitStatusLine kExitStatusLines[] = {
    {"0", "success"},
    {"1", "the run failed: a file, the module or the data"},
    {"2",
     "a bad command line: an unparsable, missing or out-of-range value, an unknown or missing "
     "subcommand (a bare call too); the usage follows the error on standard error"},
    {"128+n", "ended by signal n (130 for Ctrl-C)"},
};
