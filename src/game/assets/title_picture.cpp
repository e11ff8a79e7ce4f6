// Placeholder: the module's owner replaces this file whole.
#include "game/assets/title_picture.hpp"

const std::array<uint8_t, TITLE_PICTURE_BYTES> TITLE_PICTURE{};
