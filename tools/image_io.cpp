#include "image_io.h"

#include <errno.h>
#include <fcntl.h>
#include <png.h>
#include <setjmp.h>
#include <stdlib.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace tzm_tool {
namespace {

std::string ErrnoText() { return strerror(errno); }

// The size a reader found in a header, checked against the limit and, when
// the caller asked, against what the command will make of it.
bool CheckHeaderSize(int64_t width, int64_t height, const std::string& name, ReadContext* ctx,
                     std::string* error) {
  if (!CheckPictureSize(width, height, ctx->maxPixels, name + ": picture size", error)) {
    return false;
  }
  return !ctx->checkSize || ctx->checkSize(width, height, error);
}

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

// ---- PNG ----------------------------------------------------------------

// Where a libpng error jumps to, and its message.
struct PngErrorState {
  jmp_buf jump;
  char message[256];
};

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
  PngErrorState* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
  snprintf(state->message, sizeof(state->message), "%s", message);
  longjmp(state->jump, 1);
}

// Warnings are about chunks the tool does not use; they are not shown.
void PngWarning(png_structp, png_const_charp) {}

// The libpng calls, each behind its own setjmp. These functions hold no
// objects with destructors, so a libpng error may jump back into them.
bool PngReadInfo(png_structp png, png_infop info, PngErrorState* state) {
  if (setjmp(state->jump) != 0) return false;
  png_read_info(png, info);
  return true;
}

bool PngStartRows(png_structp png, png_infop info, int* passes, PngErrorState* state) {
  if (setjmp(state->jump) != 0) return false;
  *passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool PngReadRow(png_structp png, png_bytep row, PngErrorState* state) {
  if (setjmp(state->jump) != 0) return false;
  png_read_row(png, row, nullptr);
  return true;
}

// The read structures, destroyed however the decoding ends.
struct PngHandles {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngHandles() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
};

// How the stored rows are laid out.
struct PngLayout {
  uint32_t width = 0;
  int bitDepth = 8;
  int colorType = PNG_COLOR_TYPE_RGB;
  int channels = 3;  // stored samples per pixel (a palette index counts as one)
  const png_color* palette = nullptr;
  int paletteSize = 0;
};

// Sample i of a stored row (bit depths 1 to 16; 16-bit ones by their high byte).
inline uint32_t StoredSample(const uint8_t* row, size_t i, int bitDepth) {
  if (bitDepth == 8) return row[i];
  if (bitDepth == 16) return row[2 * i];
  const size_t bit = i * static_cast<size_t>(bitDepth);
  const uint32_t mask = (1u << bitDepth) - 1;
  return (row[bit / 8] >> (8 - bitDepth - static_cast<int>(bit % 8))) & mask;
}

// Converts one stored row to RGB. False when a palette index lies outside
// the palette.
bool StoredRowToRgb(const uint8_t* row, const PngLayout& l, uint8_t* rgb) {
  const bool grey = (l.colorType & PNG_COLOR_MASK_COLOR) == 0;
  const bool paletted = l.colorType == PNG_COLOR_TYPE_PALETTE;
  // Grey below 8 bits spreads over 0..255 (1 bit: x255, 2 bits: x85, 4: x17).
  const uint32_t greyScale = l.bitDepth < 8 ? 255 / ((1u << l.bitDepth) - 1) : 1;
  for (uint32_t x = 0; x < l.width; ++x) {
    const size_t first = static_cast<size_t>(x) * l.channels;
    uint8_t* px = rgb + 3 * static_cast<size_t>(x);
    if (paletted) {
      const uint32_t index = StoredSample(row, first, l.bitDepth);
      if (index >= static_cast<uint32_t>(l.paletteSize)) return false;
      px[0] = l.palette[index].red;
      px[1] = l.palette[index].green;
      px[2] = l.palette[index].blue;
    } else if (grey) {
      const uint8_t v = static_cast<uint8_t>(StoredSample(row, first, l.bitDepth) * greyScale);
      px[0] = px[1] = px[2] = v;
    } else {
      for (int c = 0; c < 3; ++c) {
        px[c] = static_cast<uint8_t>(StoredSample(row, first + c, l.bitDepth));
      }
    }
  }
  return true;
}

// Ancillary chunks whose content the tool does not use: libpng skips them
// unread (tRNS is read, to say that transparency was dropped).
void IgnoreAncillaryChunks(png_structp png) {
  static const png_byte kIgnored[] =
      "gAMA\0cHRM\0sRGB\0iCCP\0sBIT\0bKGD\0hIST\0pHYs\0oFFs\0pCAL\0sCAL\0sPLT\0tIME\0"
      "tEXt\0zTXt\0iTXt\0eXIf";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnored,
                              static_cast<int>(sizeof(kIgnored) / 5));
}

