// YUV4MPEG2 streams (.y4m): a header line of tags, then frames, each a
// "FRAME" line and the planes of one picture. The tool converts 4:2:0
// progressive streams: chroma C420jpeg, C420mpeg2, C420paldv, C420 or no
// C tag (4:2:0 by default), interlacing Ip, I? or no I tag.
#ifndef TZM_TOOLS_Y4M_H
#define TZM_TOOLS_Y4M_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "image_io.h"

namespace tzm_tool {

// The longest header or FRAME line read.
constexpr size_t kMaxY4mLine = 4096;

struct Y4mHeader {
  int32_t width = 0;
  int32_t height = 0;
  std::string rate;    // "30000:1001", or "" when the header has none
  std::string chroma;  // the C tag's value, or "" when absent
  size_t frameBytes = 0;  // Y, U and V of one frame

  // "640x480, 30000:1001 frames per second, 4:2:0 (C420jpeg)".
  std::string Describe() const;
};

// Whether the bytes start a YUV4MPEG2 stream.
bool IsY4mStart(const uint8_t* bytes, size_t n);

// Reads the header line, `prefix` being the bytes of it already read.
// Refuses what the tool does not convert, with the reason.
bool ReadY4mHeader(FILE* f, const std::string& prefix, const std::string& name, int64_t maxPixels,
                   Y4mHeader* header, std::string* error);

enum class Y4mRead { kFrame, kEnd, kError };

// Reads the next frame (number `index`, for messages): its FRAME line,
// parameters allowed, and its planes into *bytes. kEnd at the end of the
// stream before a FRAME line; kError, with the reason, for anything else
// that is not a whole frame.
Y4mRead ReadY4mFrame(FILE* f, const std::string& name, const Y4mHeader& header, int64_t index,
                     std::vector<uint8_t>* bytes, std::string* error);

// Goes past the next frame without reading its planes, seeking where the
// input allows; *offset gets where its planes start.
Y4mRead SkipY4mFrame(FILE* f, const std::string& name, const Y4mHeader& header, int64_t index,
                     int64_t* offset, std::string* error);

}  // namespace tzm_tool

#endif  // TZM_TOOLS_Y4M_H
