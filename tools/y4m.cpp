/*
 * Reads a YUV4MPEG2 stream of progressive 4:2:0 frames from a FILE, front to back. ReadY4mHeader
 * must come first: it checks the tags and works out frameBytes, on which ReadY4mFrame and
 * SkipY4mFrame rely to find the end of each frame. The file position is the state they share, so
 * each call must start where the previous one stopped; the frame index serves only the messages.
 * An end of input between frames is reported as kEnd, one inside a frame as an error.
 */
#include "y4m.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "args.h"

namespace tzm_tool {
namespace {

// The trailing space belongs to the magic, so the tags start right after these 10 characters.
const char kMagic[] = "YUV4MPEG2 ";

// Reads up to and without the next newline into *line. False at the end
// of the input, on a read error or beyond kMaxY4mLine bytes; *ended tells
// the end of the input before any byte.
bool ReadLine(FILE* f, std::string* line, bool* ended) {
  *ended = false;
  for (;;) {
    const int c = getc(f);
    if (c == EOF) {
      *ended = line->empty();
      return false;
    }
    if (c == '\n') return true;
    // The newline is tested first, so a line of exactly kMaxY4mLine bytes is still accepted. Text
    // already in *line counts towards the limit.
    if (line->size() >= kMaxY4mLine) return false;
    *line += static_cast<char>(c);
  }
}

// Zero is allowed only on both sides: 30000:1001 and 0:0 pass, 25:0 and 0:1 do not.
bool ParseRatio(const std::string& text, std::string* shown) {
  const std::vector<std::string> p = Split(text, ':');
  int64_t n = 0, d = 0;
  if (p.size() != 2 || !ParseInt64(p[0], 0, INT32_MAX, &n) || !ParseInt64(p[1], 0, INT32_MAX, &d) ||
      (d == 0) != (n == 0)) {
    return false;
  }
  *shown = text;
  return true;
}

// Uses errno, so call it directly after the failing read, before another library call can change
// it.
std::string ReadError(const std::string& name) {
  return "cannot read " + name + ": " + strerror(errno);
}

// The FRAME line of frame `index`.
Y4mRead ReadFrameLine(FILE* f, const std::string& name, int64_t index, std::string* error) {
  std::string line;
  bool ended = false;
  if (!ReadLine(f, &line, &ended)) {
    // Tested before ended, because getc returns EOF for a read error too and an empty line would
    // then pass for a normal end of the stream.
    if (ferror(f) != 0) {
      *error = ReadError(name);
      return Y4mRead::kError;
    }
    if (ended) return Y4mRead::kEnd;
    *error = name + ": frame " + std::to_string(index) + " is truncated (its FRAME line " +
             (line.size() >= kMaxY4mLine ? "is longer than " + std::to_string(kMaxY4mLine) +
                                               " bytes)"
                                         : "has no end)");
    return Y4mRead::kError;
  }
  // "FRAME", then parameters, each after a space.
  if (line.compare(0, 5, "FRAME") != 0 || (line.size() > 5 && line[5] != ' ')) {
    *error = name + ": frame " + std::to_string(index) + " does not start with FRAME";
    return Y4mRead::kError;
  }
  // Parameters after FRAME are accepted but not used, so "FRAME Ip" is treated like "FRAME".
  return Y4mRead::kFrame;
}

std::string Truncated(const std::string& name, const Y4mHeader& h, int64_t index, size_t got) {
  return name + ": frame " + std::to_string(index) + " is truncated (" + std::to_string(got) +
         " of its " + std::to_string(h.frameBytes) + " bytes)";
}

}  // namespace

// Gives for example "640x480, 25:1 frames per second, 4:2:0 (C420jpeg)"; the rate and the chroma
// tag are left out when the header has none.
std::string Y4mHeader::Describe() const {
  std::string text = std::to_string(width) + "x" + std::to_string(height);
  if (!rate.empty()) text += ", " + rate + " frames per second";
  text += ", 4:2:0" + (chroma.empty() ? std::string() : " (C" + chroma + ")");
  return text;
}

bool IsY4mStart(const uint8_t* bytes, size_t n) {
  // Fewer bytes than the magic are compared as far as they go, so "YU" is already a match; a
  // single byte is not enough to decide.
  const size_t m = n < sizeof(kMagic) - 1 ? n : sizeof(kMagic) - 1;
  return n >= 2 && memcmp(bytes, kMagic, m) == 0;
}

bool ReadY4mHeader(FILE* f, const std::string& prefix, const std::string& name, int64_t maxPixels,
                   Y4mHeader* header, std::string* error) {
  // prefix holds the bytes already taken from f, for instance to recognise the format. It must not
  // contain the newline, since ReadLine searches only what it reads itself.
  std::string line = prefix;
  bool ended = false;
  if (!ReadLine(f, &line, &ended)) {
    *error = ferror(f) != 0 ? ReadError(name)
             : line.size() >= kMaxY4mLine
                 ? name + ": YUV4MPEG2 header longer than " + std::to_string(kMaxY4mLine) + " bytes"
                 : name + ": YUV4MPEG2 header has no end";
    return false;
  }
  if (line.compare(0, sizeof(kMagic) - 1, kMagic) != 0) {
    *error = name + ": not a YUV4MPEG2 stream";
    return false;
  }
  Y4mHeader h;
  std::string interlace;
  const std::vector<std::string> tags = Split(line.substr(sizeof(kMagic) - 1), ' ');
  for (const std::string& tag : tags) {
    // Two spaces in a row give an empty tag, which has no first character to switch on.
    if (tag.empty()) continue;
    const std::string value = tag.substr(1);
    bool ok = true;
    switch (tag[0]) {
      case 'W':
        ok = ParseInt(value, 1, INT32_MAX, &h.width);
        break;
      case 'H':
        ok = ParseInt(value, 1, INT32_MAX, &h.height);
        break;
      case 'F':
        ok = ParseRatio(value, &h.rate);
        break;
      case 'A': {
        std::string aspect;
        // The aspect ratio is checked for form and then dropped; it does not affect the pictures.
        ok = ParseRatio(value, &aspect);
        break;
      }
      case 'C':
        h.chroma = value;
        break;
      case 'I':
        interlace = value;
        break;
      default:  // X (comments and extensions) and tags of later versions
        break;
    }
    if (!ok) {
      *error = name + ": bad YUV4MPEG2 tag " + tag.substr(0, 40);
      return false;
    }
  }
  // ParseInt accepts nothing below 1, so a 0 here means that the tag was absent.
  if (h.width == 0 || h.height == 0) {
    *error = name + ": the YUV4MPEG2 header gives no " + (h.width == 0 ? "width (W)" : "height (H)");
    return false;
  }
  // The empty entry lets a header without a C tag through. The match is exact, so a longer name
  // such as 420p10 is refused.
  static const char* const kChroma[] = {"", "420jpeg", "420mpeg2", "420paldv", "420"};
  bool chromaOk = false;
  for (const char* c : kChroma) chromaOk = chromaOk || h.chroma == c;
  if (!chromaOk) {
    *error = name + ": chroma format C" + h.chroma.substr(0, 40) +
             " (the tool converts 4:2:0: C420jpeg, C420mpeg2, C420paldv or C420)";
    return false;
  }
  if (!interlace.empty() && interlace != "p" && interlace != "?") {
    *error = name + ": interlaced frames (I" + interlace.substr(0, 40) +
             "; the tool converts progressive frames, Ip)";
    return false;
  }
  // Comes before frameBytes is computed, so an excessive size is refused before a buffer is sized
  // from it.
  if (!CheckPictureSize(h.width, h.height, maxPixels, name + ": picture size", error)) return false;
  h.frameBytes = static_cast<size_t>(h.width) * h.height +
                 2 * static_cast<size_t>((h.width + 1) / 2) * ((h.height + 1) / 2);
  *header = h;
  return true;
}

Y4mRead ReadY4mFrame(FILE* f, const std::string& name, const Y4mHeader& header, int64_t index,
                     std::vector<uint8_t>* bytes, std::string* error) {
  const Y4mRead r = ReadFrameLine(f, name, index, error);
  if (r != Y4mRead::kFrame) return r;
  std::vector<uint8_t> data;
  bool ok = true;
  const size_t got = ReadUpTo(f, header.frameBytes, &data, &ok);
  if (!ok) {
    *error = ReadError(name);
    return Y4mRead::kError;
  }
  // The FRAME line was there, so a short frame is an error and not kEnd. *bytes is replaced only
  // by a complete frame.
  if (got < header.frameBytes) {
    *error = Truncated(name, header, index, got);
    return Y4mRead::kError;
  }
  *bytes = std::move(data);
  return Y4mRead::kFrame;
}

Y4mRead SkipY4mFrame(FILE* f, const std::string& name, const Y4mHeader& header, int64_t index,
                     int64_t* offset, std::string* error) {
  const Y4mRead r = ReadFrameLine(f, name, index, error);
  if (r != Y4mRead::kFrame) return r;
  // The FRAME line has been consumed, so this is the offset of the frame's first sample.
  const off_t start = ftello(f);
  struct stat st;
  if (start >= 0 && fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
    // Seeking past the end of a file succeeds, so truncation has to be found from the size: 1000
    // bytes with start at 900 leave 100, too few for a frame of 384.
    const uint64_t left = static_cast<uint64_t>(st.st_size) - static_cast<uint64_t>(start);
    if (left < header.frameBytes) {
      *error = Truncated(name, header, index, static_cast<size_t>(left));
      return Y4mRead::kError;
    }
    if (fseeko(f, start + static_cast<off_t>(header.frameBytes), SEEK_SET) != 0) {
      *error = ReadError(name);
      return Y4mRead::kError;
    }
    *offset = start;
    return Y4mRead::kFrame;
  }
  // A pipe cannot seek, so the frame is read and thrown away. The offset is then -1, telling the
  // caller that there is no position to return to.
  std::vector<uint8_t> discard;
  bool ok = true;
  const size_t got = ReadUpTo(f, header.frameBytes, &discard, &ok);
  if (!ok) {
    *error = ReadError(name);
    return Y4mRead::kError;
  }
  if (got < header.frameBytes) {
    *error = Truncated(name, header, index, got);
    return Y4mRead::kError;
  }
  *offset = -1;
  return Y4mRead::kFrame;
}

}  // namespace tzm_tool
