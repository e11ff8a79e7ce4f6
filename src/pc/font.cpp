#include "pc/font.hpp"

namespace pc::font {

namespace {
constexpr Glyph BLANK{};
}  // namespace

// The drawn glyphs follow in the next step; until then every cell draws blank.
const Glyph& glyph(uint8_t) {
    return BLANK;
}

}  // namespace pc::font