bool DecodePng(FILE* f, const std::string& name, ReadContext* ctx, RgbImage* image,
               std::string* error) {
  PngErrorState state;
  state.message[0] = '\0';
  PngHandles h;
  h.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
  if (h.png != nullptr) h.info = png_create_info_struct(h.png);
  if (h.png == nullptr || h.info == nullptr) {
    *error = name + ": cannot read PNG: out of memory";
    return false;
  }
  auto fail = [&]() {
    *error = name + ": cannot read PNG: " + state.message;
    return false;
  };
  png_init_io(h.png, f);
  png_set_sig_bytes(h.png, 8);
  IgnoreAncillaryChunks(h.png);
  if (!PngReadInfo(h.png, h.info, &state)) return fail();

  PngLayout l;
  l.width = png_get_image_width(h.png, h.info);
  const uint32_t height = png_get_image_height(h.png, h.info);
  l.bitDepth = png_get_bit_depth(h.png, h.info);
  l.colorType = png_get_color_type(h.png, h.info);
  l.channels = png_get_channels(h.png, h.info);
  if (!CheckHeaderSize(l.width, height, name, ctx, error)) return false;
  if (l.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    if (png_get_PLTE(h.png, h.info, &palette, &l.paletteSize) == 0) {
      *error = name + ": cannot read PNG: it has no palette";
      return false;
    }
    l.palette = palette;
  }
  if ((l.colorType & PNG_COLOR_MASK_ALPHA) != 0) {
    ctx->notes.push_back(name + ": alpha channel dropped (the tool works on RGB)");
  } else if (png_get_valid(h.png, h.info, PNG_INFO_tRNS) != 0) {
    ctx->notes.push_back(name + ": transparency (tRNS) dropped (the tool works on RGB)");
  }
  if (l.bitDepth == 16) {
    ctx->notes.push_back(name + ": 16-bit samples reduced to 8 bits (their high bytes)");
  }

  int passes = 1;
  if (!PngStartRows(h.png, h.info, &passes, &state)) return fail();
  const size_t rowBytes = png_get_rowbytes(h.png, h.info);
  const size_t rgbRow = 3 * static_cast<size_t>(l.width);
  const size_t finalBytes = rgbRow * height;
  RgbImage decoded;
  decoded.width = static_cast<int>(l.width);
  decoded.height = static_cast<int>(height);
  std::vector<uint8_t> rgb(rgbRow);
  auto badIndex = [&]() {
    *error = name + ": cannot read PNG: a palette index lies outside its " +
             std::to_string(l.paletteSize) + "-colour palette";
    return false;
  };

  if (passes == 1) {
    // Row after row, each converted as it arrives.
    std::vector<uint8_t> stored(rowBytes);
    for (uint32_t y = 0; y < height; ++y) {
      if (!PngReadRow(h.png, stored.data(), &state)) return fail();
      if (!StoredRowToRgb(stored.data(), l, rgb.data())) return badIndex();
      AppendRow(rgb.data(), rgbRow, finalBytes, &decoded.rgb);
    }
  } else {
    // Interlaced: libpng fills each row over several passes. A row is
    // allocated when the first pass that reaches it delivers its data.
    std::vector<std::vector<uint8_t>> stored(height);
    for (int pass = 0; pass < passes; ++pass) {
      for (uint32_t y = 0; y < height; ++y) {
        png_bytep row = nullptr;
        if (PNG_ROW_IN_INTERLACE_PASS(y, pass)) {
          if (stored[y].empty()) stored[y].assign(rowBytes, 0);
          row = stored[y].data();
        }
        if (!PngReadRow(h.png, row, &state)) return fail();
      }
    }
    for (uint32_t y = 0; y < height; ++y) {
      if (stored[y].empty()) stored[y].assign(rowBytes, 0);
      if (!StoredRowToRgb(stored[y].data(), l, rgb.data())) return badIndex();
      std::vector<uint8_t>().swap(stored[y]);
      AppendRow(rgb.data(), rgbRow, finalBytes, &decoded.rgb);
    }
  }
  *image = std::move(decoded);
  return true;
}

