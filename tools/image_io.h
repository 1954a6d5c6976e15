// Pictures on disk for the tzm tool: PNG (through libpng) and binary PPM in,
// PNG or PPM out by extension, raw files, and directories. "-" names
// standard input or output.
//
// Every reader reads only what the header (or the size given) calls for,
// growing its buffers as the data arrives, so that a short file declaring a
// huge picture, or an endless input, costs no more memory than its data.
#ifndef TZM_TOOLS_IMAGE_IO_H
#define TZM_TOOLS_IMAGE_IO_H

#include <stdint.h>
#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

namespace tzm_tool {

// Largest width or height the tool accepts: keeps every row stride and
// byte count of a picture within 32 bits.
constexpr int kMaxDimension = 16384;

// Pixel count a picture may have unless --max-pixels allows more:
// 64 Mi pixels (8192 x 8192, 192 MiB of RGB).
constexpr int64_t kDefaultMaxPixels = int64_t{1} << 26;

// The most --max-pixels can allow: every picture within the per-side limit.
constexpr int64_t kMaxPixelsCeiling = int64_t{kMaxDimension} * kMaxDimension;

// An 8-bit RGB picture, rows packed (stride 3 x width).
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  void Resize(int w, int h) {
    width = w;
    height = h;
    rgb.assign(static_cast<size_t>(3) * w * h, 0);
  }
  uint8_t* Row(int y) { return rgb.data() + static_cast<size_t>(3) * width * y; }
  const uint8_t* Row(int y) const { return rgb.data() + static_cast<size_t>(3) * width * y; }
};

// The limit a read works under, and what it had to change or leave out of
// the picture (one line each, for the user).
struct ReadContext {
  int64_t maxPixels = kDefaultMaxPixels;
  // Turn JPEGs as their EXIF orientation asks.
  bool autoOrient = false;
  // Called with the picture's size (as it will be returned) once a header
  // has given it, before the samples are read; false, with *error set,
  // ends the read. For a command to refuse what it would make of the
  // picture without reading it all.
  std::function<bool(int64_t width, int64_t height, std::string* error)> checkSize;
  std::vector<std::string> notes;
};

// Appends one row of bytes to a picture whose final size is known, growing
// the buffer geometrically but never beyond that size.
void AppendRow(const uint8_t* row, size_t rowBytes, size_t finalBytes, std::vector<uint8_t>* out);

// False, with *error set, unless width x height lies within the per-side
// limit and maxPixels. `what` starts the message ("in.png: picture size").
bool CheckPictureSize(int64_t width, int64_t height, int64_t maxPixels, const std::string& what,
                      std::string* error);

// An input file, or standard input for "-"; closed when it goes.
class Input {
 public:
  Input() = default;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input();
  bool Open(const std::string& path, std::string* error);
  FILE* file() const { return file_; }
  const std::string& name() const { return name_; }  // "standard input" for "-"

 private:
  FILE* file_ = nullptr;
  bool owned_ = false;
  std::string name_;
};

// Appends up to n bytes of f to *data, growing it only as bytes arrive.
// Returns the count appended; *ok becomes false on a read error (errno
// tells which).
size_t ReadUpTo(FILE* f, size_t n, std::vector<uint8_t>* data, bool* ok);

// Reads a PNG (any colour type and depth, interlaced or not), a JPEG
// (baseline or progressive, 8-bit grey, YCbCr or RGB) or a binary PPM with
// maxval 255, told apart by their first bytes. Samples are the stored
// ones: gamma, chromaticity and colour-profile chunks are ignored. Grey and
// palette pictures become RGB; an alpha channel or tRNS transparency is
// dropped and 16-bit samples are reduced to their high bytes, each with a
// note in ctx. Reading stops where the picture ends.
bool ReadImage(FILE* f, const std::string& name, ReadContext* ctx, RgbImage* image,
               std::string* error);
bool ReadImage(const std::string& path, ReadContext* ctx, RgbImage* image, std::string* error);

// Reads picture number `frame` (from 0) of a raw file of frameBytes-byte
// pictures (picture is the word for the messages, e.g. "4x4 I420 picture").
// Notes in ctx when the file holds more than that picture.
bool ReadRawFrame(FILE* f, const std::string& name, size_t frameBytes, int64_t frame,
                  const std::string& picture, ReadContext* ctx, std::vector<uint8_t>* bytes,
                  std::string* error);

// The name of a temporary output file in the output's directory: short and
// of fixed length, so that it fits wherever the output's name fits; the
// X's become random letters.
constexpr char kTempPattern[] = ".tzm.tmp.XXXXXX";

// How many outputs may be written at once with their temporary files
// removed on a signal.
constexpr int kMaxTempFiles = 256;

// SIGINT, SIGTERM and SIGHUP remove the temporary files being written
// before they end the run (unless the caller ignores them); SIGXFSZ is
// ignored, so that a write beyond the file-size limit fails with EFBIG.
void RemoveTempFilesOnSignals();

// Writes data to path through a new, uniquely named temporary file in the
// same directory that is renamed over path only when everything was written.
// A file it replaces keeps its permission bits less setuid, setgid and
// sticky; a new one gets 0666 less the umask.
bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& data, std::string* error);

// The output formats, chosen by extension.
enum class OutputFormat { kNone, kPng, kPpm, kJpeg };

// The format a name asks for: .png, .ppm, .jpg or .jpeg in any letter
// case; "-" is a PPM on standard output.
OutputFormat OutputFormatOf(const std::string& path);

// True when WriteImage knows the extension of path (or path is "-").
bool IsImageOutputName(const std::string& path);

struct WriteOptions {
  int quality = 90;  // JPEG quality, 1..100
};

// The bytes of the picture in a format.
bool EncodeImage(const RgbImage& image, OutputFormat format, const WriteOptions& options,
                 std::vector<uint8_t>* bytes, std::string* error);

// Writes the picture in the format its name asks for, atomically; "-"
// writes a PPM to standard output. Any other extension is refused before
// anything is written.
bool WriteImage(const std::string& path, const RgbImage& image, const WriteOptions& options,
                std::string* error);

// JPEG through libjpeg (jpeg_io.cpp). IsJpegStart tells the format from
// the first bytes; DecodeJpeg reads on from the bytes already taken.
bool IsJpegStart(const uint8_t* bytes, size_t n);
bool DecodeJpeg(FILE* f, const uint8_t* prefix, size_t prefixSize, const std::string& name,
                ReadContext* ctx, RgbImage* image, std::string* error);
bool EncodeJpeg(const RgbImage& image, int quality, std::vector<uint8_t>* out, std::string* error);

// Creates a directory and any missing parents (mode 0777 less umask).
bool MakeDirectories(const std::string& path, std::string* error);

}  // namespace tzm_tool

#endif  // TZM_TOOLS_IMAGE_IO_H
