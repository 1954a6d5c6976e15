/*
 * Turns command-line text into checked values. ParseArgs sorts the arguments into positionals and
 * options by looking each one up in a table of OptionDef, and OptionHelp prints the same kind of
 * table, so a definition serves both. Option values are stored as plain text; the value parsers
 * below turn such text into numbers, factors and sizes and report bad input by returning false.
 * Nothing here keeps state between calls.
 */
#include "args.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>

namespace tzm_tool {

const OptionDef kOptClass = {"--class", nullptr, "C",
                              "run class C (generic, mmx, sse or sse2) instead of the bound one"};
const OptionDef kOptCompare = {
    "--compare", nullptr, nullptr,
    "also run every class and count the bytes each differs from generic"};
const OptionDef kOptMaxPixels = {
    "--max-pixels", nullptr, "N",
    "allow pictures of up to N pixels (default 67108864 = 8192x8192, at most 268435456)"};
const OptionDef kOptJobs = {
    "--jobs", nullptr, "N",
    "run N files or frames at once (default: the processor count)"};
// Having an alias, this option is stored under "--output-dir" even when "-o" was typed, so look it
// up by the long name.
const OptionDef kOptOutputDir = {
    "--output-dir", "-o", "DIR",
    "write one output per input into DIR (created if missing); every IN then is an input, a "
    "folder standing for the pictures in it"};
const OptionDef kOptFormat = {
    "--format", nullptr, "F",
    "with -o: the outputs' format, png, ppm or jpg (default: the input's)"};
const OptionDef kOptQuality = {"--quality", nullptr, "N",
                                "JPEG outputs: quality 1..100 (default 90)"};
const OptionDef kOptAutoOrient = {
    "--auto-orient", nullptr, nullptr,
    "turn JPEG inputs as their EXIF orientation asks (default: keep the samples as stored, "
    "with a note)"};

namespace {

const OptionDef* FindOption(const std::vector<const OptionDef*>& table, const std::string& arg) {
  // Names must match in full; abbreviations are not recognised.
  for (const OptionDef* o : table) {
    if (arg == o->name || (o->alias != nullptr && arg == o->alias)) return o;
  }
  return nullptr;
}

}  // namespace

bool ParseArgs(int argc, char** argv, int first, const std::vector<const OptionDef*>& table,
               const std::string& command, Args* args, std::string* error) {
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    // A bare "--" also counts as long and is looked up like any other name.
    const bool isLong = arg.size() >= 2 && arg.compare(0, 2, "--") == 0;
    // Just a dash and one ASCII letter make a short option, so "-", "-5" and "-ofile" are
    // positional.
    const bool isShort = arg.size() == 2 && arg[0] == '-' &&
                         ((arg[1] >= 'a' && arg[1] <= 'z') || (arg[1] >= 'A' && arg[1] <= 'Z'));
    if (!isLong && !isShort) {
      args->positional.push_back(arg);
      continue;
    }
    std::string value;
    bool hasValue = false;
    // The first '=' splits, so "--name=a=b" has the value "a=b". hasValue is kept apart from the
    // text because "--name=" gives a value that is empty.
    const size_t eq = isLong ? arg.find('=') : std::string::npos;
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      hasValue = true;
    }
    const OptionDef* o = FindOption(table, arg);
    if (o == nullptr) {
      *error = "unknown option " + arg + " for " + command;
      return false;
    }
    if (o->value == nullptr && hasValue) {
      *error = "option " + arg + " takes no value";
      return false;
    }
    if (o->value != nullptr && !hasValue) {
      if (i + 1 >= argc) {
        *error = "option " + arg + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like, even with a leading dash, and the
      // increment keeps the loop from reading it again.
      value = argv[++i];
    }
    // Keyed by the long name, so "-o" followed by "--output-dir" is a repeat too.
    if (args->values.count(o->name) != 0) {
      *error = std::string("option ") + o->name + " given twice";
      return false;
    }
    args->values[o->name] = value;
  }
  return true;
}

