// The tzm command line: each command's options as one table, which drives
// both the parser and the help; and the parsers of the values.
#ifndef TZM_TOOLS_ARGS_H
#define TZM_TOOLS_ARGS_H

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace tzm_tool {

// One option: its long name, an optional one-letter alias, the name of its
// value (null for a flag) and its help text (lines after the first start
// with the indentation the help gives them).
struct OptionDef {
  const char* name;   // "--scale"
  const char* alias;  // "-o", or null
  const char* value;  // "X[,Y]", or null for a flag
  const char* help;
};

// The options shared by several commands.
extern const OptionDef kOptClass;
extern const OptionDef kOptCompare;
extern const OptionDef kOptMaxPixels;
extern const OptionDef kOptJobs;
extern const OptionDef kOptOutputDir;
extern const OptionDef kOptFormat;
extern const OptionDef kOptQuality;
extern const OptionDef kOptAutoOrient;

// The command line after the subcommand: positional arguments and options
// by long name (a flag's value is "").
struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;

  bool Has(const char* name) const { return values.count(name) != 0; }
  const std::string& Get(const char* name) const { return values.at(name); }
};

// Splits argv[first..argc) by the option table. Valued options take
// "--name value" or "--name=value", an alias "-o value"; a lone "-" is a
// positional argument (standard input or output). False, with a one-line
// reason, for an option the table lacks, a missing value, a value given to
// a flag or an option given twice.
bool ParseArgs(int argc, char** argv, int first, const std::vector<const OptionDef*>& table,
               const std::string& command, Args* args, std::string* error);

// The help lines of a table, as "  --name VALUE      text".
std::string OptionHelp(const std::vector<const OptionDef*>& table);

bool ParseInt64(const std::string& text, int64_t lo, int64_t hi, int64_t* value);
bool ParseInt(const std::string& text, long lo, long hi, int32_t* value);

// A finite number in decimal notation.
bool ParseDouble(const std::string& text, double* value);

// A factor as a number or a percentage ("0.5", "50%").
bool ParseFactor(const std::string& text, double* value);

// Splits "a<sep>b<sep>..." into its parts.
std::vector<std::string> Split(const std::string& text, char sep);

// "WxH", each 1..maxSide.
bool ParseSize(const std::string& text, int32_t maxSide, int32_t* width, int32_t* height);

// "WxH", "Wx" or "xH": a missing side is 0 (to follow the aspect ratio).
bool ParseSizeText(const std::string& text, int32_t maxSide, int32_t* width, int32_t* height);

// The text in lower case (ASCII letters only).
std::string Lower(const std::string& text);

}  // namespace tzm_tool

#endif  // TZM_TOOLS_ARGS_H
