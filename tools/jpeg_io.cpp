// JPEG in and out through libjpeg. Decoding uses the accurate integer
// inverse DCT (JDCT_ISLOW) and the library's default upsampling and block
// smoothing, whose vector and plain forms give the same bytes, so that a
// JPEG decodes to the same samples on every machine; encoding uses the
// accurate integer forward DCT, 4:2:0 chroma and the standard tables
// scaled to the quality.
//
// libjpeg reports errors by calling back, and the calls here leave by
// longjmp: each libjpeg call sits in a small function of its own that holds
// no object with a destructor, behind its own setjmp.
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "image_io.h"

namespace tzm_tool {
namespace {

// The most scans a progressive JPEG may have: real files have about ten; a
// crafted one with thousands costs a full pass over the picture per scan.
constexpr int kMaxScans = 1000;

// What an error or a warning leaves for the caller. Warnings (corrupt or
// missing data, which libjpeg would paper over with grey) end the decoding
// as errors do.
struct JpegErrors {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX + 64];
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  JpegErrors* e = reinterpret_cast<JpegErrors*>(cinfo->err);
  if (e->mgr.msg_code == JERR_BAD_PRECISION) {
    snprintf(e->message, sizeof(e->message), "%d-bit samples (the tool reads 8-bit JPEGs only)",
             e->mgr.msg_parm.i[0]);
  } else {
    (*cinfo->err->format_message)(cinfo, e->message);
  }
  longjmp(e->jump, 1);
}

void JpegEmitMessage(j_common_ptr cinfo, int level) {
  JpegErrors* e = reinterpret_cast<JpegErrors*>(cinfo->err);
  if (level >= 0) return;  // trace messages
  // Warnings about the file's metadata do not touch the samples.
  const int code = e->mgr.msg_code;
  if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM || code == JWRN_BOGUS_ICC) return;
  (*cinfo->err->format_message)(cinfo, e->message);
  longjmp(e->jump, 1);
}

void InitErrors(JpegErrors* e) {
  jpeg_std_error(&e->mgr);
  e->mgr.error_exit = JpegErrorExit;
  e->mgr.emit_message = JpegEmitMessage;
  e->message[0] = '\0';
}

// The input: the bytes already read to recognise the format, then the rest
// of the stream.
struct JpegSource {
  jpeg_source_mgr mgr;
  FILE* file;
  const uint8_t* prefix;
  size_t prefixSize;
  bool prefixGiven;
  JOCTET buffer[65536];
};

void SourceInit(j_decompress_ptr) {}
void SourceTerm(j_decompress_ptr) {}

boolean SourceFill(j_decompress_ptr cinfo) {
  JpegSource* s = reinterpret_cast<JpegSource*>(cinfo->src);
  if (!s->prefixGiven) {
    s->prefixGiven = true;
    memcpy(s->buffer, s->prefix, s->prefixSize);
    s->mgr.next_input_byte = s->buffer;
    s->mgr.bytes_in_buffer = s->prefixSize;
    return TRUE;
  }
  const size_t n = fread(s->buffer, 1, sizeof(s->buffer), s->file);
  if (n == 0) {
    if (ferror(s->file) != 0) ERREXIT(cinfo, JERR_FILE_READ);
    // The end of the data before the end of the picture.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    s->buffer[0] = 0xFF;
    s->buffer[1] = JPEG_EOI;
    s->mgr.next_input_byte = s->buffer;
    s->mgr.bytes_in_buffer = 2;
    return TRUE;
  }
  s->mgr.next_input_byte = s->buffer;
  s->mgr.bytes_in_buffer = n;
  return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count) {
  JpegSource* s = reinterpret_cast<JpegSource*>(cinfo->src);
  while (count > static_cast<long>(s->mgr.bytes_in_buffer)) {
    count -= static_cast<long>(s->mgr.bytes_in_buffer);
    SourceFill(cinfo);
  }
  if (count > 0) {
    s->mgr.next_input_byte += count;
    s->mgr.bytes_in_buffer -= static_cast<size_t>(count);
  }
}

void ScanLimit(j_common_ptr cinfo) {
  j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    JpegErrors* e = reinterpret_cast<JpegErrors*>(cinfo->err);
    snprintf(e->message, sizeof(e->message), "more than %d scans", kMaxScans);
    longjmp(e->jump, 1);
  }
}

struct JpegReader {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  JpegSource source;
  jpeg_progress_mgr progress;
  bool created;
};

