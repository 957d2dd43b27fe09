/*
 * Checks the table that turns SDL scancodes into the one-byte key codes the client uses. One test
 * compares chosen keys with fixed codes, and another walks whole scancode ranges to find keys that
 * have no code or share one. The last confirms that 0 stands for a key without a code, which is
 * what lets the range test treat 0 as missing.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include <SDL_keyboard.h>

#include "platform/input/KeyCodes.h"

namespace {

using plat::KeyCodeFromScancode;

struct KeyCase {
    SDL_Scancode scancode;
    uint8_t code;
};

// The extended keys are where a scan-code table usually goes wrong.
const KeyCase kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},      {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},           {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_J, 0x24},           {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_RETURN, 0x1C},      {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_LCTRL, 0x1D},       {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_LALT, 0x38},        {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_LSHIFT, 0x2A},      {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},        {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},      {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},       {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},        {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},      {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},        {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},   {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_F10, 0x44},         {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},         {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
};

TEST(KeyCodes, KeysHaveTheirClientCodes) {
    for (const KeyCase& k : kKeys) {
        EXPECT_EQ(KeyCodeFromScancode(k.scancode), k.code) << SDL_GetScancodeName(k.scancode);
    }
}

TEST(KeyCodes, EveryPcKeyHasACodeOfItsOwn) {
    std::vector<SDL_Scancode> keys;
    // SDL numbers the keys from A to APPLICATION without a break, so the loop covers them all. The
    // skipped key would otherwise be reported as sharing a code with backslash.
    for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_APPLICATION; ++s) {
        if (s != SDL_SCANCODE_NONUSHASH) { // the ISO keyboard's name for backslash's place
            keys.push_back(static_cast<SDL_Scancode>(s));
        }
    }
    // The eight modifier keys sit in a separate range, well above the others.
    for (int s = SDL_SCANCODE_LCTRL; s <= SDL_SCANCODE_RGUI; ++s) {
        keys.push_back(static_cast<SDL_Scancode>(s));
    }
    std::map<uint8_t, SDL_Scancode> seen;
    for (const SDL_Scancode s : keys) {
        const uint8_t code = KeyCodeFromScancode(s);
        EXPECT_NE(code, 0) << SDL_GetScancodeName(s);
        // emplace keeps the first key stored under a code, so on a clash the iterator names the
        // earlier key for the message.
        const auto [it, fresh] = seen.emplace(code, s);
        // A code of 0 has already failed the check above; letting it pass here avoids reporting
        // two missing keys as a clash.
        EXPECT_TRUE(fresh || code == 0)
            << SDL_GetScancodeName(s) << " and " << SDL_GetScancodeName(it->second) << " share 0x"
            << std::hex << int{code};
    }
}

TEST(KeyCodes, KeysWithoutACodeGiveZero) {
    EXPECT_EQ(KeyCodeFromScancode(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(KeyCodeFromScancode(SDL_SCANCODE_F24), 0);
    // SDL_NUM_SCANCODES is one past the last valid index, so this checks that a lookup out of
    // range gives 0 as well.
    EXPECT_EQ(KeyCodeFromScancode(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES)), 0);
}

} // namespace
