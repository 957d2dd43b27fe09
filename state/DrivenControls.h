// What the states drive of their layouts as one kind of control. Each screen (a state's
// screen, a dialog, a pop menu) has a table beside its state: the layouts that may build it
// and every control its code casts by name, with the kind it casts to. One table for two
// readers: the states reach those controls only through it (screenui::Controls; a name it
// does not list under that kind, or under a kinder one, does not compile), and makeui --check
// holds every listed layout against it (state/DrivenScreens.h gathers the tables), so a
// layout that declares such a control as another kind is a fault before a panel stays empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Ctl2D {
class CCtl3StateButton;
class CCtlAvtShow;
class CCtlBase;
class CCtlButton;
class CCtlComboBox;
class CCtlEdit;
class CCtlLabel;
class CCtlNumLabel;
class CCtlPopMenu;
class CCtlProgressBar;
class CCtlReportList;
class CCtlScrollBar;
class CCtlStatic;
class CCtlTab;
class CCtlTextList;
} // namespace Ctl2D

namespace driven {

// One per control class a state casts to, each with the class it derives from among them.
enum class Kind : uint8_t {
    Static,   // any control drawn from a layout element (a <Movie> is none)
    Label,    // text: <Label>, and every button
    Button,   // <Button>, <ComboButton>, <CheckBox>
    CheckBox, // a button that stays checked
    ComboBox, // a label with a drop list
    NumLabel, // digits from pictures
    ProgressBar,
    ScrollBar, // <ScrollBarV>, <ScrollBarH>, <Slider>
    TextList,
    ReportList,
    Edit,
    AvtShow, // an avatar view
    Tab,
    PopMenu,
    Number,  // a number label, or else a label showing the number as text
    Picture, // a plain window its state shows or moves with the picture its layout gives it
};

// What a state drives as Kind::Number (no class of its own: ShowNumber takes either).
struct Number;

template <class T> struct KindOf;
#define ZOR_DRIVEN_KIND(Class, K)                                                                  \
    template <> struct KindOf<Ctl2D::Class> { static constexpr Kind value = Kind::K; }
ZOR_DRIVEN_KIND(CCtlStatic, Static);
ZOR_DRIVEN_KIND(CCtlLabel, Label);
ZOR_DRIVEN_KIND(CCtlButton, Button);
ZOR_DRIVEN_KIND(CCtl3StateButton, CheckBox);
ZOR_DRIVEN_KIND(CCtlComboBox, ComboBox);
ZOR_DRIVEN_KIND(CCtlNumLabel, NumLabel);
ZOR_DRIVEN_KIND(CCtlProgressBar, ProgressBar);
ZOR_DRIVEN_KIND(CCtlScrollBar, ScrollBar);
ZOR_DRIVEN_KIND(CCtlTextList, TextList);
ZOR_DRIVEN_KIND(CCtlReportList, ReportList);
ZOR_DRIVEN_KIND(CCtlEdit, Edit);
ZOR_DRIVEN_KIND(CCtlAvtShow, AvtShow);
ZOR_DRIVEN_KIND(CCtlTab, Tab);
ZOR_DRIVEN_KIND(CCtlPopMenu, PopMenu);
#undef ZOR_DRIVEN_KIND
template <> struct KindOf<Number> { static constexpr Kind value = Kind::Number; };

// The kind a kind's class derives from; Static for Static.
constexpr Kind Parent(Kind kind) {
    switch (kind) {
    case Kind::Button:
    case Kind::ComboBox:
        return Kind::Label;
    case Kind::CheckBox:
        return Kind::Button;
    default:
        return Kind::Static;
    }
}

// Whether every control of kind `listed` is also one of kind `cast` (a check box is a button,
// a button a label, each of them a static), as the casts decide.
constexpr bool Within(Kind listed, Kind cast) {
    if (cast == Kind::Number && (listed == Kind::NumLabel || Within(listed, Kind::Label))) {
        return true;
    }
    for (Kind k = listed;; k = Parent(k)) {
        if (k == cast) {
            return true;
        }
        if (k == Kind::Static) {
            return false;
        }
    }
}

// A control by name; a name with "%d" stands for each number from first to last, one with
// two for each pair of those and of first2 to last2.
struct Control {
    std::string_view name;
    Kind kind = Kind::Label;
    int first = 0;
    int last = -1;
    int first2 = 0;
    int last2 = -1;

