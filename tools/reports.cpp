// The tool's reports: messages on standard error, the comparison of the
// classes, the processor and binding (info), the version and the help.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "cli.h"
#include "commands.h"
#include "dispatch/inspect.h"
#include "kernels.h"
#include "operations.h"

#ifndef TZM_TOOL_ACCEPTED_VENDOR
#error "TZM_TOOL_ACCEPTED_VENDOR must give the vendor the library accepts"
#endif

namespace tzm_tool {

// Keeps a message on one line, whatever file names or arguments it quotes. Bytes from 0x80 up pass
// unchanged, so UTF-8 text stays readable; a backslash is not escaped, so the result cannot be
// converted back unambiguously.
std::string Printable(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Where char is signed, a byte from 0x80 up would be negative: it would look like a control
    // character and index kHex out of range.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7f) {
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += "\\x";
      // High digit first: byte 0x1b gives 1 and 11, written as \x1b.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Returns the code it was given, so a caller can report and leave in one statement: return
// Fail(...).
int Fail(const std::string& message, int code) {
  fprintf(stderr, "tzm: %s\n", Printable(message).c_str());
  return code;
}

void Note(const std::string& message) {
  fprintf(stderr, "tzm: note: %s\n", Printable(message).c_str());
}

// Has to run after the last report, as main does it, because buffered text may only meet a write
// error when it is flushed.
int FinishStreams(int code) {
  // A report that could not be written is a failed run, not a silent one.
  const bool outFailed = fflush(stdout) != 0 || ferror(stdout) != 0;
  // Saved at once, since the stdio calls inside Fail may change errno before strerror reads it.
  const int outErr = errno;
  if (outFailed) {
    Fail(std::string("cannot write to standard output: ") + strerror(outErr));
    // Only success is turned into a failure; a run that already ended with another code, such as
    // kExitUsage, keeps it.
    if (code == kExitOk) code = kExitFailed;
  }
  // Checked after the message above, which itself goes to stderr. With stderr failing there is
  // nowhere left to report, so only the exit code shows it.
  if (fflush(stderr) != 0 || ferror(stderr) != 0) {
    if (code == kExitOk) code = kExitFailed;
  }
  return code;
}

namespace {

const char kAcceptedVendor[] = TZM_TOOL_ACCEPTED_VENDOR;

// Exit codes, as every help text lists them.
const char kExitCodesHelp[] =
    "exit status: 0 done; 1 the operation failed (reading, writing, memory or a\n"
    "library status; with several files, any of them); 2 bad command line\n";

// What each processor type stands for.
const char* CpuTypeMeaning(tzm::CpuType type) {
  switch (type) {
    case tzm::CpuTypeOther:
      return "no CPUID, another vendor, a family other than 5, 6, 7 and 15, or family 15 "
             "without SSE2";
    case tzm::CpuTypeFamily5:
      return "family 5 without MMX";
    case tzm::CpuTypeFamily5Mmx:
      return "family 5 with MMX";
    case tzm::CpuTypeFamily6:
      return "family 6 without MMX, SSE and SSE2";
    case tzm::CpuTypeFamily6Mmx:
      return "family 6 with MMX, without SSE and SSE2";
    case tzm::CpuTypeFamily6Sse:
      return "family 6 with SSE, without SSE2";
    case tzm::CpuTypeSse2:
      return "family 6 with SSE2, or family 15 with SSE2 and one logical processor";
    case tzm::CpuTypeSse2MultiLogical:
      return "family 15 with SSE2 and several logical processors";
    case tzm::CpuTypeFamily7:
      return "family 7, whatever its features";
  }
  // Reached only by a value outside the enumerators listed above.
  return "unknown";
}

}  // namespace

// Prints one row per class, including those that did not run, so a reader can tell a class that
// agrees from one that was skipped.
void PrintComparison(const Comparison& cmp, FILE* to) {
  fprintf(to, "class (schedule)  status                  differs from generic\n");
  for (int32_t c = 0; c < tzm::kCpuClassCount; ++c) {
    const ClassOutcome& o = cmp.outcome[c];
    std::string status = "-", detail;
    switch (o.state) {
      case ClassOutcome::kNotBuilt:
        detail = "not run: not in this build";
        break;
      case ClassOutcome::kProcessorLacks:
        detail = "not run: this processor cannot run it";
        break;
      case ClassOutcome::kRan:
        // Keeps the first word of the status text. Without a space, find returns npos and substr
        // keeps the whole text.
        status = StatusText(o.status).substr(0, StatusText(o.status).find(' '));
        // Tested before compared, because CompareClasses leaves that flag false for the generic
        // class, which would otherwise read as a failed comparison.
        if (c == tzm::CpuClassGeneric) {
          detail = "reference, " + std::to_string(cmp.totalBytes) + " bytes";
          if (cmp.totalCoefficients > 0) {
            detail += ", " + std::to_string(cmp.totalCoefficients) + " coefficients";
          }
        } else if (!o.compared) {
          detail = "not compared (a call failed)";
        } else {
          char text[96];
          // 30 differing bytes of 12000 print as "30 bytes (0.25 %)". Results of unequal length
          // count as the longer length, so the share can pass 100 %. An empty reference prints
          // 0.00 instead of dividing by zero.
          snprintf(text, sizeof(text), "%zu bytes (%.2f %%)", o.bytesDiffer,
                   cmp.totalBytes ? 100.0 * o.bytesDiffer / cmp.totalBytes : 0.0);
          detail = text;
          // Operations without coefficients leave the total at 0; the test drops that part of the
          // row and also protects the division.
          if (cmp.totalCoefficients > 0) {
            snprintf(text, sizeof(text), ", %zu coefficients (%.2f %%)", o.coefficientsDiffer,
                     100.0 * o.coefficientsDiffer / cmp.totalCoefficients);
            detail += text;
          }
        }
        break;
    }
    std::string name = ClassName(c);
    // CompareClasses sets the schedule just before a class runs, so classes that were skipped show
    // their bare name.
    if (cmp.schedule[c] != nullptr) name += std::string(" (") + cmp.schedule[c] + ")";
    // The widths match the header line printed first; change both together.
    fprintf(to, "%-17s %-23s %s\n", name.c_str(), status.c_str(), detail.c_str());
  }
}

// The short form of a PrintComparison row, for a table cell. It looks at bytes only, not at
// coefficients, and cpuClass must be a valid index into outcome.
std::string DifferenceCell(const Comparison& cmp, int32_t cpuClass) {
  const ClassOutcome& o = cmp.outcome[cpuClass];
  if (o.state != ClassOutcome::kRan) return "-";
  if (cpuClass == tzm::CpuClassGeneric) return "ref";
  if (!o.compared) return "n/a";
  // Exact agreement is a bare 0, which sets it apart from a tiny difference: 1 byte of 1000000
  // prints as "1 (0.00 %)".
  if (o.bytesDiffer == 0) return "0";
  char text[64];
  snprintf(text, sizeof(text), "%zu (%.2f %%)", o.bytesDiffer,
           cmp.totalBytes ? 100.0 * o.bytesDiffer / cmp.totalBytes : 0.0);
  return text;
}

// The export names of the schedule lines, in the order of tzm::Export.
const char* const kExportShortNames[tzm::kExportCount] = {"dct-inverse", "dct-forward", "resize",
                                                          "yuv420-to-rgb"};

// The instruction-set features the schedules look for, and per export the
// schedule each class runs now (marked *) beside the others it has; those
// this processor cannot run are in parentheses.
void PrintSchedules() {
  static const struct {
    uint32_t bit;
    const char* name;
  } kFeatures[] = {{tzm::kFeatureSse2, "sse2"},   {tzm::kFeatureSsse3, "ssse3"},
                   {tzm::kFeatureSse41, "sse4.1"}, {tzm::kFeatureAvx2, "avx2"},
                   {tzm::kFeatureAvx512bw, "avx512bw"}, {tzm::kFeatureNeon, "neon"}};
  const uint32_t features = tzm::ProcessorFeatures();
  std::string have;
  for (const auto& f : kFeatures) {
    // Each name brings its own leading space, which is why the format below has none after the
    // colon.
    if ((features & f.bit) != 0) have += std::string(" ") + f.name;
  }
  printf("schedule features:%s\n", have.empty() ? " none" : have.c_str());
  const int32_t bound = BoundClass();
  for (int32_t e = 0; e < tzm::kExportCount; ++e) {
    const tzm::Export ex = static_cast<tzm::Export>(e);
    // A negative class cannot be used to look up a schedule, so the lines per export are then left
    // out.
    if (bound >= 0) {
      printf("%-19s%s\n", (std::string(kExportShortNames[e]) + ":").c_str(),
             tzm::BoundScheduleName(ex, static_cast<tzm::CpuClass>(bound)));
    }
  }
  printf("schedules per class (* bound, ( ) not on this processor):\n");
  for (int32_t c = 0; c < tzm::kCpuClassCount; ++c) {
    const tzm::CpuClass cls = static_cast<tzm::CpuClass>(c);
    // Having a resize implementation stands for the class being in the build; other classes get no
    // line.
    if (tzm::ClassImplementation(tzm::ExportResize, cls) == nullptr) continue;
    std::string line;
    for (int32_t e = 0; e < tzm::kExportCount; ++e) {
      const tzm::Export ex = static_cast<tzm::Export>(e);
      line += std::string(e == 0 ? "" : ",") + " " + kExportShortNames[e];
      for (int32_t i = 0; i < tzm::ScheduleCount(ex, cls); ++i) {
        const char* const name = tzm::ScheduleAt(ex, cls, i)->name;
        // With schedules a, b and c, where b is bound and c cannot run here, the line reads "a b*
        // (c)".
        if (!tzm::ProcessorHasSchedule(ex, cls, i)) {
          line += std::string(" (") + name + ")";
        } else {
          line += std::string(" ") + name + (tzm::BoundSchedule(ex, cls) == i ? "*" : "");
        }
      }
    }
    printf("  %-8s%s\n", (std::string(ClassName(cls)) + ":").c_str(), line.c_str());
  }
}

void PrintInfo() {
  const tzm::ProcessorReport r = tzm::DescribeProcessor();
  printf("architecture:      %s\n", tzm::ArchitectureName());
  printf("cpuid:             %s\n", r.hasCpuid ? "yes" : "no");
  // Vendor, family and features are CPUID results, so without CPUID these lines are left out; the
  // type and class lines below are printed in either case.
  if (r.hasCpuid) {
    printf("vendor:            %s (%s)\n", r.vendor,
           r.vendorAccepted ? "accepted" : "not accepted: generic class only");
    printf("family:            %d (CPUID leaf 1, EAX bits 8 to 11; the extended family is not "
           "read)\n",
           r.info.family);
    printf("features:          mmx %s, sse %s, sse2 %s, several logical processors %s\n",
           r.info.hasMmx ? "yes" : "no", r.info.hasSse ? "yes" : "no",
           r.info.hasSse2 ? "yes" : "no", r.info.multiLogical ? "yes" : "no");
  }
  printf("processor type:    %d (%s)\n", static_cast<int>(r.type), CpuTypeMeaning(r.type));
  printf("processor class:   %s (the class of type %d)\n", ClassName(r.cpuClass),
         static_cast<int>(r.type));
  // Asked from BoundClass separately, not taken from the report, so the class that fits the
  // processor and the one in use can be read side by side.
  printf("class bound:       %s\n", ClassName(BoundClass()));
  std::string classes;
  for (const tzm::CpuClass c : CompleteClasses()) classes += std::string(" ") + ClassName(c);
  printf("classes in build: %s\n", classes.empty() ? " none" : classes.c_str());
  PrintSchedules();
}

// The stream is a parameter because help that was asked for goes to stdout, while a missing
// command prints the same text to stderr with kExitUsage.
void PrintUsage(FILE* to) {
  fputs("usage: tzm COMMAND [ARGUMENTS] [OPTIONS]\n", to);
  for (const Command& c : Commands()) {
    for (const char* s : c.synopses) fprintf(to, "       tzm %s\n", s);
  }
  fputs(
      "       tzm --version | tzm COMMAND --help\n"
      "IN: PNG, JPEG or binary PPM (- for standard input); OUT: .png, .jpg or .ppm\n"
      "(- for a PPM on standard output); -o DIR writes one output per input into DIR\n",
      to);
  fputs(kExitCodesHelp, to);
}

void PrintCommandHelp(const Command& c) {
  printf("usage:");
  for (size_t i = 0; i < c.synopses.size(); ++i) {
    // The first synopsis follows "usage:" on its line; later ones get six spaces, the width of
    // that word, so that they line up.
    printf("%s tzm %s\n", i == 0 ? "" : "      ", c.synopses[i]);
  }
  printf("\n%s\noptions:\n%s", c.about, OptionHelp(c.options).c_str());
  // inputs may be null, and the section is then omitted. The other texts are printed
  // unconditionally, so a command must provide them.
  if (c.inputs != nullptr) printf("\n%s", c.inputs);
  printf("\n%s", kExitCodesHelp);
}

void PrintVersion() {
  printf("tzm %s\n", TZM_VERSION_STRING);
  printf("class bound:       %s\n", ClassName(BoundClass()));
  // The vendor is fixed when the tool is compiled, whereas the class above is looked up at run
  // time.
  printf("accepted vendor:   %s (vector classes bind on this vendor's processors only)\n",
         kAcceptedVendor);
}

}  // namespace tzm_tool