// ---- PPM ----------------------------------------------------------------
//
// The header as netpbm reads it: "P6", then width, height and maxval, each
// after whitespace and comments; a comment runs from '#' to the end of its
// line and counts as one newline. Exactly one whitespace byte (or one
// comment, ending at its newline) follows maxval; the raster starts after it.

bool IsPpmSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The next header byte, with a comment folded into the newline ending it.
int PpmHeaderChar(FILE* f) {
  int c = getc(f);
  if (c == '#') {
    do {
      c = getc(f);
    } while (c != EOF && c != '\n' && c != '\r');
    if (c != EOF) c = '\n';
  }
  return c;
}

// One header number and the whitespace byte after it. The digits are kept
// as written for messages; more than 18 of them count as too many.
bool PpmNumber(FILE* f, int64_t* value, std::string* digits) {
  int c;
  do {
    c = PpmHeaderChar(f);
  } while (IsPpmSpace(c));
  digits->clear();
  int64_t v = 0;
  while (c >= '0' && c <= '9') {
    if (digits->size() < 19) *digits += static_cast<char>(c);
    if (digits->size() <= 18) v = v * 10 + (c - '0');
    c = PpmHeaderChar(f);
  }
  *value = digits->size() <= 18 ? v : INT64_MAX;
  return !digits->empty() && IsPpmSpace(c);
}

bool DecodePpm(FILE* f, const std::string& name, ReadContext* ctx, RgbImage* image,
               std::string* error) {
  int64_t width = 0, height = 0, maxval = 0;
  std::string w, h, m;
  if (!PpmNumber(f, &width, &w) || !PpmNumber(f, &height, &h) || !PpmNumber(f, &maxval, &m)) {
    if (ferror(f) != 0) {
      *error = "cannot read " + name + ": " + ErrnoText();
    } else {
      *error = name +
               ": malformed PPM header (P6, width, height and maxval, separated by "
               "whitespace or comments, one whitespace byte after maxval)";
    }
    return false;
  }
  if (maxval != 255) {
    *error = name + ": unsupported PPM: maxval " + m + (m.size() > 18 ? "..." : "") + " (255 only)";
    return false;
  }
  if (w.size() > 18 || h.size() > 18) {
    *error = name + ": picture size " + w + (w.size() > 18 ? "..." : "") + "x" + h +
             (h.size() > 18 ? "..." : "") + " is outside 1.." + std::to_string(kMaxDimension) +
             " per side";
    return false;
  }
  if (!CheckHeaderSize(width, height, name, ctx, error)) return false;
  const size_t need = static_cast<size_t>(3) * width * height;
  RgbImage decoded;
  bool ok = true;
  const size_t got = ReadUpTo(f, need, &decoded.rgb, &ok);
  if (!ok) {
    *error = "cannot read " + name + ": " + ErrnoText();
    return false;
  }
  if (got < need) {
    *error = name + ": PPM holds " + std::to_string(got) + " bytes of pixels, " + w + "x" + h +
             " needs " + std::to_string(need);
    return false;
  }
  decoded.width = static_cast<int>(width);
  decoded.height = static_cast<int>(height);
  *image = std::move(decoded);
  return true;
}

// ---- PNG out ------------------------------------------------------------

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

std::vector<uint8_t> PpmBytes(const RgbImage& image) {
  const std::string header =
      "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
  std::vector<uint8_t> bytes;
  bytes.reserve(header.size() + image.rgb.size());
  bytes.assign(header.begin(), header.end());
  bytes.insert(bytes.end(), image.rgb.begin(), image.rgb.end());
  return bytes;
}

