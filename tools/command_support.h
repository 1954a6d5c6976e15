// What the tzm subcommands share: the options every command with pictures
// takes, the start of a run, the messages of failed calls, the one step
// from an RGB picture to an output, and the pieces of a batch (-o DIR).
#ifndef TZM_TOOLS_COMMAND_SUPPORT_H
#define TZM_TOOLS_COMMAND_SUPPORT_H

#include <stdint.h>
#include <stdio.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "args.h"
#include "batch.h"
#include "commands.h"
#include "image_io.h"
#include "kernels.h"
#include "operations.h"

namespace tzm_tool {

// The options every command with pictures shares, once parsed.
struct Common {
  int64_t maxPixels = kDefaultMaxPixels;
  bool compare = false;
  bool batch = false;  // -o DIR
  std::string outDir;
  int jobs = 1;
  std::string format;  // -o: "png", "ppm" or "jpg"; "" for the input's
  WriteOptions write;
  bool autoOrient = false;
};

// "MESSAGE (tzm CMD --help shows the usage)" on stderr; exit status 2.
int UsageError(const Command& c, const std::string& message);
int WrongCount(const Command& c);

// Parses the command line through the command's table and applies the
// shared options (binding --class for the rest of the run); 0 or an exit
// code.
int Begin(const Command& c, int argc, char** argv, Args* args, Common* common);

// Fails unless the kernels implement every export in `needs`.
int RequireExports(const Kernels& k, std::initializer_list<Export> needs);

// "EXPORT returned STATUS: meaning".
std::string StatusMessage(Export e, Status s);

// Exit status 2 unless the output's name gives a format the tool writes.
int CheckOutputName(const std::string& path);

// Where a command's report goes: stderr when the picture itself goes to stdout.
FILE* ReportStream(const std::string& out);

// The one step from an RGB picture to an output file (or "-").
bool WritePicture(const std::string& out, const RgbImage& image, const Common& common,
                  std::string* error);

// The read limits and settings the options ask for.
ReadContext ContextFor(const Common& common);

// "class sse2, 1.25 s": what ran and for how long.
std::string RanFor(double seconds);

// A class's result for --compare.
Output RgbOutput(Status status, RgbImage* image);

// The extensions of the pictures a folder input stands for.
extern const std::vector<const char*> kPictureExtensions;

// The output of an input in the -o folder: its stem and suffix with the
// --format's extension, or with its own when it is a picture extension
// (else `fallback`).
std::string OutputIn(const Common& common, const std::string& input, const std::string& suffix,
                     const char* fallback);

// The summary line of a batch on standard output (none when nothing was
// written).
void PrintBatchSummary(const Command& c, size_t total, size_t failed, const char* unit,
                       const Common& common, double seconds);

// The files of a batch: inputs expanded, outputs named, clashes refused, the
// folder made. Errors of the arguments are printed and counted in *failed;
// false when the folder cannot be made.
bool PrepareBatch(const Common& common, const std::vector<std::string>& args,
                  const std::vector<const char*>& extensions, const char* fallback,
                  std::vector<BatchFile>* files, size_t* failed);

// The commands, each run by the table in commands.cpp.
int CmdInfo(const Command& c, int argc, char** argv);
int CmdYuv2Rgb(const Command& c, int argc, char** argv);
int CmdResize(const Command& c, int argc, char** argv);
int CmdDct(const Command& c, int argc, char** argv);
int CmdDemo(const Command& c, int argc, char** argv);

}  // namespace tzm_tool

#endif  // TZM_TOOLS_COMMAND_SUPPORT_H
