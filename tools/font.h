// A small bitmap font for captions in the tool's pictures: 5x7 capitals,
// digits, a little punctuation and a small x, drawn at a whole-number scale.
// Other lower-case letters are drawn as capitals; characters the font lacks
// as '?'.
#ifndef TZM_TOOLS_FONT_H
#define TZM_TOOLS_FONT_H

#include <stdint.h>

#include <string>

#include "image_io.h"

namespace tzm_tool {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = kGlyphWidth + 1;  // one blank column between characters

// The seven rows of a character's glyph, top first, bit 4 the leftmost
// column.
const uint8_t* GlyphRows(char c);

// Size in pixels of text drawn at scale (no blank column after the last
// character).
int TextWidth(const std::string& text, int scale);
inline int TextHeight(int scale) { return kGlyphHeight * scale; }

// Draws text with its top left corner at (x, y); pixels outside the image
// are skipped.
void DrawText(RgbImage* image, int x, int y, const std::string& text, int scale,
              const uint8_t colour[3]);

}  // namespace tzm_tool

#endif  // TZM_TOOLS_FONT_H