bool WriteAll(int fd, const std::vector<uint8_t>& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The permission bits a new file gets: 0666 less the umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void AppendRow(const uint8_t* row, size_t rowBytes, size_t finalBytes, std::vector<uint8_t>* out) {
  const size_t need = out->size() + rowBytes;
  if (out->capacity() < need) {
    out->reserve(std::min(finalBytes, std::max(need, 2 * out->capacity())));
  }
  out->insert(out->end(), row, row + rowBytes);
}

bool CheckPictureSize(int64_t width, int64_t height, int64_t maxPixels, const std::string& what,
                      std::string* error) {
  if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension) {
    *error = what + " " + std::to_string(width) + "x" + std::to_string(height) + " is outside 1.." +
             std::to_string(kMaxDimension) + " per side";
    return false;
  }
  if (width * height > maxPixels) {
    *error = what + " " + std::to_string(width) + "x" + std::to_string(height) + " has " +
             std::to_string(width * height) + " pixels, more than the limit of " +
             std::to_string(maxPixels) + " (--max-pixels N raises it)";
    return false;
  }
  return true;
}

Input::~Input() {
  if (owned_ && file_ != nullptr) fclose(file_);
}

bool Input::Open(const std::string& path, std::string* error) {
  if (path == "-") {
    file_ = stdin;
    owned_ = false;
    name_ = "standard input";
    return true;
  }
  name_ = path;
  file_ = fopen(path.c_str(), "rb");
  if (file_ == nullptr) {
    *error = "cannot open " + path + ": " + ErrnoText();
    return false;
  }
  owned_ = true;
  return true;
}

size_t ReadUpTo(FILE* f, size_t n, std::vector<uint8_t>* data, bool* ok) {
  // Each step reads at most as much as has arrived so far (64 KiB at
  // first), so the buffer never runs more than twice ahead of the data.
  constexpr size_t kFirstStep = 65536;
  const size_t start = data->size();
  size_t got = 0;
  while (got < n) {
    const size_t step = std::min(n - got, std::max(kFirstStep, got));
    const size_t old = data->size();
    if (data->capacity() < old + step) {
      data->reserve(std::min(start + n, std::max(old + step, 2 * data->capacity())));
    }
    data->resize(old + step);
    const size_t r = fread(data->data() + old, 1, step, f);
    data->resize(old + r);
    got += r;
    if (r < step) {
      if (ferror(f) != 0) *ok = false;
      break;
    }
  }
  return got;
}

bool ReadImage(FILE* f, const std::string& name, ReadContext* ctx, RgbImage* image,
               std::string* error) {
  static const uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  uint8_t magic[8];
  const size_t n = fread(magic, 1, 2, f);
  if (ferror(f) != 0) {
    *error = "cannot read " + name + ": " + ErrnoText();
    return false;
  }
  if (n == 2 && magic[0] == 'P' && magic[1] == '6') return DecodePpm(f, name, ctx, image, error);
  if (IsJpegStart(magic, n)) return DecodeJpeg(f, magic, n, name, ctx, image, error);
  if (n == 2 && magic[0] == kPngMagic[0] && magic[1] == kPngMagic[1] &&
      fread(magic + 2, 1, 6, f) == 6 && memcmp(magic, kPngMagic, 8) == 0) {
    return DecodePng(f, name, ctx, image, error);
  }
  if (ferror(f) != 0) {
    *error = "cannot read " + name + ": " + ErrnoText();
    return false;
  }
  *error = name + ": not a PNG, JPEG or binary PPM (P6) picture";
  return false;
}

bool ReadImage(const std::string& path, ReadContext* ctx, RgbImage* image, std::string* error) {
  Input in;
  return in.Open(path, error) && ReadImage(in.file(), in.name(), ctx, image, error);
}

