// The FreeType + fontconfig backend of the font layer.
#pragma once

#include "platform/font/Font.h"

namespace plat::font {

IFontSystem& FreeTypeFontSystem();

} // namespace plat::font