bool ReaderStart(JpegReader* r) {
  if (setjmp(r->errors.jump) != 0) return false;
  jpeg_create_decompress(&r->cinfo);
  r->created = true;
  r->cinfo.src = &r->source.mgr;
  r->progress.progress_monitor = ScanLimit;
  r->cinfo.progress = &r->progress;
  jpeg_save_markers(&r->cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&r->cinfo, TRUE);
  return true;
}

bool ReaderDecompress(JpegReader* r) {
  if (setjmp(r->errors.jump) != 0) return false;
  r->cinfo.out_color_space = JCS_RGB;
  r->cinfo.dct_method = JDCT_ISLOW;
  r->cinfo.do_fancy_upsampling = TRUE;
  r->cinfo.do_block_smoothing = TRUE;
  r->cinfo.scale_num = r->cinfo.scale_denom = 1;
  jpeg_start_decompress(&r->cinfo);
  return true;
}

bool ReaderRow(JpegReader* r, JSAMPROW row) {
  if (setjmp(r->errors.jump) != 0) return false;
  JSAMPROW rows[1] = {row};
  // The source never suspends, so each call delivers its row.
  if (jpeg_read_scanlines(&r->cinfo, rows, 1) == 1) return true;
  snprintf(r->errors.message, sizeof(r->errors.message), "no more rows");
  return false;
}

// The EXIF orientation (1..8) of the first APP1 "Exif" marker; 1 when
// there is none or it cannot be read.
int ExifOrientation(j_decompress_ptr cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m != nullptr; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 14 ||
        memcmp(m->data, "Exif\0\0", 6) != 0) {
      continue;
    }
    const uint8_t* t = m->data + 6;
    const size_t size = m->data_length - 6;
    const bool little = t[0] == 'I' && t[1] == 'I';
    if (!little && !(t[0] == 'M' && t[1] == 'M')) return 1;
    auto u16 = [&](size_t at) -> uint32_t {
      return little ? t[at] | (t[at + 1] << 8) : (t[at] << 8) | t[at + 1];
    };
    auto u32 = [&](size_t at) -> uint32_t {
      return little ? u16(at) | (u16(at + 2) << 16) : (u16(at) << 16) | u16(at + 2);
    };
    const uint32_t ifd = u32(4);
    if (ifd > size - 2 || ifd < 8) return 1;
    const uint32_t count = u16(ifd);
    for (uint32_t i = 0; i < count; ++i) {
      const size_t entry = ifd + 2 + static_cast<size_t>(12) * i;
      if (entry + 12 > size) return 1;
      if (u16(entry) == 0x0112 && u16(entry + 2) == 3) {
        const uint32_t v = u16(entry + 8);
        return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
      }
    }
    return 1;
  }
  return 1;
}

const char* OrientationText(int orientation) {
  static const char* const kTexts[] = {
      "",
      "",
      "mirrored left to right",
      "turned by 180 degrees",
      "mirrored top to bottom",
      "mirrored along its main diagonal",
      "turned by 90 degrees clockwise",
      "mirrored along its other diagonal",
      "turned by 90 degrees anticlockwise",
  };
  return kTexts[orientation];
}

// The picture as shown for an EXIF orientation: displayed pixel (x, y)
// comes from stored pixel (sx, sy).
RgbImage Oriented(const RgbImage& in, int orientation) {
  const bool swap = orientation >= 5;
  RgbImage out;
  out.Resize(swap ? in.height : in.width, swap ? in.width : in.height);
  const int w = in.width, h = in.height;
  for (int y = 0; y < out.height; ++y) {
    uint8_t* dst = out.Row(y);
    for (int x = 0; x < out.width; ++x) {
      int sx = x, sy = y;
      switch (orientation) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = h - 1 - x; break;
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;
        case 8: sx = w - 1 - y; sy = x; break;
        default: break;
      }
      memcpy(dst + 3 * static_cast<size_t>(x), in.Row(sy) + 3 * static_cast<size_t>(sx), 3);
    }
  }
  return out;
}

struct JpegWriter {
  jpeg_compress_struct cinfo;
  JpegErrors errors;
  unsigned char* buffer;
  unsigned long size;
  bool created;
};

bool WriterRun(JpegWriter* w, const RgbImage& image, int quality) {
  if (setjmp(w->errors.jump) != 0) return false;
  jpeg_create_compress(&w->cinfo);
  w->created = true;
  jpeg_mem_dest(&w->cinfo, &w->buffer, &w->size);
  w->cinfo.image_width = static_cast<JDIMENSION>(image.width);
  w->cinfo.image_height = static_cast<JDIMENSION>(image.height);
  w->cinfo.input_components = 3;
  w->cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&w->cinfo);
  jpeg_set_quality(&w->cinfo, quality, TRUE);
  w->cinfo.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&w->cinfo, TRUE);
  while (w->cinfo.next_scanline < w->cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.Row(static_cast<int>(w->cinfo.next_scanline)));
    jpeg_write_scanlines(&w->cinfo, &row, 1);
  }
  jpeg_finish_compress(&w->cinfo);
  return true;
}

}  // namespace