    // How many numbers the name takes: 0, 1 or 2.
    constexpr int Numbers() const { return last < first ? 0 : last2 < first2 ? 1 : 2; }
};

// A picture (its path in the UI folder, as the code fetches it) whose frames the screen's
// code picks one by one, by team, level or the like: it holds at least `frames` of them and
// no two alike.
struct Picture {
    const char* name;
    int frames = 2;
};

// The layouts (paths inside the UI folder) that may build one screen, and each control its
// code casts; a layout may leave out any control (its code skips it). A screen may use the
// controls of others whose layouts are shown with its own. On a screen whose panels (the
// layout's top-level controls) may all be shown at once, each panel's text keeps apart from
// the others'. The pictures are those its code picks frames of.
struct Screen {
    std::span<const std::string_view> layouts;
    std::span<const Control> controls;
    bool panelsTogether = false;
    std::span<const Screen* const> uses{};
    std::span<const Picture* const> pictures{};
};

struct Listing {
    bool listed = false;
    Control control;
};

// The control of that name in the screen's table, or else in those it uses.
constexpr Listing Lookup(const Screen& screen, std::string_view name) {
    for (const Control& c : screen.controls) {
        if (c.name == name) {
            return {true, c};
        }
    }
    for (const Screen* used : screen.uses) {
        if (const Listing found = Lookup(*used, name); found.listed) {
            return found;
        }
    }
    return {};
}

// Whether a table can be read: each name once, a "%d" in it for each range it has.
constexpr bool Sound(std::span<const Control> controls) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Control& c = controls[i];
        int marks = 0;
        for (std::size_t at = c.name.find('%'); at != std::string_view::npos;
             at = c.name.find('%', at + 1)) {
            if (at + 1 >= c.name.size() || c.name[at + 1] != 'd') {
                return false;
            }
            ++marks;
        }
        if (c.name.empty() || marks != c.Numbers()) {
            return false;
        }
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            if (controls[j].name == c.name) {
                return false;
            }
        }
    }
    return true;
}

namespace detail {
template <class T, const Screen& S> consteval Control Checked(const char* name, bool numbered) {
    const Listing listing = Lookup(S, name);
    if (!listing.listed) {
        throw "the screen's table does not list this control";
    }
    if (!Within(listing.control.kind, KindOf<T>::value)) {
        throw "the screen's table lists this control as another kind";
    }
    if ((listing.control.Numbers() > 0) != numbered) {
        throw "a numbered control needs its number, a plain one none";
    }
    return listing.control;
}
} // namespace detail

// The same for a numbered control ("%d" in the name), waiting for its number.
template <class T, const Screen& S> class Numbered {
public:
    consteval Numbered(const char* name) : m_control(detail::Checked<T, S>(name, true)) {}
    const Control& Get() const { return m_control; }

private:
    Control m_control;
};

// A control's name as the screen's code casts it to T: a plain one built at compile time,
// only for a name the screen lists as T's kind or one derived from it; a numbered one from
// such a name and its numbers ({"nick%d", i}, {"pass%d_%d", row, mark}).
template <class T, const Screen& S> class Name {
public:
    consteval Name(const char* name) : m_control(detail::Checked<T, S>(name, false)) {}
    Name(Numbered<T, S> name, int n) : m_control(name.Get()), m_n(n) {}
    Name(Numbered<T, S> name, int n, int m) : m_control(name.Get()), m_n(n), m_m(m) {}
    // A name listed as a kind derived from T's (a button's name as a label's).
    // clang-format off
    template <class D>
        requires(!std::is_same_v<D, T> && Within(KindOf<D>::value, KindOf<T>::value))
    Name(const Name<D, S>& name) : m_control(name.m_control), m_n(name.m_n), m_m(name.m_m) {}
    // clang-format on
    // "" for a number outside the table's range, or a count of numbers the name does not
    // take (then no control is found).
    std::string Text() const;

private:
    template <class, const Screen&> friend class Name;
    Control m_control;
    int m_n = -1;
    int m_m = -1;
};

// The name of a control: numbered ones with n from first to last (and m from first2 to
// last2), "" otherwise.
std::string NameOf(const Control& control, int n = -1, int m = -1);
// Every name a control stands for: its own, or each numbered one.
std::vector<std::string> NamesOf(const Control& control);
// Whether the control is of the kind (the states' casts decide alike).
bool Is(Kind kind, Ctl2D::CCtlBase* control);
// "a number label", "an edit box", ...
const char* KindName(Kind kind);

template <class T, const Screen& S> std::string Name<T, S>::Text() const {
    return NameOf(m_control, m_n, m_m);
}

} // namespace driven
