#include "2DControl/XMLInterfacePharse.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlComboBox.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlMovie.h"
#include "2DControl/CtlWebBrowse.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/CtlTip.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTab.h"
#include "2DControl/CtlTextList.h"
#include "ZorUIMgr.h"
#include "platform/text/Gbk.h"
#include "platform/xml/Xml.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/LogMgr.h"
#include "system/ZorException.h"

namespace Ctl2D {

namespace {

using plat::XmlNode;

constexpr const char* kSource = ".\\2DControl\\XMLInterfacePharse";
// Layout values enter error texts cut to this many bytes (never splitting a character).
constexpr std::size_t kShownValue = 256;

std::string Shown(const std::string& value) {
    return value.substr(0, plat::GbkPrefixLength(value, kShownValue));
}

[[noreturn]] void ConversionError(const char* function, const char* attribute,
                                  const std::string& value, bool spaced = false) {
    const std::string fn = std::string("Ctl2D::CXMLInterfacePharse::") + function;
    RaiseError(kSource, 0, fn.c_str(), spaced ? "xml error at %s = \"%s\"" : "xml error at %s=\"%s\"",
               attribute, Shown(value).c_str());
}

[[noreturn]] void MissingError(const char* function, const char* attribute) {
    const std::string fn = std::string("Ctl2D::CXMLInterfacePharse::") + function;
    RaiseError(kSource, 0, fn.c_str(), "xml error: %s must be specified", attribute);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// A decimal number, finite, nothing after it.
bool ParseNumber(const std::string& text, double& out) {
    const std::string t(Trim(text));
    if (t.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) {
        return false;
    }
    // No hexadecimal, infinities or exponents sneaking in through strtod.
    for (char c : t) {
        if (!(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    out = v;
    return true;
}

// Fractions round to the nearest integer, halves to the even neighbour.
bool ToInt(const std::string& text, int32_t& out) {
    double v = 0;
    if (!ParseNumber(text, v)) {
        return false;
    }
    v = std::nearbyint(v);
    if (v < -2147483648.0 || v > 2147483647.0) {
        return false;
    }
    out = static_cast<int32_t>(v);
    return true;
}

bool ToUint(const std::string& text, uint32_t& out) {
    double v = 0;
    if (!ParseNumber(text, v)) {
        return false;
    }
    v = std::nearbyint(v);
    if (v < 0 || v > 4294967295.0) {
        return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

bool ToBool(const std::string& text, bool& out) {
    const std::string_view t = Trim(text);
    auto equalsNoCase = [&](const char* word) {
        const std::size_t n = std::strlen(word);
        if (t.size() != n) {
            return false;
        }
        for (std::size_t i = 0; i < n; ++i) {
            char c = t[i];
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
            if (c != word[i]) {
                return false;
            }
        }
        return true;
    };
    if (equalsNoCase("true")) {
        out = true;
        return true;
    }
    if (equalsNoCase("false")) {
        out = false;
        return true;
    }
    double v = 0;
    if (!ParseNumber(text, v)) {
        return false;
    }
    out = v != 0;
    return true;
}

bool ToFloat(const std::string& text, float& out) {
    double v = 0;
    if (!ParseNumber(text, v) || std::fabs(v) > 3.4e38) {
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

// "ff000000" style, optional 0x; anything else keeps the default.
void ReadColour(const XmlNode& e, const char* attribute, uint32_t& colour) {
    const std::string* v = e.Attribute(attribute);
    if (v == nullptr) {
        return;
    }
    std::string_view t = Trim(*v);
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        t.remove_prefix(2);
    }
    if (t.empty() || t.size() > 8) {
        return;
    }
    uint32_t c = 0;
    for (char ch : t) {
        uint32_t d = 0;
        if (ch >= '0' && ch <= '9') {
            d = static_cast<uint32_t>(ch - '0');
        } else if (ch >= 'a' && ch <= 'f') {
            d = static_cast<uint32_t>(ch - 'a' + 10);
        } else if (ch >= 'A' && ch <= 'F') {
            d = static_cast<uint32_t>(ch - 'A' + 10);
        } else {
            return;
        }
        c = c << 4 | d;
    }
    colour = c;
}

// Reported attributes: absent keeps the default, a bad value raises.
template <class T, class F>
void ReadReported(const XmlNode& e, const char* fn, const char* attribute, T& value, F convert,
                  bool spaced = false) {
    const std::string* v = e.Attribute(attribute);
    if (v != nullptr && !convert(*v, value)) {
        ConversionError(fn, attribute, *v, spaced);
    }
}

const char* TextOrNull(const std::string* v) {
    return v != nullptr ? v->c_str() : nullptr;
}

bool ReadRectFrom(const XmlNode& e, const char* xs, const char* ys, const char* ws, const char* hs,
                  RECT& rect) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    const std::string* xv = e.Attribute(xs);
    const std::string* yv = e.Attribute(ys);
    if (xv == nullptr || yv == nullptr || !ToInt(*xv, x) || !ToInt(*yv, y)) {
        return false;
    }
    if (const std::string* wv = e.Attribute(ws); wv != nullptr && !ToInt(*wv, w)) {
        return false;
    }
    if (const std::string* hv = e.Attribute(hs); hv != nullptr && !ToInt(*hv, h)) {
        return false;
    }
    // Kept in range: right and bottom must not overflow.
    if (w < 0 || h < 0 || x > INT32_MAX - w || y > INT32_MAX - h) {
        return false;
    }
    rect = RECT{x, y, x + w, y + h};
    return true;
}

bool ReadRect(const XmlNode& e, RECT& rect) {
    return ReadRectFrom(e, "x", "y", "w", "h", rect);
}

void Register(CCtlBase* control) {
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->RegisterControl(control->GetName(), control);
    }
}

bool ReadFile(const char* path, std::string& bytes) {
    CArcEntryFile file;
    if (!file.Open(path)) {
        return false;
    }
    const uint32_t size = file.GetSize();
    bytes.assign(size, '\0');
    const uint32_t got = size != 0 ? file.Read(bytes.data(), size) : 0;
    file.Close();
    bytes.resize(got);
    return true;
}

} // namespace

CXMLInterfacePharse::CXMLInterfacePharse() {
    plat::InitXml();
}

bool CXMLInterfacePharse::CreateScreen(CCtlStatic* root, const char* path) {
    if (root == nullptr || path == nullptr) {
        return false;
    }
    std::string bytes;
    if (!ReadFile(path, bytes)) {
        return false;
    }
    return CreateScreenFromText(root, bytes);
}

bool CXMLInterfacePharse::CreateScreenFromText(CCtlStatic* root, std::string_view gbk) {
    if (root == nullptr) {
        return false;
    }
    XmlNode doc;
    if (!plat::ParseXml(gbk, doc) || doc.name != "Screen") {
        return false;
    }
    m_root = root;
    if (const std::string* name = doc.Attribute("name")) {
        root->SetName(name->c_str());
    }
    const RECT client{0, 0,
                      g_pClientConfig != nullptr ? static_cast<int32_t>(g_pClientConfig->width) : 800,
                      g_pClientConfig != nullptr ? static_cast<int32_t>(g_pClientConfig->height) : 600};
    if (!root->Create(TextOrNull(doc.Attribute("background")), &client, nullptr, -1)) {
        return false;
    }
    return CreateChildren(doc, root);
}

bool CXMLInterfacePharse::LoadTip(CCtlBase*& tip, const char* name) {
    tip = nullptr;
    if (name == nullptr) {
        return false;
    }
    // The path is formed in 260 bytes: a longer one is a tooltip that cannot be found.
    const std::string path = std::string("Tips\\") + name;
    if (path.size() > 259) {
        return false;
    }
    std::string bytes;
    if (!ReadFile(path.c_str(), bytes)) {
        return false;
    }
    // The tooltip's pictures lie beside it; the layout being built keeps its folder.
    const std::string savedFolder = GetCurrentUIFolder();
    SetCurrentUIFolderFromPath(path.c_str());
    struct Restore {
        const std::string& folder;
        ~Restore() { SetCurrentUIFolder(folder); }
    } restore{savedFolder};

    XmlNode doc; // a document of its own: the caller's tree is still being walked
    if (!plat::ParseXml(bytes, doc) || doc.name != "Tip") {
        return false;
    }
    RECT rect{};
    if (!ReadRect(doc, rect)) {
        return false;
    }
    auto* built = new CCtlTip;
    tip = built;
    if (const std::string* tipName = doc.Attribute("name")) {
        built->SetName(tipName->c_str());
    }
    RECT labelRect{};
    if (ReadRectFrom(doc, "label_x", "label_y", "label_w", "label_h", labelRect)) {
        built->GetLabel()->SetRect(nullptr, &labelRect);
    }
    if (!built->Create(TextOrNull(doc.Attribute("background")), &rect, nullptr)) {
        delete built;
        tip = nullptr;
        return false;
    }
    CCtlTip::AttachAlpha(built);
    return CreateChildren(doc, built);
}

namespace {

// Name and tooltip: the steps every control element shares after its rectangle.
void ReadNameAndTip(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* control) {
    if (const std::string* name = e.Attribute("name")) {
        control->SetName(name->c_str());
    }
    if (const std::string* tipName = e.Attribute("tip_xml")) {
        CCtlBase* tip = nullptr;
        if (reader.LoadTip(tip, tipName->c_str())) {
            control->SetTip(tip);
        } else {
            delete tip;
        }
    }
}

CCtlStatic* CreateStatic(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent) {
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto control = std::make_unique<CCtlStatic>();
    ReadNameAndTip(reader, e, control.get());
    bool passWheel = false;
    ReadReported(e, "CreateStatic", "needscrollwhell", passWheel, ToBool);
    control->SetPassWheel(passWheel);
    if (!control->Create(TextOrNull(e.Attribute("background")), &rect, parent, -1)) {
        return nullptr;
    }
    return control.release();
}

CCtlEdit* CreateEdit(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent) {
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto edit = std::make_unique<CCtlEdit>();
    ReadNameAndTip(reader, e, edit.get());
    const std::string* background = e.Attribute("background");
    bool bold = false;
    ReadReported(e, "CreateEdit", "bold", bold, ToBool);
    if (bold) {
        edit->SetFontWeight(700);
    }
    uint32_t flags = edit->GetFlags();
    const std::pair<const char*, uint32_t> kFlags[] = {
        {"ispassword", EditPassword}, {"noneime", EditNoIme},  {"alwaysfocus", EditKeepFocus},
        {"lowercase", EditLower},     {"uppercase", EditUpper}, {"digitcase", EditDigits},
    };
    for (const auto& [attribute, bit] : kFlags) {
        bool on = false;
        ReadReported(e, "CreateEdit", attribute, on, ToBool);
        if (on) {
            flags |= bit;
        }
    }
    edit->SetFlags(flags);
    int32_t limit = 0;
    ReadReported(e, "CreateEdit", "limittext", limit, ToInt);
    edit->SetLimitText(limit);
    uint32_t colour = 0xFF000000u;
    ReadColour(e, "color", colour);
    edit->SetTextColor(colour);
    uint32_t back = 0xFFFFFFFFu;
    ReadColour(e, "backcolor", back);
    edit->SetBackColor(back);
    if (!edit->Create(TextOrNull(background), &rect, parent)) {
        return nullptr;
    }
    return edit.release();
}

CCtlLabel* CreateLabel(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent) {
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto label = std::make_unique<CCtlLabel>();
    ReadNameAndTip(reader, e, label.get());
    const std::string* background = e.Attribute("background");
    const std::string* text = e.Attribute("labeltext");
    if (const std::string* align = e.Attribute("align")) {
        if (*align == "left") {
            label->m_hAlign = 0;
        } else if (*align == "center") {
            label->m_hAlign = 1;
        } else if (*align == "right") {
            label->m_hAlign = 2;
        }
    }
    if (const std::string* valign = e.Attribute("valign")) {
        if (*valign == "top") {
            label->m_vAlign = 0;
        } else if (*valign == "center") {
            label->m_vAlign = 4;
        } else if (*valign == "bottom") {
            label->m_vAlign = 8;
        }
    }
    ReadColour(e, "color", label->m_textColour);
    if (const std::string* font = e.Attribute("font")) {
        label->m_face = *font;
    }
    uint32_t height = 12;
    ReadReported(e, "CreateLabel", "fontheight", height, ToUint);
    if (height > 1024) {
        ConversionError("CreateLabel", "fontheight", e.Attribute("fontheight") ? *e.Attribute("fontheight") : std::string());
    }
    label->m_fontHeight = static_cast<int32_t>(height);
    bool bold = false, italic = false, singleLine = true;
    ReadReported(e, "CreateLabel", "bold", bold, ToBool);
    ReadReported(e, "CreateLabel", "italic", italic, ToBool);
    ReadReported(e, "CreateLabel", "singleline", singleLine, ToBool);
    if (bold) {
        label->m_weight = 700;
    }
    if (italic) {
        label->m_italic = true;
    }
    label->m_lineMode = singleLine ? 32 : 0;
    uint32_t elapse = 0;
    ReadReported(e, "CreateLabel", "anielapse", elapse, ToUint, true);
    if (elapse > INT32_MAX) {
        ConversionError("CreateLabel", "anielapse", *e.Attribute("anielapse"), true);
    }
    if (elapse != 0) {
        label->SetFrameInterval(static_cast<int32_t>(elapse));
    }
    uint32_t repeat = 0xFFFFFFFFu;
    ReadReported(e, "CreateLabel", "anirepeattimes", repeat, ToUint, true);
    if (!label->Create(TextOrNull(background), &rect, parent, static_cast<int32_t>(repeat))) {
        return nullptr;
    }
    if (text != nullptr) {
        label->SetText(text->c_str());
    }
    return label.release();
}

// The pictures and caption every button kind reads; combo: the combo button's extras.
template <class Button>
Button* CreateButtonKind(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent,
                         const char* fn, bool combo, bool checkBox) {
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto button = std::make_unique<Button>();
    ReadNameAndTip(reader, e, button.get());
    if constexpr (std::is_same_v<Button, CCtlComboButton>) {
        const std::string* count = e.Attribute("combonum");
        uint32_t n = 0;
        if (count == nullptr) {
            MissingError(fn, "combonum");
        }
        // The members are built one by one: a count beyond any screen is a bad value.
        if (!ToUint(*count, n) || n > 1024) {
            ConversionError(fn, "combonum", *count);
        }
        button->SetButtonCount(static_cast<int32_t>(n));
        uint32_t interval = 0;
        ReadReported(e, fn, "interval", interval, ToUint);
        if (interval > 4096) {
            ConversionError(fn, "interval", *e.Attribute("interval"));
        }
        button->m_spacing = static_cast<int32_t>(interval);
    }
    (void)combo;
    const std::string* normal = e.Attribute("bgnormal");
    if (normal == nullptr) {
        MissingError(fn, "bgnormal");
    }
    std::string hover = *normal, pushed = *normal, gray = *normal, focus = *normal;
    if (const std::string* v = e.Attribute("bghover")) {
        hover = *v;
        focus = *v;
    }
    if (const std::string* v = e.Attribute("bgpushed")) {
        pushed = *v;
    }
    if (const std::string* v = e.Attribute("bggray")) {
        gray = *v;
    }
    if (const std::string* v = e.Attribute("bgfocus")) {
        focus = *v;
    }
    const std::string* mask = e.Attribute("bgabnormal");
    int32_t tabId = -1;
    auto readTab = [&] {
        if (const std::string* v = e.Attribute("tabid"); v != nullptr && !ToInt(*v, tabId)) {
            return false;
        }
        return true;
    };
    if (!checkBox && !readTab()) {
        return nullptr;
    }
    if (const std::string* text = e.Attribute("labeltext")) {
        button->SetText(text->c_str());
    }
    if (const std::string* align = e.Attribute("align")) {
        if (*align == "left") {
            button->m_hAlign = 0;
        } else if (*align == "center") {
            button->m_hAlign = 1;
        } else if (*align == "right") {
            button->m_hAlign = 2;
        }
    }
    ReadColour(e, "color", button->m_textColour);
    if (const std::string* font = e.Attribute("font")) {
        button->m_face = *font;
    }
    uint32_t height = 12;
    ReadReported(e, fn, "fontheight", height, ToUint);
    if (height > 1024) {
        ConversionError(fn, "fontheight", *e.Attribute("fontheight"));
    }
    button->m_fontHeight = static_cast<int32_t>(height);
    if (checkBox && !readTab()) {
        return nullptr;
    }
    bool bold = false, italic = false, isDefault = false;
    ReadReported(e, fn, "bold", bold, ToBool);
    ReadReported(e, fn, "italic", italic, ToBool);
    if (!checkBox) {
        ReadReported(e, fn, "defaultbutton", isDefault, ToBool);
    }
    if (bold) {
        button->m_weight = 700;
    }
    if (italic) {
        button->m_italic = true;
    }
    bool created = false;
    if constexpr (std::is_same_v<Button, CCtlButton>) {
        created = button->Create(normal->c_str(), hover.c_str(), pushed.c_str(), gray.c_str(),
                                 focus.c_str(), &rect, TextOrNull(mask), parent, -1);
    } else {
        created = button->Create(normal->c_str(), hover.c_str(), pushed.c_str(), gray.c_str(),
                                 focus.c_str(), &rect, TextOrNull(mask), parent);
    }
    if (!created) {
        return nullptr;
    }
    // Read and checked only: the default-button flag is the dialogs' own to set.
    (void)isDefault;
    if (tabId != -1 && g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->RegisterTabStop(tabId, button.get());
    }
    return button.release();
}

template <class Control>
Control* CreatePlain(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent) {
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto control = std::make_unique<Control>();
    ReadNameAndTip(reader, e, control.get());
    bool created = false;
    if constexpr (std::is_same_v<Control, CCtlAvtShow>) {
        created = control->Create(TextOrNull(e.Attribute("background")), &rect, parent);
    } else {
        created = control->Create(TextOrNull(e.Attribute("background")), &rect, parent, -1);
    }
    return created ? control.release() : nullptr;
}

// ---- lists, bars, tab, number label ----

[[noreturn]] void ElementError(const char* function, const char* text) {
    const std::string fn = std::string("Ctl2D::CXMLInterfacePharse::") + function;
    RaiseError(kSource, 0, fn.c_str(), "%s", text);
}

// The item rectangle of a list: the control less the scroll bar's width on the right and
// two pixels at the top and the bottom.
RECT ListItemRect(const RECT& rect, uint32_t scrollWidth) {
    const int64_t w = int64_t{rect.right} - rect.left;
    const int64_t h = int64_t{rect.bottom} - rect.top;
    // A scroll width beyond the control leaves an empty item rectangle, not a far-off one.
    return RECT{0, 2, static_cast<int32_t>(std::max<int64_t>(w - scrollWidth, 0)),
                static_cast<int32_t>(h - 2)};
}

CCtlReportList* CreateReportList(CXMLInterfacePharse& reader, const XmlNode& e,
                                 CCtlBase* parent) {
    const char* fn = "CreateReportList";
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto list = std::make_unique<CCtlReportList>();
    ReadNameAndTip(reader, e, list.get());
    const std::string* background = e.Attribute("background");
    if (const std::string* hover = e.Attribute("hoverpic")) {
        list->SetHighlightPicture(hover->c_str());
    }
    if (const std::string* align = e.Attribute("align")) {
        if (*align == "left") {
            list->m_textFormat = 0;
        } else if (*align == "center") {
            list->m_textFormat = 1;
        } else if (*align == "right") {
            list->m_textFormat = 2;
        }
    }
    ReadReported(e, fn, "hoverlight", list->m_hoverSelect, ToBool);
    uint32_t height = 20, scrollWidth = 20;
    ReadReported(e, fn, "height", height, ToUint);
    ReadReported(e, fn, "scrollwidth", scrollWidth, ToUint);
    list->SetRowHeight(height); // 0 reads as 1
    list->SetItemRect(ListItemRect(rect, scrollWidth));
    if (!list->Create(TextOrNull(background), &rect, parent, &e)) {
        return nullptr;
    }
    return list.release();
}

CCtlTextList* CreateTextList(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent) {
    const char* fn = "CreateTextList";
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto list = std::make_unique<CCtlTextList>();
    ReadNameAndTip(reader, e, list.get());
    const std::string* background = e.Attribute("background");
    uint32_t height = 20, scrollWidth = 20;
    ReadReported(e, fn, "height", height, ToUint);
    ReadReported(e, fn, "scrollwidth", scrollWidth, ToUint);
    // A line height of 0 would divide by zero: it reads as 1.
    list->m_lineHeight = static_cast<int32_t>(std::clamp<uint32_t>(height, 1, 0x7FFF));
    list->m_barWidth = static_cast<int32_t>(std::min<uint32_t>(scrollWidth, 0x7FFF));
    list->m_itemRect = ListItemRect(rect, scrollWidth);
    list->m_visibleHeight = rect.bottom - rect.top - 4;
    if (!list->Create(TextOrNull(background), &rect, parent, &e)) {
        return nullptr;
    }
    return list.release();
}

CCtlComboBox* CreateComboBox(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent) {
    const char* fn = "CreateComboBox";
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto combo = std::make_unique<CCtlComboBox>();
    ReadNameAndTip(reader, e, combo.get());
    const std::string* background = e.Attribute("background");
    if (const std::string* text = e.Attribute("labeltext")) {
        combo->SetText(text->c_str());
    }
    ReadColour(e, "color", combo->m_textColour);
    if (const std::string* font = e.Attribute("font")) {
        combo->m_face = *font;
    }
    uint32_t height = 12;
    ReadReported(e, fn, "fontheight", height, ToUint);
    if (height > 1024) {
        ConversionError(fn, "fontheight", *e.Attribute("fontheight"));
    }
    combo->m_fontHeight = static_cast<int32_t>(height);
    bool bold = false, italic = false, hover = true;
    ReadReported(e, fn, "bold", bold, ToBool);
    ReadReported(e, fn, "italic", italic, ToBool);
    ReadReported(e, fn, "hoverlight", hover, ToBool);
    if (bold) {
        combo->SetBold();
    }
    if (italic) {
        combo->m_italic = true;
    }
    if (hover) {
        combo->m_hoverLight = true; // false leaves the combo box's own setting
    }
    if (!combo->Create(TextOrNull(background), &rect, parent, &e)) {
        return nullptr;
    }
    // Placeholder rows; the screens that fill a combo box replace them.
    for (int i = 0; i < 10; ++i) {
        combo->AddString(("Test_" + std::to_string(i)).c_str());
    }
    return combo.release();
}

void ReadRange(const XmlNode& e, const char* fn, CCtlScrollBar& bar) {
    int32_t min = 0, max = 0, page = 1;
    ReadReported(e, fn, "maxrange", max, ToInt);
    ReadReported(e, fn, "minrange", min, ToInt);
    ReadReported(e, fn, "pagesize", page, ToInt);
    bar.SetRange(min, max);
    bar.m_page = std::max(page, 1);
}

template <class Bar>
Bar* CreateBar(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent, const char* fn) {
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto bar = std::make_unique<Bar>();
    ReadNameAndTip(reader, e, bar.get());
    const std::string* background = e.Attribute("background");
    ReadRange(e, fn, *bar);
    bool created = false;
    if constexpr (std::is_same_v<Bar, CCtlScrollBarV>) {
        // Read and checked only: the free-standing bar always keeps its arrows out of the
        // track, as the screens' layouts expect.
        bool need2bt = false;
        ReadReported(e, fn, "need2bt", need2bt, ToBool);
        created = bar->Create(TextOrNull(background), &rect, parent, &e, true);
    } else {
        created = bar->Create(TextOrNull(background), &rect, parent, &e);
    }
    return created ? bar.release() : nullptr;
}

CCtlSlider* CreateSlider(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent) {
    const char* fn = "CreateSlider";
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto slider = std::make_unique<CCtlSlider>();
    ReadNameAndTip(reader, e, slider.get());
    const std::string* background = e.Attribute("background");
    if (e.Attribute("step") != nullptr) {
        int32_t step = 1;
        ReadReported(e, fn, "step", step, ToInt);
        slider->m_page = std::max(step, 1);
    }
    if (e.Attribute("maxrange") != nullptr) {
        int32_t min = 0, max = 0;
        ReadReported(e, fn, "maxrange", max, ToInt);
        ReadReported(e, fn, "minrange", min, ToInt);
        slider->SetRange(min, max);
    }
    if (!slider->Create(TextOrNull(background), &rect, parent, &e)) {
        return nullptr;
    }
    return slider.release();
}

CCtlProgressBar* CreateProgressBar(CXMLInterfacePharse& reader, const XmlNode& e,
                                   CCtlBase* parent) {
    const char* fn = "CreateProgressBar";
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto bar = std::make_unique<CCtlProgressBar>();
    ReadNameAndTip(reader, e, bar.get());
    const std::string* front = e.Attribute("forename");
    if (front == nullptr) {
        MissingError(fn, "forename");
    }
    const std::string* back = e.Attribute("backname");
    if (back == nullptr) {
        MissingError(fn, "backname");
    }
    if (const std::string* text = e.Attribute("statictext")) {
        bar->m_fixedText = *text;
    }
    // Read and checked only: a self-running bar is set up by its state.
    int32_t step = 0;
    ReadReported(e, fn, "step", step, ToInt);
    ReadReported(e, fn, "minrange", bar->m_min, ToInt);
    ReadReported(e, fn, "maxrange", bar->m_max, ToInt);
    bar->m_pos = bar->m_min;
    if (!bar->Create(front->c_str(), back->c_str(), &rect, parent)) {
        return nullptr;
    }
    return bar.release();
}

CCtlNumLabel* CreateNumLabel(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent) {
    const char* fn = "CreateNumLabel";
    RECT rect{};
    if (!ReadRect(e, rect) || rect.right == INT32_MAX || rect.bottom == INT32_MAX) {
        return nullptr;
    }
    auto label = std::make_unique<CCtlNumLabel>();
    ReadNameAndTip(reader, e, label.get());
    ReadReported(e, fn, "hidezero", label->m_hideZeros, ToBool);
    const std::string* number = e.Attribute("number");
    if (number == nullptr) {
        ElementError(fn, "xml error at number must exist");
    }
    uint32_t value = 0;
    if (!ToUint(*number, value)) {
        ElementError(fn, "type error");
    }
    int32_t spacing = 0;
    if (const std::string* alt = e.Attribute("alt"); alt != nullptr && !ToInt(*alt, spacing)) {
        ElementError(fn, "type error");
    }
    const std::string* places = e.Attribute("labelnum");
    int32_t count = 0;
    if (places == nullptr || !ToInt(*places, count)) {
        ConversionError(fn, "labelnum", places != nullptr ? *places : std::string());
    }
    const std::string* digits = e.Attribute("diginame");
    if (digits == nullptr) {
        ElementError(fn, "xml error at diginame must exist");
    }
    label->SetSpacing(spacing);
    const RECT widened{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
    if (!label->Create(&widened, static_cast<uint16_t>(value), digits->c_str(),
                       static_cast<uint16_t>(count), parent)) {
        return nullptr;
    }
    return label.release();
}

void ReadCommonEffect(const XmlNode& e, const char* fn, EffectParams& params, uint32_t* period) {
    ReadReported(e, fn, "start_time", params.startTime, ToUint);
    ReadReported(e, fn, "elapse", params.elapse, ToUint);
    if (period != nullptr) {
        ReadReported(e, fn, "period", *period, ToUint);
    }
}

void ReadRepeat(const XmlNode& e, const char* fn, uint32_t& limit, int32_t defaultRepeat) {
    int32_t repeat = defaultRepeat;
    ReadReported(e, fn, "repeat_times", repeat, ToInt);
    limit = static_cast<uint32_t>(repeat);
}

bool ReadStartDirectly(const XmlNode& e, const char* fn) {
    bool start = false;
    ReadReported(e, fn, "startdirectly", start, ToBool);
    return start;
}

void FloatFromInt(const XmlNode& e, const char* fn, const char* attribute, float& out) {
    int32_t v = static_cast<int32_t>(out);
    ReadReported(e, fn, attribute, v, ToInt);
    out = static_cast<float>(v);
}

IEffect* CreateEffect(const XmlNode& e, CCtlBase* target) {
    if (e.name == "TransForm") {
        const char* fn = "CreateEftTransform";
        TransformParams p;
        p.node = target;
        p.period = 1000;
        p.limit = 1;
        for (const char* a : {"targetx", "targety"}) {
            const std::string* v = e.Attribute(a);
            int32_t value = 0;
            if (v == nullptr || !ToInt(*v, value)) {
                ConversionError(fn, a, v != nullptr ? *v : std::string());
            }
            (a[6] == 'x' ? p.targetX : p.targetY) = static_cast<float>(value);
        }
        ReadCommonEffect(e, fn, p, &p.period);
        ReadRepeat(e, fn, p.limit, 1);
        ReadReported(e, fn, "enable_backward", p.backward, ToBool);
        p.running = ReadStartDirectly(e, fn);
        return new CEftTransform(p);
    }
    if (e.name == "Scale") {
        const char* fn = "CreateEftScale";
        ScaleParams p;
        p.node = target;
        p.period = 1000;
        ReadReported(e, fn, "start_ratex", p.startX, ToFloat);
        ReadReported(e, fn, "start_ratey", p.startY, ToFloat);
        ReadReported(e, fn, "end_ratex", p.endX, ToFloat);
        ReadReported(e, fn, "end_ratey", p.endY, ToFloat);
        ReadCommonEffect(e, fn, p, &p.period);
        FloatFromInt(e, fn, "centerx", p.centreX);
        FloatFromInt(e, fn, "centery", p.centreY);
        ReadRepeat(e, fn, p.limit, 1);
        ReadReported(e, fn, "enable_backward", p.backward, ToBool);
        p.running = ReadStartDirectly(e, fn);
        return new CEftScale(p);
    }
    if (e.name == "AlphaBlend") {
        const char* fn = "CreateEftAlphaBlend";
        AlphaBlendParams p;
        p.node = target;
        p.period = 1000;
        ReadReported(e, fn, "start_alpha_rate", p.startAlpha, ToFloat);
        ReadReported(e, fn, "end_alpha_rate", p.endAlpha, ToFloat);
        ReadCommonEffect(e, fn, p, &p.period);
        ReadRepeat(e, fn, p.limit, 1);
        ReadReported(e, fn, "enable_backward", p.backward, ToBool);
        p.running = ReadStartDirectly(e, fn);
        return new CEftAlphaBlend(p);
    }
    if (e.name == "Circumgyrate") {
        const char* fn = "CreateEftCircumgyrate";
        CircumgyrateParams p;
        p.node = target;
        p.period = 1000;
        FloatFromInt(e, fn, "start_angle", p.startDegrees);
        FloatFromInt(e, fn, "end_angle", p.endDegrees);
        FloatFromInt(e, fn, "centerx", p.centreX);
        FloatFromInt(e, fn, "centery", p.centreY);
        FloatFromInt(e, fn, "axisx", p.axis.x);
        FloatFromInt(e, fn, "axisy", p.axis.y);
        FloatFromInt(e, fn, "axisz", p.axis.z);
        ReadCommonEffect(e, fn, p, &p.period);
        ReadRepeat(e, fn, p.limit, 1);
        ReadReported(e, fn, "enable_backward", p.backward, ToBool);
        const bool start = ReadStartDirectly(e, fn);
        auto* effect = new CEftCircumgyrate(p);
        if (start) {
            effect->Start();
        }
        return effect;
    }
    if (e.name == "Animation") {
        const char* fn = "CreateEftAnimation";
        AnimationParams p;
        p.node = target;
        ReadCommonEffect(e, fn, p, nullptr);
        ReadRepeat(e, fn, p.limit, -1);
        const std::string* picture = e.Attribute("ani_name");
        if (picture == nullptr) {
            MissingError(fn, "ani_name");
        }
        // A picture sequence has no start attribute: it plays from its creation.
        p.running = true;
        auto* effect = new CEftAnimation(p);
        effect->SetAnimation(picture->c_str());
        return effect;
    }
    return nullptr;
}

} // namespace

bool CXMLInterfacePharse::CreateEffects(const XmlNode& element, CCtlBase* target) {
    for (const XmlNode& child : element.children) {
        if (!child.IsElement()) {
            return false;
        }
        IEffect* effect = CreateEffect(child, target);
        if (effect == nullptr) {
            continue; // not an effect element
        }
        if (const std::string* name = child.Attribute("name")) {
            effect->SetName(name->c_str());
        }
        if (g_pZorUIMgr != nullptr) {
            g_pZorUIMgr->RegisterEffect(effect->GetName(), effect);
        }
    }
    return true;
}

namespace {

[[noreturn]] void MustExistError(const char* function, const char* attribute) {
    const std::string fn = std::string("Ctl2D::CXMLInterfacePharse::") + function;
    RaiseError(kSource, 0, fn.c_str(), "xml error at %s must exist", attribute);
}

// "Movie": no tooltip; "moviename" is required and read after the picture.
CCtlMovie* CreateMovie(const XmlNode& e, CCtlBase* parent) {
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto movie = std::make_unique<CCtlMovie>();
    if (const std::string* name = e.Attribute("name")) {
        movie->SetName(name->c_str());
    }
    const char* picture = TextOrNull(e.Attribute("background"));
    const std::string* file = e.Attribute("moviename");
    if (file == nullptr) {
        MustExistError("CreateMovie", "moviename");
    }
    if (!movie->Create(picture, file->c_str(), &rect, parent)) {
        return nullptr;
    }
    return movie.release();
}

// "WebBrowse": no tooltip and no picture; "url" is required and read right after the name.
CCtlWebBrowse* CreateWebBrowse(const XmlNode& e, CCtlBase* parent) {
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto web = std::make_unique<CCtlWebBrowse>();
    if (const std::string* name = e.Attribute("name")) {
        web->SetName(name->c_str());
    }
    const std::string* url = e.Attribute("url");
    if (url == nullptr) {
        MustExistError("CreateWebBrowse", "url");
    }
    if (!web->Create(url->c_str(), &rect, parent)) {
        return nullptr;
    }
    return web.release();
}

} // namespace

bool CXMLInterfacePharse::CreateChildren(const XmlNode& element, CCtlBase* parent) {
    for (const XmlNode& child : element.children) {
        if (!child.IsElement()) {
            return false;
        }
        const std::string& name = child.name;
        if (name == "WinMainEffect" || name == "Window") {
            CCtlStatic* window = CreateStatic(*this, child, parent);
            if (window == nullptr) {
                return false;
            }
            Register(window);
            if (!CreateChildren(child, window)) {
                return false;
            }
            if (name == "Window" && window->GetPassWheel()) {
                CollectScrollControls(window, window);
            }
        } else if (name == "PopMenu") {
            CCtlPopMenu* menu = CreatePlain<CCtlPopMenu>(*this, child, parent);
            if (menu == nullptr) {
                return false;
            }
            Register(menu);
            if (!CreateChildren(child, menu)) {
                return false;
            }
        } else if (name == "Label" || name == "Button" || name == "ComboButton" ||
                   name == "CheckBox" || name == "AvtShow" || name == "EditBox") {
            CCtlBase* control = nullptr;
            if (name == "Label") {
                control = CreateLabel(*this, child, parent);
            } else if (name == "Button") {
                control = CreateButtonKind<CCtlButton>(*this, child, parent, "CreateButton", false,
                                                       false);
            } else if (name == "ComboButton") {
                control = CreateButtonKind<CCtlComboButton>(*this, child, parent,
                                                            "CreateComboButton", true, false);
            } else if (name == "CheckBox") {
                control = CreateButtonKind<CCtl3StateButton>(*this, child, parent,
                                                             "Create3StateButton", false, true);
            } else if (name == "EditBox") {
                control = CreateEdit(*this, child, parent);
            } else {
                control = CreatePlain<CCtlAvtShow>(*this, child, parent);
            }
            if (control == nullptr) {
                return false;
            }
            Register(control);
        } else if (name == "ReportList" || name == "TextList" || name == "ComboBox" ||
                   name == "ScrollBarV" || name == "ScrollBarH" ||
                   name == "Slider" || name == "ProgressBar" || name == "NumLabel") {
            CCtlBase* control = nullptr;
            if (name == "ReportList") {
                control = CreateReportList(*this, child, parent);
            } else if (name == "TextList") {
                control = CreateTextList(*this, child, parent);
            } else if (name == "ComboBox") {
                control = CreateComboBox(*this, child, parent);
            } else if (name == "ScrollBarV") {
                control = CreateBar<CCtlScrollBarV>(*this, child, parent, "CreateScrollBarV");
            } else if (name == "ScrollBarH") {
                control = CreateBar<CCtlScrollBarH>(*this, child, parent, "CreateScrollBarH");
            } else if (name == "Slider") {
                control = CreateSlider(*this, child, parent);
            } else if (name == "ProgressBar") {
                control = CreateProgressBar(*this, child, parent);
            } else {
                control = CreateNumLabel(*this, child, parent);
            }
            if (control == nullptr) {
                return false;
            }
            Register(control);
        } else if (name == "Movie" || name == "WebBrowse") {
            CCtlBase* control = name == "Movie" ? static_cast<CCtlBase*>(CreateMovie(child, parent))
                                                : CreateWebBrowse(child, parent);
            if (control == nullptr) {
                return false;
            }
            Register(control);
        } else if (name == "Tab") {
            // A tab has no picture to take its size from: it needs "w" and "h".
            RECT rect{};
            if (child.Attribute("w") == nullptr || child.Attribute("h") == nullptr ||
                !ReadRect(child, rect)) {
                return false;
            }
            auto tab = std::make_unique<CCtlTab>();
            ReadNameAndTip(*this, child, tab.get());
            if (!tab->Create(&rect, parent)) {
                return false;
            }
            CCtlTab* built = tab.release();
            if (!CreateChildren(child, built)) {
                return false;
            }
            Register(built);
        } else if (name == "Effects") {
            if (!CreateEffects(child, parent)) {
                return false;
            }
        }
    }
    return true;
}

void CXMLInterfacePharse::CollectScrollControls(CCtlBase* control, CCtlStatic* window) {
    if (control->GetType() == CTL_SCROLL) {
        window->ScrollControls().push_back(control);
    }
    for (CCtlBase* c = control->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        CollectScrollControls(c, window);
    }
}

} // namespace Ctl2D