bool ReadRawFrame(FILE* f, const std::string& name, size_t frameBytes, int64_t frame,
                  const std::string& picture, ReadContext* ctx, std::vector<uint8_t>* bytes,
                  std::string* error) {
  // The size of a regular file tells what lies beyond the frame without
  // reading it; other inputs are skipped through and peeked at.
  struct stat st;
  const int fd = fileno(f);
  const bool regular = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const uint64_t skip = static_cast<uint64_t>(frame) * frameBytes;
  bool ok = true;
  uint64_t skipped = 0;
  if (regular) {
    skipped = std::min(skip, static_cast<uint64_t>(st.st_size));
    if (skipped > 0 && fseeko(f, static_cast<off_t>(skipped), SEEK_SET) != 0) ok = false;
  } else {
    std::vector<uint8_t> discard;
    while (ok && skipped < skip) {
      discard.clear();
      const size_t step = static_cast<size_t>(std::min<uint64_t>(skip - skipped, 1 << 20));
      const size_t r = ReadUpTo(f, step, &discard, &ok);
      skipped += r;
      if (r < step) break;
    }
  }
  std::vector<uint8_t> data;
  const size_t got = ok && skipped == skip ? ReadUpTo(f, frameBytes, &data, &ok) : 0;
  if (!ok) {
    *error = "cannot read " + name + ": " + ErrnoText();
    return false;
  }
  if (got < frameBytes) {
    *error =
        name + " holds " + std::to_string(skipped + got) + " bytes, " +
        (frame == 0 ? "a " + picture : "frame " + std::to_string(frame) + " of " + picture + "s") +
        " needs " + std::to_string(skip + frameBytes);
    return false;
  }
  const std::string converted =
      "; converted frame " + std::to_string(frame) + " (--frame N picks another, from 0)";
  if (regular && static_cast<uint64_t>(st.st_size) > skip + frameBytes) {
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    const uint64_t whole = size / frameBytes, extra = size % frameBytes;
    std::string note =
        name + " holds " + std::to_string(whole) + " " + picture + (whole == 1 ? "" : "s");
    if (extra != 0) note += " and " + std::to_string(extra) + " bytes more";
    ctx->notes.push_back(note + converted);
  } else if (!regular && getc(f) != EOF) {
    ctx->notes.push_back(name + " holds more than " + std::to_string(frame + 1) + " " + picture +
                         (frame == 0 ? "" : "s") + converted);
  }
  *bytes = std::move(data);
  return true;
}

namespace {

// The signals that end a run and take its temporary files with it.
const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Temporary files being written, for the signal handlers: each slot holds
// the directory descriptor and the short name of one temporary file while
// it exists. A slot is published by its `live` flag after its fields are
// set, so a handler that sees the flag sees the name.
struct TempSlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 live
  int dirFd = -1;
  char name[sizeof(kTempPattern)] = {};
};
TempSlot g_tempSlots[kMaxTempFiles];

int ClaimTempSlot(int dirFd, const char* name) {
  for (int i = 0; i < kMaxTempFiles; ++i) {
    int expected = 0;
    if (g_tempSlots[i].state.compare_exchange_strong(expected, 1)) {
      g_tempSlots[i].dirFd = dirFd;
      memcpy(g_tempSlots[i].name, name, sizeof(kTempPattern));
      g_tempSlots[i].state.store(2);
      return i;
    }
  }
  return -1;
}

void ReleaseTempSlot(int slot) {
  if (slot >= 0) g_tempSlots[slot].state.store(0);
}

