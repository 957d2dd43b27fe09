// What an edit field shows under its text: the colour inside it, the text's strokes left
// out, against the colour just outside it.
#pragma once

#include <string>
#include <vector>

#include "tests/support/Golden.h"
#include "tests/support/ScreenAccount.h"

namespace test {

// The field at r (on the screen) as the picture shows it; texts are those the screen drew.
ShownField FieldColours(const Picture& shown, const std::vector<ShownText>& texts,
                        const ScreenRect& r, std::string what);

} // namespace test
