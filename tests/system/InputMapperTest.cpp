/*
 * Checks how CInputMapper turns raw key events into lane events and which mouse events it lets
 * through. One test edits the list of bindings through Bind. The other feeds single raw events to
 * a mapper with the default bindings and a chosen device page, then compares what GetEvents holds.
 */
#include <gtest/gtest.h>

#include "system/InputMapper.h"

namespace {

TEST(InputMapper, BindReplacesRemovesAndAppends) {
    CInputMapper mapper;
    mapper.Bind(0x1E, KEY_LANE_LEFT);
    mapper.Bind(0x1E, KEY_LANE_UP); // rebinding keeps one pair
    mapper.Bind(0x11, 0);           // unbinding an unknown key adds nothing
    ASSERT_EQ(mapper.GetBindings().size(), 1u);
    EXPECT_EQ(mapper.GetBindings()[0].second, KEY_LANE_UP);
    mapper.Bind(0x1E, 0);
    EXPECT_TRUE(mapper.GetBindings().empty());
}

struct RawCase {
    const char* name;
    uint32_t page;
    InputEvent in;
    // When this is false, out is not looked at.
    bool passes;
    InputEvent out;
};

// A key passes only if its 0x8000 bit matches the page, and its binding is found without that bit:
// 0x80CB on page 0x8000 gives the left lane. The mouse passes on page 0 only. A mapped key loses
// its b value, here 8, while mouse events stay unchanged.
TEST(InputMapper, PassesOnlyTheDevicePagesBoundKeysAndSomeMouseEvents) {
    const RawCase cases[] = {
        {"keyboard key bound by default",
         0,
         {INPUT_KEY_DOWN, 0x25, 8},
         true,
         {INPUT_KEY_DOWN, KEY_LANE_J, 0}},
        {"keyboard key not bound", 0, {INPUT_KEY_DOWN, 0x10, 0}, false, {}},
        {"mat arrow on the keyboard page", 0, {INPUT_KEY_DOWN, 0x80CB, 0}, false, {}},
        {"mat arrow on the mat page",
         0x8000,
         {INPUT_KEY_UP, 0x80CB, 0},
         true,
         {INPUT_KEY_UP, KEY_LANE_LEFT, 0}},
        {"keyboard key on the mat page", 0x8000, {INPUT_KEY_DOWN, 0x25, 0}, false, {}},
        {"left press", 0, {INPUT_LBUTTON_DOWN, 0x20, 5}, true, {INPUT_LBUTTON_DOWN, 0x20, 5}},
        {"right press", 0, {INPUT_RBUTTON_DOWN, 0, 5}, false, {}},
        {"right release", 0, {INPUT_RBUTTON_UP, 0, 5}, true, {INPUT_RBUTTON_UP, 0, 5}},
        {"double click", 0, {INPUT_LBUTTON_DBLCLK, 0, 5}, true, {INPUT_LBUTTON_DBLCLK, 0, 5}},
        {"move", 0, {INPUT_MOUSE_MOVE, 0, 5}, false, {}},
        {"mouse on the mat page", 0x8000, {INPUT_LBUTTON_DOWN, 0, 5}, false, {}},
    };
    for (const auto& c : cases) {
        CInputMapper mapper;
        mapper.SetDefaultBindings();
        mapper.SetDevicePage(c.page);
        mapper.OnRawEvent(c.in);
        // Has to stop the test on a mismatch, because the next step reads element 0.
        ASSERT_EQ(mapper.GetEvents().size(), c.passes ? 1u : 0u) << c.name;
        if (c.passes) {
            const InputEvent& e = mapper.GetEvents()[0];
            EXPECT_EQ(e.type, c.out.type) << c.name;
            EXPECT_EQ(e.a, c.out.a) << c.name;
            EXPECT_EQ(e.b, c.out.b) << c.name;
        }
    }
}

} // namespace
