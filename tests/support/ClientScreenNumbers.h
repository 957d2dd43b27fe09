// Numbers a client frame draws with digit pictures (number labels, the combo, a pet's time):
// the frames of the sample's digit animations among the frame's interface pictures, read as
// the digits they show and joined where they stand side by side; and the pictures with words
// written on them (a grade's badge, a milestone, a lesson's banner), read as their words.
// What is read is the draw list's pictures and places, not pixels: the same on every
// renderer.
#pragma once

namespace test {
struct ScreenAccount;
}

namespace test::screen {

struct Watched;

// Fills account.numbers from the pictures the watched frame drew.
void ReadNumbers(const Watched& watched, ScreenAccount& account);

} // namespace test::screen
