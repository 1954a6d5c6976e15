// Pictures on disk for the tzm tool: PNG (through libpng) and binary PPM in,
// PNG or PPM out by extension, raw files, and directories.
#ifndef TZM_TOOLS_IMAGE_IO_H
#define TZM_TOOLS_IMAGE_IO_H

#include <stdint.h>

#include <string>
#include <vector>

namespace tzm_tool {

// Largest width or height the tool accepts: keeps every row stride and
// byte count of a picture within 32 bits.
constexpr int kMaxDimension = 16384;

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

// Reads a whole file. False, with *error set, when it cannot be read.
bool ReadFile(const std::string& path, std::vector<uint8_t>* data, std::string* error);

// Writes data to path through a temporary file in the same directory that
// is renamed over path only when everything was written.
bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& data, std::string* error);

// Reads a PNG (grey, palette or RGB with at most 8 bits per sample, any
// interlacing; grey is widened to RGB) or a binary PPM with maxval 255, told
// apart by their first bytes. Alpha channels and 16-bit samples are refused.
bool ReadImage(const std::string& path, RgbImage* image, std::string* error);

// Writes a PNG or, for a name ending in ".ppm", a binary PPM, atomically.
// Any other extension is refused before anything is written.
bool WriteImage(const std::string& path, const RgbImage& image, std::string* error);

// True when WriteImage knows the extension of path.
bool IsImageOutputName(const std::string& path);

// Creates a directory and any missing parents (mode 0777 less umask).
bool MakeDirectories(const std::string& path, std::string* error);

}  // namespace tzm_tool

#endif  // TZM_TOOLS_IMAGE_IO_H
