#include "image_io.h"

#include <errno.h>
#include <fcntl.h>
#include <png.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace tzm_tool {
namespace {

std::string ErrnoText() { return strerror(errno); }

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = strlen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    const char c = text[text.size() - n + i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != suffix[i]) return false;
  }
  return true;
}

bool DimensionsOk(long width, long height, const std::string& path, std::string* error) {
  if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension) {
    *error = path + ": picture size " + std::to_string(width) + "x" + std::to_string(height) +
             " is outside 1.." + std::to_string(kMaxDimension) + " per side";
    return false;
  }
  return true;
}

bool DecodePng(const std::vector<uint8_t>& data, const std::string& path, RgbImage* image,
               std::string* error) {
  png_image png;
  memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&png, data.data(), data.size()) == 0) {
    *error = path + ": cannot read PNG: " + png.message;
    png_image_free(&png);
    return false;
  }
  if ((png.format & PNG_FORMAT_FLAG_ALPHA) != 0) {
    *error = path + ": unsupported PNG: it has an alpha channel (RGB or grey only)";
    png_image_free(&png);
    return false;
  }
  if ((png.format & PNG_FORMAT_FLAG_LINEAR) != 0) {
    *error = path + ": unsupported PNG: 16-bit samples (8 bits or fewer only)";
    png_image_free(&png);
    return false;
  }
  if (!DimensionsOk(png.width, png.height, path, error)) {
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGB;
  RgbImage decoded;
  decoded.Resize(static_cast<int>(png.width), static_cast<int>(png.height));
  if (png_image_finish_read(&png, nullptr, decoded.rgb.data(), 0, nullptr) == 0) {
    *error = path + ": cannot read PNG: " + png.message;
    png_image_free(&png);
    return false;
  }
  *image = std::move(decoded);
  return true;
}

// Skips blanks and comments of a PPM header, then reads one decimal number.
bool PpmNumber(const std::vector<uint8_t>& data, size_t* pos, long* value) {
  while (*pos < data.size()) {
    const uint8_t c = data[*pos];
    if (c == '#') {
      while (*pos < data.size() && data[*pos] != '\n') ++*pos;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++*pos;
    } else {
      break;
    }
  }
  long v = 0;
  size_t digits = 0;
  while (*pos < data.size() && data[*pos] >= '0' && data[*pos] <= '9') {
    if (v < 100000000) v = v * 10 + (data[*pos] - '0');
    ++*pos;
    ++digits;
  }
  *value = v;
  return digits > 0;
}

bool DecodePpm(const std::vector<uint8_t>& data, const std::string& path, RgbImage* image,
               std::string* error) {
  size_t pos = 2;
  long width = 0, height = 0, maxval = 0;
  if (!PpmNumber(data, &pos, &width) || !PpmNumber(data, &pos, &height) ||
      !PpmNumber(data, &pos, &maxval) || pos >= data.size()) {
    *error = path + ": malformed PPM header";
    return false;
  }
  if (maxval != 255) {
    *error = path + ": unsupported PPM: maxval " + std::to_string(maxval) + " (255 only)";
    return false;
  }
  if (!DimensionsOk(width, height, path, error)) return false;
  ++pos;  // the single blank after maxval
  const size_t need = static_cast<size_t>(3) * width * height;
  if (data.size() - pos < need) {
    *error = path + ": PPM holds " + std::to_string(data.size() - pos) + " bytes of pixels, " +
             std::to_string(width) + "x" + std::to_string(height) + " needs " +
             std::to_string(need);
    return false;
  }
  image->Resize(static_cast<int>(width), static_cast<int>(height));
  memcpy(image->rgb.data(), data.data() + pos, need);
  return true;
}

bool EncodePng(const RgbImage& image, std::vector<uint8_t>* out, std::string* error) {
  png_image png;
  memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (png_image_write_get_memory_size(png, size, 0, image.rgb.data(), 0, nullptr) == 0) {
    *error = std::string("cannot encode PNG: ") + png.message;
    return false;
  }
  out->resize(size);
  if (png_image_write_to_memory(&png, out->data(), &size, 0, image.rgb.data(), 0, nullptr) == 0) {
    *error = std::string("cannot encode PNG: ") + png.message;
    return false;
  }
  out->resize(size);
  return true;
}

}  // namespace

bool ReadFile(const std::string& path, std::vector<uint8_t>* data, std::string* error) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *error = "cannot open " + path + ": " + ErrnoText();
    return false;
  }
  data->clear();
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) data->insert(data->end(), chunk, chunk + n);
  const bool ok = ferror(f) == 0;
  if (!ok) *error = "cannot read " + path + ": " + ErrnoText();
  fclose(f);
  return ok;
}

bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& data,
                     std::string* error) {
  const std::string tmp = path + ".tmp." + std::to_string(static_cast<long>(getpid()));
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) {
    *error = "cannot write " + path + ": " + ErrnoText();
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (ok && done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  if (!ok) *error = "cannot write " + path + ": " + ErrnoText();
  if (close(fd) != 0 && ok) {
    *error = "cannot write " + path + ": " + ErrnoText();
    ok = false;
  }
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) {
    *error = "cannot write " + path + ": " + ErrnoText();
    ok = false;
  }
  if (!ok) unlink(tmp.c_str());
  return ok;
}

bool ReadImage(const std::string& path, RgbImage* image, std::string* error) {
  std::vector<uint8_t> data;
  if (!ReadFile(path, &data, error)) return false;
  static const uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (data.size() >= 8 && memcmp(data.data(), kPngMagic, 8) == 0) {
    return DecodePng(data, path, image, error);
  }
  if (data.size() >= 2 && data[0] == 'P' && data[1] == '6') {
    return DecodePpm(data, path, image, error);
  }
  *error = path + ": not a PNG or binary PPM (P6) picture";
  return false;
}

bool IsImageOutputName(const std::string& path) {
  return EndsWith(path, ".png") || EndsWith(path, ".ppm");
}

bool WriteImage(const std::string& path, const RgbImage& image, std::string* error) {
  std::vector<uint8_t> bytes;
  if (EndsWith(path, ".ppm")) {
    const std::string header =
        "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    bytes.assign(header.begin(), header.end());
    bytes.insert(bytes.end(), image.rgb.begin(), image.rgb.end());
  } else if (EndsWith(path, ".png")) {
    if (!EncodePng(image, &bytes, error)) return false;
  } else {
    *error = path + ": unknown output format (use .png or .ppm)";
    return false;
  }
  return WriteFileAtomic(path, bytes, error);
}

bool MakeDirectories(const std::string& path, std::string* error) {
  if (path.empty()) {
    *error = "empty directory name";
    return false;
  }
  // Create each parent in turn, then the directory itself.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      *error = "cannot create directory " + part + ": " + ErrnoText();
      return false;
    }
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = "cannot create directory " + path + ": a file of that name is in the way";
    return false;
  }
  return true;
}

}  // namespace tzm_tool
