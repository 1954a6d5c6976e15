// Pieces of the tzm command line shared by the subcommands and the demo.
#ifndef TZM_TOOLS_CLI_H
#define TZM_TOOLS_CLI_H

#include <stdio.h>

#include <string>

#include "operations.h"

namespace tzm_tool {

// Exit codes: 0 done, 1 the operation failed (reading, writing, memory or a
// library status), 2 bad command line.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The text with control characters shown as escapes (\n, \t, \r, \xHH),
// so that a file name cannot split a message over lines.
std::string Printable(const std::string& text);

// Prints "tzm: message" to stderr, control characters escaped, and
// returns code.
int Fail(const std::string& message, int code = kExitFailed);

// Prints "tzm: note: message" to stderr, control characters escaped.
void Note(const std::string& message);

// Flushes standard output and error at the end of a run: a failed write
// makes a successful run's exit code 1 (with a message, when standard
// error still works).
int FinishStreams(int code);

// One line per class of a comparison with the generic class.
void PrintComparison(const Comparison& cmp, FILE* to = stdout);

// Short form for the demo table: "0", "12 (0.01 %)", "-" (not run), "n/a".
std::string DifferenceCell(const Comparison& cmp, int32_t cpuClass);

// The demo: writes its pictures into dir.
int RunDemo(const std::string& dir);

// The info lines about the processor and the binding.
void PrintInfo();

}  // namespace tzm_tool

#endif  // TZM_TOOLS_CLI_H