std::string OptionHelp(const std::vector<const OptionDef*>& table) {
  // The texts are wrapped at word boundaries to 80 columns, after a
  // 20-column head.
  constexpr size_t kIndent = 20, kWidth = 80;
  std::string text;
  for (const OptionDef* o : table) {
    std::string line = "  ";
    if (o->alias != nullptr) line += std::string(o->alias) + ", ";
    line += o->name;
    if (o->value != nullptr) line += std::string(" ") + o->value;
    // "  --jobs N" is padded to column 20. "  -o, --output-dir DIR" has 22 characters, so it gets
    // a line of its own and its text starts on the next.
    if (line.size() < kIndent) {
      line.resize(kIndent, ' ');
    } else {
      text += line + "\n";
      line = std::string(kIndent, ' ');
    }
    bool first = true;
    for (const std::string& word : Split(o->help, ' ')) {
      // The first word of a line is placed without a width test, so a word too long for the column
      // overflows instead of looping or leaving an empty line.
      if (!first && line.size() + 1 + word.size() > kWidth) {
        text += line + "\n";
        line = std::string(kIndent, ' ');
        first = true;
      }
      if (!first) line += ' ';
      line += word;
      first = false;
    }
    text += line + "\n";
  }
  return text;
}

bool ParseInt64(const std::string& text, int64_t lo, int64_t hi, int64_t* value) {
  if (text.empty() || text[0] == ' ') return false;
  char* end = nullptr;
  // strtoll reports overflow through errno and does not clear it on success, so an old error would
  // otherwise look like a new one.
  errno = 0;
  const long long v = strtoll(text.c_str(), &end, 10);
  // The end check refuses trailing text such as "12x". The result is stored on success only.
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  *value = v;
  return true;
}

bool ParseInt(const std::string& text, long lo, long hi, int32_t* value) {
  int64_t v = 0;
  // The bounds must lie within int32_t, or the cast below could change the number.
  if (!ParseInt64(text, lo, hi, &v)) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// strtod alone would also take hexadecimal ("0x10"), "inf", "nan" and
// values that overflow to infinity.
bool ParseDouble(const std::string& text, double* value) {
  if (text.empty() || text.find_first_of("xXpP") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  *value = strtod(text.c_str(), &end);
  // Unlike in ParseInt64, the result is already stored here: "1.5x" returns false but leaves 1.5
  // behind.
  return *end == '\0' && errno != ERANGE && isfinite(*value);
}

bool ParseFactor(const std::string& text, double* value) {
  // "50%" becomes 50 / 100 = 0.5; a lone "%" leaves an empty number and is refused.
  if (!text.empty() && text.back() == '%') {
    if (!ParseDouble(text.substr(0, text.size() - 1), value)) return false;
    *value /= 100.0;
    return true;
  }
  return ParseDouble(text, value);
}

std::vector<std::string> Split(const std::string& text, char sep) {
  // Starting with one part keeps empty fields: "640x" gives "640" and "", and an empty text gives
  // one empty part. ParseSizeText relies on this.
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == sep) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

bool ParseSize(const std::string& text, int32_t maxSide, int32_t* width, int32_t* height) {
  const std::vector<std::string> p = Split(text, 'x');
  return p.size() == 2 && ParseInt(p[0], 1, maxSide, width) && ParseInt(p[1], 1, maxSide, height);
}

bool ParseSizeText(const std::string& text, int32_t maxSide, int32_t* width, int32_t* height) {
  const std::vector<std::string> p = Split(text, 'x');
  // "x" alone is refused. A typed 0 is below the lower bound of 1, so on success a 0 can only mean
  // a side left out.
  if (p.size() != 2 || (p[0].empty() && p[1].empty())) return false;
  *width = *height = 0;
  return (p[0].empty() || ParseInt(p[0], 1, maxSide, width)) &&
         (p[1].empty() || ParseInt(p[1], 1, maxSide, height));
}

std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    // The range test does not depend on the locale and leaves the bytes of non-ASCII characters
    // alone.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace tzm_tool