// Removes every live temporary file, then ends the process by the signal's
// default action. Uses only async-signal-safe calls.
extern "C" void RemoveTempFilesAndDie(int sig) {
  for (TempSlot& slot : g_tempSlots) {
    if (slot.state.load() == 2) unlinkat(slot.dirFd, slot.name, 0);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

// Six random letters and digits in place of the pattern's trailing X's.
void FillRandomName(char* name, uint32_t* seed) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  char* x = name + sizeof(kTempPattern) - 7;
  for (int i = 0; i < 6; ++i) {
    *seed = *seed * 1103515245u + 12345u;
    x[i] = kLetters[(*seed >> 16) % (sizeof(kLetters) - 1)];
  }
}

// Creates a new temporary file beside the output: O_EXCL under a short,
// fixed-length random name, so it fits wherever the output's name fits and
// nothing already there, a planted link included, is written through.
int CreateTempFile(int dirFd, char* name, mode_t mode) {
  uint32_t seed = static_cast<uint32_t>(getpid()) * 2654435761u ^
                  static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name)) ^
                  static_cast<uint32_t>(time(nullptr));
  for (int attempt = 0; attempt < 100; ++attempt) {
    memcpy(name, kTempPattern, sizeof(kTempPattern));
    FillRandomName(name, &seed);
    const int fd = openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

void RemoveTempFilesOnSignals() {
  // A write beyond the file-size limit then fails with EFBIG and is
  // reported like any other write error, its temporary file removed.
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = RemoveTempFilesAndDie;
  sigemptyset(&sa.sa_mask);
  for (const int sig : kCleanupSignals) sigaddset(&sa.sa_mask, sig);
  for (const int sig : kCleanupSignals) {
    struct sigaction old;
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& data,
                     std::string* error) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  auto fail = [&](int err) {
    *error = "cannot write " + path + ": " + strerror(err);
    return false;
  };
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return fail(errno);
  // A file it replaces keeps its permission bits, but not setuid, setgid
  // or sticky: the output is a picture, not a program.
  struct stat st;
  const mode_t mode = fstatat(dirFd, base.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode)
                          ? (st.st_mode & 0777)
                          : NewFileMode();
  // The signal handlers are held off while the slot and the file come into
  // being together, so a file never exists unregistered.
  sigset_t block, old;
  sigemptyset(&block);
  for (const int sig : kCleanupSignals) sigaddset(&block, sig);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  char name[sizeof(kTempPattern)];
  const int fd = CreateTempFile(dirFd, name, 0600);
  const int createErr = errno;
  const int slot = fd >= 0 ? ClaimTempSlot(dirFd, name) : -1;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (fd < 0) {
    close(dirFd);
    return fail(createErr);
  }
  int err = 0;
  errno = 0;
  if (fchmod(fd, mode) != 0 || !WriteAll(fd, data)) err = errno != 0 ? errno : EIO;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && renameat(dirFd, name, dirFd, base.c_str()) != 0) err = errno;
  pthread_sigmask(SIG_BLOCK, &block, &old);
  if (err != 0) unlinkat(dirFd, name, 0);
  ReleaseTempSlot(slot);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  close(dirFd);
  return err == 0 ? true : fail(err);
}

OutputFormat OutputFormatOf(const std::string& path) {
  if (path == "-" || EndsWith(path, ".ppm")) return OutputFormat::kPpm;
  if (EndsWith(path, ".png")) return OutputFormat::kPng;
  if (EndsWith(path, ".jpg") || EndsWith(path, ".jpeg")) return OutputFormat::kJpeg;
  return OutputFormat::kNone;
}

bool IsImageOutputName(const std::string& path) {
  return OutputFormatOf(path) != OutputFormat::kNone;
}

bool EncodeImage(const RgbImage& image, OutputFormat format, const WriteOptions& options,
                 std::vector<uint8_t>* bytes, std::string* error) {
  switch (format) {
    case OutputFormat::kPpm:
      *bytes = PpmBytes(image);
      return true;
    case OutputFormat::kPng:
      return EncodePng(image, bytes, error);
    case OutputFormat::kJpeg:
      return EncodeJpeg(image, options.quality, bytes, error);
    case OutputFormat::kNone:
      break;
  }
  *error = "unknown output format (use .png, .jpg or .ppm)";
  return false;
}

bool WriteImage(const std::string& path, const RgbImage& image, const WriteOptions& options,
                std::string* error) {
  const OutputFormat format = OutputFormatOf(path);
  if (format == OutputFormat::kNone) {
    *error = path + ": unknown output format (use .png, .jpg or .ppm)";
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!EncodeImage(image, format, options, &bytes, error)) {
    *error = path + ": " + *error;
    return false;
  }
  if (path == "-") {
    if (fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || fflush(stdout) != 0) {
      *error = "cannot write to standard output: " + ErrnoText();
      return false;
    }
    return true;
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
