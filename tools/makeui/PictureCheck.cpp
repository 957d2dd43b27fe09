/*
 * Finds pictures that do not fit what layouts and states make of them. Check walks the element
 * tree for picture sizes and frames, then the built controls for scroll bar tracks, then the
 * screens' tables for controls shown without a picture and for pictures whose frames the code
 * picks. FramesApart compares frames for digits, still animations and picked pictures alike, and
 * keeps its verdicts. Sizes and pixels come from the global picture and texture managers, so a
 * layout's own pictures have to be loaded before Check is called; Picked loads the folders of its
 * pictures itself.
 */
#include "tools/makeui/PictureCheck.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/XMLInterfacePharse.h"
#include "ZorUIMgr.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/xml/Xml.h"
#include "state/DrivenControls.h"
#include "system/File.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"
#include "tools/makeui/LayoutNodes.h"

namespace makeui {

namespace {

// The whole text has to be a number: an empty text, "12px" or " 12" gives false. After "12px" out
// already holds 12, so callers must go by the result and not by out.
bool ToInt(const std::string* text, int32_t& out) {
    if (text == nullptr) {
        return false;
    }
    const char* end = text->data() + text->size();
    const auto [at, error] = std::from_chars(text->data(), end, out);
    return error == std::errc() && at == end;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// A frame's pixels, as the device holds them; empty when it holds none.
std::vector<uint8_t> Pixels(uint32_t handle, D3DSURFACE_DESC& desc) {
    IDirect3DTexture9* texture =
        g_pTextureMgr != nullptr ? g_pTextureMgr->GetTexture(handle) : nullptr;
    D3DLOCKED_RECT locked;
    if (texture == nullptr || texture->GetLevelDesc(0, &desc) != D3D_OK ||
        texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        return {};
    }
    const auto* bits = static_cast<const uint8_t*>(locked.pBits);
    // Copied before the unlock, since the locked bits may not be read after it. The length counts
    // whole rows of Pitch bytes, padding included.
    std::vector<uint8_t> pixels(bits, bits + static_cast<std::size_t>(locked.Pitch) *
                                                 gfx::RowCount(desc.Format, desc.Height));
    texture->UnlockRect(0);
    return pixels;
}

// Two frames draw alike: one picture twice, or two of one size, format and pixels.
bool Alike(uint32_t a, uint32_t b) {
    if (a == b) {
        return true;
    }
    D3DSURFACE_DESC da, db;
    const std::vector<uint8_t> pa = Pixels(a, da);
    const std::vector<uint8_t> pb = Pixels(b, db);
    // A frame that could not be read gives no pixels and matches no other handle, so two
    // unreadable frames are not told as alike.
    return !pa.empty() && da.Width == db.Width && da.Height == db.Height &&
           da.Format == db.Format && pa == pb;
}

// Whether the control shows a picture of its own: a frame in its background or in another
// Animation on it.
bool HasPicture(Ctl2D::CCtlBase& control) {
    for (Ctl2D::IEffect* effect : control.GetEffects()) {
        const auto* animation = dynamic_cast<const Ctl2D::CEftAnimation*>(effect);
        if (animation != nullptr && !animation->GetFrames().empty()) {
            return true;
        }
    }
    return false;
}

// Whether the element names a picture for itself (a missing one is the reader's to tell).
bool NamesPicture(const plat::XmlNode& e) {
    if (e.Attribute("background") != nullptr) {
        return true;
    }
    // Looks no deeper than the element's own <Effects>, so a picture on a nested control does not
    // count for its holder.
    for (const plat::XmlNode& child : e.children) {
        if (child.IsElement() && child.name == "Effects") {
            for (const plat::XmlNode& effect : child.children) {
                if (effect.IsElement() && effect.name == "Animation") {
                    return true;
                }
            }
        }
    }
    return false;
}

// The frames of the control's own picture: its background, the first Animation on it.
const std::vector<uint32_t>* OwnFrames(Ctl2D::CCtlBase& control) {
    // The first Animation settles it, even one without frames; later ones are not asked. Null
    // means the control has no Animation at all.
    for (Ctl2D::IEffect* effect : control.GetEffects()) {
        if (const auto* animation = dynamic_cast<const Ctl2D::CEftAnimation*>(effect)) {
            return &animation->GetFrames();
        }
    }
    return nullptr;
}

// The element a built control comes from: its own, or, for the bar a list builds of its
// <ScrollBar>, that one.
const plat::XmlNode* ElementOf(const plat::XmlNode& doc, Ctl2D::CCtlBase& control) {
    // A nameless control is looked up through its parent: the parent's <ScrollBar> child if there
    // is one, otherwise the parent's own element. The result is null when the name is declared
    // nowhere or the parent is nameless too, and callers must allow for that.
    if (!control.GetName().empty()) {
        return Declaring(doc, control.GetName());
    }
    Ctl2D::CCtlBase* holder = control.GetParent();
    const plat::XmlNode* list =
        holder != nullptr && !holder->GetName().empty() ? Declaring(doc, holder->GetName()) : nullptr;
    if (list != nullptr) {
        for (const plat::XmlNode& child : list->children) {
            if (child.IsElement() && child.name == "ScrollBar") {
                return &child;
            }
        }
    }
    return list;
}

std::string Size(int64_t w, int64_t h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

// A caption of something other than blanks.
bool Captioned(const plat::XmlNode& e) {
    const std::string* text = e.Attribute("labeltext");
    return text != nullptr && text->find_first_not_of(' ') != std::string::npos;
}

} // namespace

PictureCheck::PictureCheck(std::function<void(const std::string&)> loadFolder)
    : m_loadFolder(std::move(loadFolder)) {}

const std::string& PictureCheck::FramesApart(const std::string& picture, std::size_t least) {
    // An empty verdict means nothing is wrong. The entry goes in empty and is filled through the
    // reference, so a second ask returns at once. The least count is part of the key because one
    // picture can do for 1 frame and fall short for 10.
    const auto [at, fresh] = m_verdicts.try_emplace({picture, least});
    std::string& verdict = at->second;
    if (!fresh || g_pUIPicMgr == nullptr) {
        return verdict;
    }
    std::vector<uint32_t> frames;
    g_pUIPicMgr->GetPicture(picture.c_str(), &frames);
    if (frames.empty()) {
        // CheckElement compares with these very words to pass over a missing picture, so a change
        // here has to be made there too.
        verdict = "is not there";
        return verdict;
    }
    // With 9 frames where 10 are wanted, the verdict reads "holds 9 frames, fewer than the 10
    // picked one by one".
    if (frames.size() < least) {
        verdict = "holds " + std::to_string(frames.size()) + " frame" +
                  (frames.size() == 1 ? "" : "s") + ", fewer than the " + std::to_string(least) +
                  " picked one by one";
        return verdict;
    }
    // Compares pair by pair and stops at the first match. Ten different frames take 45
    // comparisons, and those read the textures afresh, which is why the verdict is worth keeping.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        for (std::size_t j = i + 1; j < frames.size(); ++j) {
            if (Alike(frames[i], frames[j])) {
                verdict =
                    "draws frames " + std::to_string(i) + " and " + std::to_string(j) + " alike";
                return verdict;
            }
        }
    }
    return verdict;
}

// Judges one element by its tag, then goes on to its children. The folder is put before the
// picture names in the attributes, so it has to be in the form the picture manager's names begin
// with.
void PictureCheck::CheckElement(const plat::XmlNode& e, const std::string& folder,
                                Ctl2D::ILayoutChecker& faults) {
    const std::string* own = e.Attribute("name");
    const std::string tag = "<" + e.name + ">" + (own != nullptr ? " " + Quoted(*own) : "") + ": ";
    if (e.name == "ProgressBar") {
        // The value cuts the foreground from the left of its picture; the background shows
        // the bar's width of its own.
        int32_t width = 0;
        // An absent attribute stays in the list as null; the loop below turns it into an empty
        // name.
        std::vector<std::pair<std::string, const std::string*>> pictures = {
            {"forename", e.Attribute("forename")}, {"backname", e.Attribute("backname")}};
        for (const plat::XmlNode& child : e.children) {
            if (child.IsElement() && child.name == "Effects") {
                for (const plat::XmlNode& effect : child.children) {
                    if (effect.IsElement() && effect.name == "Animation") {
                        pictures.emplace_back("ani_name", effect.Attribute("ani_name"));
                    }
                }
            }
        }
        if (ToInt(e.Attribute("w"), width) && width > 0 && g_pUIPicMgr != nullptr) {
            for (const auto& [attribute, name] : pictures) {
                uint32_t w = 0, h = 0;
                const std::string picture = name != nullptr ? folder + *name : "";
                g_pUIPicMgr->GetPictureSize(picture.c_str(), &w, &h);
                // A width left at 0 means no size is known, and nothing is told. The cast holds
                // because the bar's width was tested to be above 0. For a bar of 200, a picture of
                // 180 is told and one of 200 passes.
                if (w > 0 && w < static_cast<uint32_t>(width)) {
                    faults.Fault(e.line, tag + attribute + " " + Quoted(picture) + " is " +
                                             std::to_string(w) +
                                             " pixels wide, narrower than the bar's " +
                                             std::to_string(width));
                }
            }
        }
    } else if ((e.name == "Button" || e.name == "ComboButton" || e.name == "CheckBox") &&
               Captioned(e)) {
        // The caption is centred on the button's rectangle; where the picture ends first, it
        // hangs past the picture's edge over whatever lies behind.
        int32_t width = 0, height = 0;
        if (ToInt(e.Attribute("w"), width) && ToInt(e.Attribute("h"), height) && width > 0 &&
            height > 0 && g_pUIPicMgr != nullptr) {
            for (const char* attribute : {"bgnormal", "bghover", "bgpushed", "bggray", "bgfocus"}) {
                const std::string* name = e.Attribute(attribute);
                uint32_t w = 0, h = 0;
                const std::string picture = name != nullptr ? folder + *name : "";
                g_pUIPicMgr->GetPictureSize(picture.c_str(), &w, &h);
                // Falling short on one side is enough: an 80x20 picture on an 80x24 button is
                // told, since the caption is centred on 24 rows and not on 20.
                if (w > 0 && h > 0 &&
                    (w < static_cast<uint32_t>(width) || h < static_cast<uint32_t>(height))) {
                    faults.Fault(e.line, tag + "captioned, " + attribute + " " + Quoted(picture) +
                                             " is " + Size(w, h) + " pixels, short of the button's " +
                                             Size(width, height));
                }
            }
        }
    } else if (e.name == "NumLabel") {
        // Frame d shows the digit d.
        if (const std::string* digits = e.Attribute("diginame")) {
            // Ten frames are the least, one for each digit from 0 to 9; two that draw alike would
            // make different numbers look the same.
            const std::string& why = FramesApart(folder + *digits, 10);
            if (!why.empty() && why != "is not there") {
                faults.Fault(e.line,
                             tag + "its digit picture " + Quoted(folder + *digits) + " " + why);
            }
        }
    } else if (e.name == "Animation") {
        // Held still, its frames are there for its state to pick one.
        int32_t repeat = -1;
        const std::string* name = e.Attribute("ani_name");
        // The attribute has to be present and read as 0; an Animation without repeat_times is not
        // taken as held still.
        if (name != nullptr && ToInt(e.Attribute("repeat_times"), repeat) && repeat == 0) {
            // A least of 1 asks for no set count here, so a single frame passes and the check
            // comes down to whether two frames draw alike.
            const std::string& why = FramesApart(folder + *name, 1);
            if (!why.empty() && why != "is not there") {
                faults.Fault(e.line, tag + Quoted(folder + *name) +
                                         ", held still for its state to pick a frame, " + why);
            }
        }
    }
    // Nested elements are reached whatever the parent's tag, so an Animation on a ProgressBar is
    // measured with the bar above and has its frames judged here.
    for (const plat::XmlNode& child : e.children) {
        if (child.IsElement()) {
            CheckElement(child, folder, faults);
        }
    }
}

void PictureCheck::CheckTracks(Ctl2D::CCtlBase& control, const plat::XmlNode& doc,
                               Ctl2D::ILayoutChecker& faults) {
    // The handle runs the whole track: past the picture's end it slides over what lies
    // behind the bar.
    if (dynamic_cast<Ctl2D::CCtlScrollBar*>(&control) != nullptr && g_pTextureMgr != nullptr) {
        const bool vertical = dynamic_cast<Ctl2D::CCtlScrollBarV*>(&control) != nullptr;
        // Measured on the built control rather than read from the element's attributes.
        const int32_t length = vertical ? control.Height() : control.Width();
        uint32_t shortest = 0;
        if (const std::vector<uint32_t>* frames = OwnFrames(control)) {
            for (uint32_t frame : *frames) {
                const uint32_t side =
                    vertical ? g_pTextureMgr->GetHeight(frame) : g_pTextureMgr->GetWidth(frame);
                // 0 stands for no frame measured yet. The shortest frame decides: with frames 220
                // and 180 tall on a bar of 200, the 180 is told.
                shortest = shortest == 0 ? side : std::min(shortest, side);
            }
        }
        const plat::XmlNode* element = ElementOf(doc, control);
        // Without an element there is no line to tell the fault at, so such a bar is passed over.
        if (shortest > 0 && shortest < static_cast<uint32_t>(length) && element != nullptr) {
            const std::string* own = element->Attribute("name");
            faults.Fault(element->line,
                         "<" + element->name + ">" + (own != nullptr ? " " + Quoted(*own) : "") +
                             ": its track picture is " + std::to_string(shortest) + " pixels " +
                             (vertical ? "tall" : "wide") + ", shorter than the bar's " +
                             std::to_string(length));
        }
    }
    for (Ctl2D::CCtlBase* child = control.GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
        CheckTracks(*child, doc, faults);
    }
}

// Gives the fault of one picture, or an empty text when there is none. A picture is judged the
// first time it is asked for; later asks come back empty even if it was at fault, so several
// screens sharing it do not repeat the message.
std::string PictureCheck::Picked(const driven::Picture& picture) {
    if (!m_toldPictures.insert(UIPicKey(picture.name)).second) {
        return {};
    }
    // The folder has to be loaded before the frames are asked for: FramesApart keeps its first
    // verdict, and an early ask would leave the picture marked as not there. Unlike CheckElement,
    // a missing picture is told here.
    m_loadFolder(ExtractDirStr(picture.name));
    const std::string& why = FramesApart(picture.name, static_cast<std::size_t>(picture.frames));
    return why.empty() ? std::string()
                       : "the picture " + Quoted(picture.name) +
                             ", whose frames the code picks one by one, " + why;
}

void PictureCheck::Check(const plat::XmlNode& doc, const std::string& path,
                         Ctl2D::CCtlBase& root, std::span<const driven::Screen* const> screens,
                         CZorUIMgr& ui, Ctl2D::ILayoutChecker& faults) {
    CheckElement(doc, ExtractDirStr(path), faults);
    CheckTracks(root, doc, faults);
    for (const driven::Screen* screen : screens) {
        for (const driven::Control& c : screen->controls) {
            if (c.kind != driven::Kind::Picture) {
                continue;
            }
            for (const std::string& name : driven::NamesOf(c)) {
                // The control is sought in the built interface and its element in this layout; a
                // name lacking either one is passed over.
                Ctl2D::CCtlBase* control = ui.FindControl(name);
                const plat::XmlNode* element = Declaring(doc, name);
                // Both views have to agree. A picture that is named but brought no frames is not
                // told here, and neither is one the built control has without its element naming
                // it.
                if (control == nullptr || element == nullptr || HasPicture(*control) ||
                    NamesPicture(*element)) {
                    continue;
                }
                faults.Fault(element->line, Quoted(name) + ": its state shows it with its layout's "
                                                           "picture, and the layout gives it none");
            }
        }
        for (const driven::Picture* picture : screen->pictures) {
            const std::string fault = Picked(*picture);
            if (!fault.empty()) {
                // No element of the layout stands for this picture, so the fault takes the line of
                // the element Check was given.
                faults.Fault(doc.line, fault);
            }
        }
    }
}

} // namespace makeui
