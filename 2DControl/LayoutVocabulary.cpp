/*
 * Builds a constant table of layout elements and answers look-ups by name. MakeTable first makes
 * the attribute groups that several elements share, glues them with Join and lists one entry per
 * element with its place and permitted children. FindLayoutElement keeps that table in a local
 * static and returns a pointer into it; LayoutElement::Find then searches that element's
 * attributes. Both searches compare whole names, case included, and return null when nothing
 * matches.
 */
#include "2DControl/LayoutVocabulary.h"

#include <initializer_list>

namespace Ctl2D {

namespace {

using Attributes = std::vector<LayoutAttribute>;

// Copies the groups one after the other, in the order given. Repeats are kept, and Find returns
// the first match, so a name standing in two joined groups would take its picture flag from the
// earlier one.
Attributes Join(std::initializer_list<Attributes> groups) {
    Attributes all;
    for (const Attributes& group : groups) {
        all.insert(all.end(), group.begin(), group.end());
    }
    return all;
}

// clang-format off
std::vector<LayoutElement> MakeTable() {
    // An entry with a name alone leaves picture at its default of false; a picture attribute needs
    // the explicit true.
    const Attributes place = {{"x"}, {"y"}, {"w"}, {"h"}, {"name"}};
    const Attributes tip = {{"tip_xml"}};
    const Attributes background = {{"background", true}};
    const Attributes font = {{"color"}, {"font"}, {"fontheight"}, {"bold"}, {"italic"}};
    // Shared by Button, ComboButton and CheckBox. The five states from bgnormal to bgfocus are
    // pictures; bgabnormal is accepted but carries no picture flag.
    const Attributes buttons = Join({place, tip, font,
                                     {{"bgnormal", true},
                                      {"bghover", true},
                                      {"bgpushed", true},
                                      {"bggray", true},
                                      {"bgfocus", true},
                                      {"bgabnormal"},
                                      {"tabid"},
                                      {"labeltext"},
                                      {"align"}}});
    const Attributes range = {{"maxrange"}, {"minrange"}};
    // Effects do not take the place group, so the name is repeated here. Animation does not use
    // this group either: it lists its own attributes, without period, enable_backward and
    // startdirectly.
    const Attributes effect = {{"start_time"}, {"elapse"}, {"period"}, {"repeat_times"},
                               {"enable_backward"}, {"startdirectly"}, {"name"}};
    const Attributes centre = {{"centerx"}, {"centery"}};
    const Attributes arrow = {{"bgnormal", true}, {"bghover", true}, {"bgpushed", true},
                              {"bggray", true}};
    // Shared by ReportList, TextList and the combo box's ListBox. Each child name needs its own
    // table entry for its attributes to be found: ScrollBar leads on to parts, Columns to Column.
    const std::vector<std::string_view> list = {"ScrollBar", "Columns"};
    const std::vector<std::string_view> parts = {"ButtonUL", "ButtonDR", "Handle"};
    // An empty child list has two meanings, told apart by readerBuildsChildren: with true (Window)
    // the reader builds what stands inside, with false (Label) nothing may stand inside.
    const std::vector<std::string_view> none;

    using P = LayoutPlace;
    // The values follow the field order of LayoutElement: name, place, attributes,
    // readerBuildsChildren, children. The names are views of string literals, which last as long
    // as the program; a view of a temporary string would dangle here.
    return {
        {"Screen", P::Document, {{"name"}, {"background", true}}, true, none},
        {"Tip", P::Document,
         Join({place, background, {{"label_x"}, {"label_y"}, {"label_w"}, {"label_h"}}}), true,
         none},

        {"WinMainEffect", P::Control, Join({place, tip, background, {{"needscrollwhell"}}}), true,
         none},
        {"Window", P::Control, Join({place, tip, background, {{"needscrollwhell"}}}), true, none},
        {"PopMenu", P::Control, Join({place, tip, background}), true, none},
        {"Label", P::Control,
         Join({place, tip, background, font,
               {{"labeltext"}, {"align"}, {"valign"}, {"singleline"}, {"anielapse"},
                {"anirepeattimes"}}}),
         false, none},
        {"Button", P::Control, Join({buttons, {{"defaultbutton"}}}), false, none},
        {"ComboButton", P::Control,
         Join({buttons, {{"defaultbutton"}, {"combonum"}, {"interval"}}}), false, none},
        {"CheckBox", P::Control, buttons, false, none},
        {"ReportList", P::Control,
         Join({place, tip, background,
               {{"hoverpic", true}, {"align"}, {"hoverlight"}, {"height"}, {"scrollwidth"}}}),
         false, list},
        {"TextList", P::Control, Join({place, tip, background, {{"height"}, {"scrollwidth"}}}),
         false, list},
        {"ScrollBarV", P::Control,
         Join({place, tip, background, range, {{"pagesize"}, {"need2bt"}}}), false, parts},
        {"ScrollBarH", P::Control, Join({place, tip, background, range, {{"pagesize"}}}), false,
         parts},
        // The slider takes its first child, whatever its name, as its handle.
        {"Slider", P::Control, Join({place, tip, background, range, {{"step"}}}), false,
         {"Handle"}},
        // A bar's effects play on its fill (a life bar in a team's picture).
        {"ProgressBar", P::Control,
         Join({place, tip,
               {{"forename", true}, {"backname", true}, {"statictext"}, {"step"}}, range}),
         false, {"Effects"}},
        // The tab reads "background" but is created without a picture.
        {"Tab", P::Control, Join({place, tip, {{"background"}}}), true, none},
        {"NumLabel", P::Control,
         Join({place, tip,
               {{"hidezero"}, {"number"}, {"alt"}, {"labelnum"}, {"diginame", true}}}),
         false, none},
        {"EditBox", P::Control,
         Join({place, tip, background,
               {{"bold"}, {"ispassword"}, {"noneime"}, {"alwaysfocus"}, {"lowercase"},
                {"uppercase"}, {"digitcase"}, {"limittext"}, {"color"}, {"backcolor"}}}),
         false, none},
        {"ComboBox", P::Control,
         Join({place, tip, background, font, {{"labeltext"}, {"hoverlight"}}}), false,
         {"ListBox"}},
        {"AvtShow", P::Control, Join({place, tip, background}), false, none},
        {"Movie", P::Control, Join({place, background, {{"moviename"}}}), false, none},
        {"WebBrowse", P::Control, Join({place, {{"url"}}}), false, none},
        {"Effects", P::Control, {}, true, none},

        {"Animation", P::Effect,
         {{"start_time"}, {"elapse"}, {"repeat_times"}, {"ani_name", true}, {"name"}}, false,
         none},
        {"TransForm", P::Effect, Join({{{"targetx"}, {"targety"}}, effect}), false, none},
        {"AlphaBlend", P::Effect, Join({{{"start_alpha_rate"}, {"end_alpha_rate"}}, effect}),
         false, none},
        {"Scale", P::Effect,
         Join({{{"start_ratex"}, {"start_ratey"}, {"end_ratex"}, {"end_ratey"}}, centre, effect}),
         false, none},
        {"Circumgyrate", P::Effect,
         Join({{{"start_angle"}, {"end_angle"}, {"axisx"}, {"axisy"}, {"axisz"}}, centre,
               effect}),
         false, none},

        // Read by the controls: the combo box's drop-down list (itself a report list), the
        // lists' bar and columns, the bars' arrows and handle.
        {"ListBox", P::Part, Join({background, {{"w"}, {"h"}, {"height"}, {"hoverpic", true}}}),
         false, list},
        {"ScrollBar", P::Part, Join({background, {{"need2bt"}}}), false, parts},
        {"Columns", P::Part, {{"count"}}, false, {"Column"}},
        {"Column", P::Part,
         {{"width"}, {"color"}, {"font"}, {"fontheight"}, {"bold"}, {"italic"}}, false, none},
        {"ButtonUL", P::Part, arrow, false, none},
        {"ButtonDR", P::Part, arrow, false, none},
        {"Handle", P::Part, background, false, none},
    };
}
// clang-format on

} // namespace

// The pointer leads into this element's own vector and holds as long as that does. On ReportList,
// "hoverpic" gives an entry with picture true; on Tab, "background" gives one with picture false,
// because Tab spells that attribute out instead of joining the background group.
const LayoutAttribute* LayoutElement::Find(std::string_view attribute) const {
    for (const LayoutAttribute& a : attributes) {
        if (a.name == attribute) {
            return &a;
        }
    }
    return nullptr;
}

// The table is made on the first call, under the thread-safe initialisation C++ gives local
// statics, and is not changed afterwards, so a returned pointer can be kept until the program
// exits. The scan is linear and exact: "TransForm" is found, "Transform" gives null.
const LayoutElement* FindLayoutElement(std::string_view name) {
    static const std::vector<LayoutElement> table = MakeTable();
    for (const LayoutElement& e : table) {
        if (e.name == name) {
            return &e;
        }
    }
    return nullptr;
}

} // namespace Ctl2D
