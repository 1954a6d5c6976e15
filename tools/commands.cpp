// The table of the tzm subcommands: each one's synopses, help and option
// table (which drives both its parser and its help), and what runs it.
// The commands themselves are in cmd_*.cpp.
#include "commands.h"

#include "command_support.h"

namespace tzm_tool {
namespace {

// The options of one command each; the shared ones are in args.cpp.
const OptionDef kOptFrame = {"--frame", nullptr, "N",
                              "convert frame N (from 0) of IN (default 0, or every frame for a "
                              "numbered OUT or -o)"};
// yuv2rgb and resize both spell an option --size but mean different things: here it is the size of
// the raw input, in kOptSize the size of the output. Each command therefore lists exactly one of
// the two in its table; listing both in one command would make the name ambiguous.
const OptionDef kOptYuvSize = {"--size", nullptr, "WxH",
                                "the size of raw I420 inputs, in place of the WIDTHxHEIGHT "
                                "argument (with -o)"};
// The synopses of resize offer --scale and --size as alternatives. This entry does not express
// that, so a change to either one has to keep the synopses in step.
const OptionDef kOptScale = {"--scale", nullptr, "X[,Y]",
                              "factors, as numbers or percentages: 0.5, 50%, 2,1.5"};
// When only one side is given, the aspect ratio comes from the region of --roi, not from the whole
// picture.
const OptionDef kOptSize = {"--size", nullptr, "WxH",
                             "output size; Wx or xH keeps the aspect ratio of the region"};
const OptionDef kOptMethod = {
    "--method", nullptr, "M",
    "auto (default: super when both factors reduce, linear otherwise), nearest, linear "
    "(bilinear), cubic (bicubic) or super (area, box: area averaging, reductions only), in any "
    "letter case; or a raw code"};
const OptionDef kOptRoi = {"--roi", nullptr, "x,y,w,h",
                            "the source region (default the whole picture)"};

// Shared by resize and dct, so the wording has to hold for both; dct can also run without an OUT.
const char kPictureInputs[] =
    "IN: PNG (any colour type; alpha dropped and 16-bit samples reduced, each with a\n"
    "note), JPEG (baseline or progressive, 8-bit; grey expanded to RGB with a note;\n"
    "CMYK and 12-bit refused) or binary PPM with maxval 255; - reads standard input.\n"
    "OUT: .png, .jpg or .ppm, written through a temporary file and renamed into\n"
    "place; - writes a PPM to standard output (the report then goes to stderr).\n"
    "-o DIR: IN... are files or folders; each output is DIR/NAME.EXT, EXT the input's\n"
    "or --format's; a progress line shows on a terminal; failed files are reported\n"
    "and counted, the others written.\n";

// Separate from kPictureInputs because yuv2rgb reads streams of frames: one input can give many
// outputs, hence the numbered names.
const char kYuvInputs[] =
    "IN: a YUV4MPEG2 stream (.y4m: 4:2:0 chroma C420jpeg, C420mpeg2, C420paldv or\n"
    "C420, progressive), or raw planar I420 of the size given; - reads standard\n"
    "input.\n"
    "OUT: .png, .jpg or .ppm; a name with %d, %Nd or %0Nd (out-%04d.png) takes every\n"
    "frame, numbered from 0; - writes a PPM to standard output.\n"
    "-o DIR: each input's frames go to DIR/NAME-0000.png and on (DIR/NAME.png with\n"
    "--frame).\n";

}  // namespace

// The table is a function-local static, built on the first call and kept until the program ends.
// References to it, and the Command pointers FindCommand takes from it, therefore stay valid for
// the whole run.
const std::vector<Command>& Commands() {
  // The entries are filled by position, in the order of the fields of Command: name, synopses,
  // about, inputs, options, run. A null for inputs, as in info and demo, marks a command that
  // takes no picture. Begin hands the options list to ParseArgs, so a new shared option has to be
  // added to the list of each command that should take it. The lists hold pointers to the
  // definitions, not copies.
  static const std::vector<Command> kCommands = {
      {"info",
       {"info [--class C] [--compare]"},
       "Shows the processor (vendor, family, features, the type they make and its\n"
       "class), the class the library bound and the classes in this build. With\n"
       "--compare, runs every export on small random inputs, class by class.\n",
       nullptr,
       {&kOptClass, &kOptCompare},
       CmdInfo},
      {"yuv2rgb",
       {"yuv2rgb IN.y4m OUT [--frame N] [options]",
        "yuv2rgb IN.yuv WIDTHxHEIGHT OUT [--frame N] [options]",
        "yuv2rgb IN... -o DIR [--size WxH] [options]"},
       "Converts YUV 4:2:0 pictures (full range) to RGB: frames of a YUV4MPEG2 stream,\n"
       "whose header gives the size, or raw planar I420 pictures (Y, then U, then V,\n"
       "each packed; chroma halved both ways, rounded up) of the given size, one after\n"
       "the other in IN. One frame (--frame N, default 0) goes to OUT; a numbered OUT\n"
       "or -o takes every frame.\n",
       kYuvInputs,
       {&kOptFrame, &kOptOutputDir, &kOptYuvSize, &kOptJobs, &kOptFormat, &kOptQuality,
        &kOptMaxPixels, &kOptClass, &kOptCompare},
       CmdYuv2Rgb},
      {"resize",
       {"resize IN OUT (--scale X[,Y] | --size WxH) [--method M] [--roi x,y,w,h]",
        "resize IN... -o DIR (--scale X[,Y] | --size WxH) [options]"},
       "Resizes a picture (or its region --roi) by factors or to a size. The default\n"
       "method, auto, averages the area of each output pixel when the picture shrinks\n"
       "both ways (thin lines stay lines) and interpolates linearly otherwise.\n",
       kPictureInputs,
       {&kOptScale, &kOptSize, &kOptMethod, &kOptRoi, &kOptOutputDir, &kOptJobs, &kOptFormat,
        &kOptQuality, &kOptAutoOrient, &kOptMaxPixels, &kOptClass, &kOptCompare},
       CmdResize},
      {"dct",
       {"dct IN [OUT] [options]", "dct IN... -o DIR [options]"},
       "Runs the forward and the inverse 8x8 DCT on every block of the picture's luma\n"
       "and reports the round trip's error; OUT receives the luma after the round trip.\n",
       kPictureInputs,
       {&kOptOutputDir, &kOptJobs, &kOptFormat, &kOptQuality, &kOptAutoOrient, &kOptMaxPixels,
        &kOptClass, &kOptCompare},
       CmdDct},
      {"demo",
       {"demo [OUTDIR] [--class C]"},
       "Writes sample pictures of every operation into OUTDIR (default tzm-demo) and\n"
       "prints, per class, the time and how many bytes differ from the generic class.\n",
       nullptr,
       {&kOptClass, &kOptCompare},
       CmdDemo},
  };
  return kCommands;
}

// Exact, case-sensitive match by linear search: "resize" is found, "Resize" is not. Returns null
// for an unknown name, so the result must be tested before use; the caller does not own it.
const Command* FindCommand(const std::string& name) {
  for (const Command& c : Commands()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

}  // namespace tzm_tool
