// The tzm subcommands: what each is called, its synopsis, help and option
// table, and what runs it.
#ifndef TZM_TOOLS_COMMANDS_H
#define TZM_TOOLS_COMMANDS_H

#include <stdio.h>

#include <string>
#include <vector>

#include "args.h"

namespace tzm_tool {

struct Command {
  const char* name;
  std::vector<const char*> synopses;  // after "tzm "
  const char* about;                  // what it does, a few lines
  const char* inputs;                 // what IN and OUT may be, or null
  std::vector<const OptionDef*> options;
  int (*run)(const Command& command, int argc, char** argv);
};

const std::vector<Command>& Commands();
const Command* FindCommand(const std::string& name);

// Usage of every command (tzm --help), and one command's help.
void PrintUsage(FILE* to);
void PrintCommandHelp(const Command& c);
void PrintVersion();

}  // namespace tzm_tool

#endif  // TZM_TOOLS_COMMANDS_H