bool IsJpegStart(const uint8_t* bytes, size_t n) {
  return n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

bool DecodeJpeg(FILE* f, const uint8_t* prefix, size_t prefixSize, const std::string& name,
                ReadContext* ctx, RgbImage* image, std::string* error) {
  // The reader's 64 KiB buffer is on the heap; the structures are C ones.
  std::unique_ptr<JpegReader> r(new JpegReader());
  memset(r.get(), 0, sizeof(JpegReader));
  InitErrors(&r->errors);
  r->cinfo.err = &r->errors.mgr;
  r->source.mgr.init_source = SourceInit;
  r->source.mgr.fill_input_buffer = SourceFill;
  r->source.mgr.skip_input_data = SourceSkip;
  r->source.mgr.resync_to_restart = jpeg_resync_to_restart;
  r->source.mgr.term_source = SourceTerm;
  r->source.file = f;
  r->source.prefix = prefix;
  r->source.prefixSize = prefixSize;
  struct Destroy {
    JpegReader* r;
    ~Destroy() {
      if (r->created) jpeg_destroy_decompress(&r->cinfo);
    }
  } destroy{r.get()};
  auto fail = [&]() {
    *error = name + ": cannot read JPEG: " + r->errors.message;
    return false;
  };
  if (!ReaderStart(r.get())) return fail();
  const J_COLOR_SPACE space = r->cinfo.jpeg_color_space;
  if (space == JCS_CMYK || space == JCS_YCCK) {
    *error = name + ": cannot read JPEG: CMYK samples (the tool reads grey, YCbCr and RGB JPEGs)";
    return false;
  }
  if (r->cinfo.num_components != 1 && r->cinfo.num_components != 3) {
    *error = name + ": cannot read JPEG: " + std::to_string(r->cinfo.num_components) +
             " components (the tool reads grey, YCbCr and RGB JPEGs)";
    return false;
  }
  const int64_t width = r->cinfo.image_width, height = r->cinfo.image_height;
  if (!CheckPictureSize(width, height, ctx->maxPixels, name + ": picture size", error)) {
    return false;
  }
  const int orientation = ExifOrientation(&r->cinfo);
  const bool turn = ctx->autoOrient && orientation != 1;
  const bool swap = turn && orientation >= 5;
  if (ctx->checkSize && !ctx->checkSize(swap ? height : width, swap ? width : height, error)) {
    return false;
  }
  if (space == JCS_GRAYSCALE) {
    ctx->notes.push_back(name + ": grey JPEG expanded to three channels");
  }
  if (orientation != 1 && !turn) {
    ctx->notes.push_back(name + ": its EXIF orientation asks for the picture " +
                         OrientationText(orientation) +
                         "; samples kept as stored (--auto-orient turns it)");
  }
  if (!ReaderDecompress(r.get())) return fail();
  const size_t rowBytes = 3 * static_cast<size_t>(r->cinfo.output_width);
  const size_t finalBytes = rowBytes * r->cinfo.output_height;
  RgbImage decoded;
  decoded.width = static_cast<int>(r->cinfo.output_width);
  decoded.height = static_cast<int>(r->cinfo.output_height);
  std::vector<uint8_t> row(rowBytes);
  for (int y = 0; y < decoded.height; ++y) {
    if (!ReaderRow(r.get(), row.data())) return fail();
    AppendRow(row.data(), rowBytes, finalBytes, &decoded.rgb);
  }
  *image = turn ? Oriented(decoded, orientation) : std::move(decoded);
  return true;
}

bool EncodeJpeg(const RgbImage& image, int quality, std::vector<uint8_t>* out,
                std::string* error) {
  JpegWriter w;
  memset(&w, 0, sizeof(w));
  InitErrors(&w.errors);
  w.cinfo.err = &w.errors.mgr;
  const bool ok = WriterRun(&w, image, quality);
  if (ok) out->assign(w.buffer, w.buffer + w.size);
  if (w.created) jpeg_destroy_compress(&w.cinfo);
  free(w.buffer);
  if (!ok) *error = std::string("cannot encode JPEG: ") + w.errors.message;
  return ok;
}

}  // namespace tzm_tool
