/*
 * Builds interface layouts without a window and gathers what is wrong with them as a list of
 * faults. CheckLayouts sets up one HeadlessUi for the whole run, converts each layout to GBK and
 * hands it to Build, which lets the client's own reader build the controls and then compares them
 * with the tables of the screens that use the layout. Faults from the reader and from the checks
 * all pass through a FaultList into the result. The control registry and the current archive are
 * global to the run, so each build must clear them before the next. ControlRect uses the same
 * set-up to measure one control.
 */
#include "tools/makeui/LayoutCheck.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/XMLInterfacePharse.h"
#include "ZorUIMgr.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/text/Gbk.h"
#include "platform/xml/Xml.h"
#include "state/DrivenScreens.h"
#include "system/File.h"
#include "system/RenderSysD3D.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"
#include "tools/makeui/LayoutNodes.h"
#include "tools/makeui/PictureCheck.h"
#include "tools/makeui/UIPack.h"

namespace makeui {

namespace {

namespace fs = std::filesystem;

// The client's interface without a window: the null device, the pictures, the UI manager
// and its reader. No fonts: a face or a height changes no fault.
class HeadlessUi {
public:
    // Raises when the archive or one of the common folders cannot be read.
    explicit HeadlessUi(const std::string& archive) {
        // Comes before the renderer is initialized. It is undone by hand if the archive fails to
        // open, because the destructor does not run for an object whose constructor throws.
        gfx::UseNullDevice(true);
        try {
            CArcFile::StartArc(archive.c_str());
        } catch (...) {
            gfx::UseNullDevice(false);
            throw;
        }
        m_render.Initialize();
        m_ui.Initialize();
        try {
            m_pictures.PreloadCommon();
        } catch (...) {
            // The same rule applies here, but by now everything is up, so the full Close is
            // needed.
            Close();
            throw;
        }
        // PreloadCommon has already read these, so they are entered as loaded and LoadFolder
        // passes over them.
        for (const char* folder : CUIPicMgr::kCommonFolders) {
            m_loaded.insert(UIPicKey(folder));
        }
    }
    ~HeadlessUi() { Close(); }
    HeadlessUi(const HeadlessUi&) = delete;
    HeadlessUi& operator=(const HeadlessUi&) = delete;

    // A state loads its own folder before it builds its layouts; one without pictures
    // leaves every picture of its layouts unknown.
    void LoadFolder(const std::string& folder) {
        // The key goes in before the load is tried, so each folder is tried once, even when the
        // load fails.
        if (folder.empty() || !m_loaded.insert(UIPicKey(folder.c_str())).second) {
            return;
        }
        try {
            m_pictures.LoadPics(folder.c_str());
        } catch (const CZorException&) {
        }
    }

    CZorUIMgr& Ui() { return m_ui; }

private:
    // Takes things down in the reverse of the constructor's order: interface, renderer, archive,
    // then the null device.
    void Close() {
        m_ui.Shutdown();
        m_render.Shutdown();
        CArcFile::EndArc();
        gfx::UseNullDevice(false);
    }

    CRenderSysD3D m_render;
    CUIPicMgr m_pictures;
    CZorUIMgr m_ui;
    std::set<std::string> m_loaded;
};

// Adds each fault to a list owned by the caller, under a fixed file name. Messages arrive in GBK,
// as the layouts are built in it, and are stored as UTF-8; the file name is stored as given. The
// list is held by reference and must outlive this object.
class FaultList : public Ctl2D::ILayoutChecker {
public:
    FaultList(std::string file, std::vector<LayoutFault>& out)
        : m_file(std::move(file)), m_out(out) {}
    void Fault(int line, const std::string& message) override {
        m_out.push_back({m_file, line, plat::GbkToUtf8(message)});
    }

private:
    std::string m_file;
    std::vector<LayoutFault>& m_out;
};

bool SamePath(std::string_view a, std::string_view b) {
    // Sizes are compared first because this form of std::equal reads as many characters from b as
    // a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast matters for GBK text: its bytes above 0x7F are negative where char is
               // signed, and tolower is undefined for those.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// What draws text: labels (buttons, a number label's digits, a bar's caption among them),
// edit boxes and lists.
bool DrawsText(Ctl2D::CCtlBase* c) {
    return dynamic_cast<Ctl2D::CCtlLabel*>(c) != nullptr ||
           dynamic_cast<Ctl2D::CCtlEdit*>(c) != nullptr ||
           dynamic_cast<Ctl2D::CCtlTextList*>(c) != nullptr ||
           dynamic_cast<Ctl2D::CCtlListCtrl*>(c) != nullptr;
}

struct TextArea {
    std::string name; // the control's, or its nearest named holder's
    RECT rect{};
};

// Walks the control tree depth first. An unnamed control passes on the name of its nearest named
// holder, so a fault can still point at something the layout declares. A control without size is
// left out, but its children are still visited.
void CollectText(Ctl2D::CCtlBase* c, const std::string& holder, std::vector<TextArea>& out) {
    const std::string name = c->GetName().empty() ? holder : c->GetName();
    if (DrawsText(c) && c->Width() > 0 && c->Height() > 0) {
        TextArea area{name, {0, 0, c->Width(), c->Height()}};
        // The rectangle starts in the control's own coordinates, from 0,0, and is turned into
        // screen coordinates in place, so areas from different panels can be compared.
        c->RectToScreen(&area.rect);
        out.push_back(area);
    }
    for (Ctl2D::CCtlBase* child = c->GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
        CollectText(child, name, out);
    }
}

bool Overlap(const RECT& a, const RECT& b) {
    // The comparisons are strict, so areas that only touch do not overlap: one ending at 100 and
    // another starting at 100 are apart.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// On a screen whose panels may all be shown at once, a panel's text over another panel's is
// text over text, told once a pair of controls at the later one's line.
void CheckPanelsApart(Ctl2D::CCtlBase& root, const plat::XmlNode& doc, FaultList& faults) {
    std::vector<std::pair<std::string, std::vector<TextArea>>> panels;
    for (Ctl2D::CCtlBase* panel = root.GetFirstChild(); panel != nullptr;
         panel = panel->GetNextSibling()) {
        panels.emplace_back(panel->GetName(), std::vector<TextArea>{});
        CollectText(panel, panel->GetName(), panels.back().second);
    }
    std::reverse(panels.begin(), panels.end()); // the chain holds the last declared first
    std::set<std::pair<std::string, std::string>> told;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        // Starting at i + 1 compares each pair of panels once and never a panel with itself.
        for (std::size_t j = i + 1; j < panels.size(); ++j) {
            for (const TextArea& a : panels[i].second) {
                for (const TextArea& b : panels[j].second) {
                    // The pair is noted only when the areas do overlap, since the second test is
                    // then reached; a control with several unnamed text parts is told once instead
                    // of once a part.
                    if (!Overlap(a.rect, b.rect) || !told.insert({a.name, b.name}).second) {
                        continue;
                    }
                    const plat::XmlNode* ea = Declaring(doc, a.name);
                    const plat::XmlNode* eb = Declaring(doc, b.name);
                    const int line = std::max(ea != nullptr ? ea->line : doc.line,
                                              eb != nullptr ? eb->line : doc.line);
                    faults.Fault(line, "the text of \"" + a.name + "\" (panel \"" +
                                           panels[i].first + "\") and of \"" + b.name +
                                           "\" (panel \"" + panels[j].first +
                                           "\") stand over each other");
                }
            }
        }
    }
}

// The screens whose tables list the layout.
std::vector<const driven::Screen*> ScreensOf(const std::string& path) {
    std::vector<const driven::Screen*> screens;
    // Several screens may list the same layout, so all matches are returned; an empty result means
    // no table checks it.
    for (const driven::Screen* screen : driven::Screens()) {
        if (std::any_of(screen->layouts.begin(), screen->layouts.end(),
                        [&](std::string_view l) { return SamePath(l, path); })) {
            screens.push_back(screen);
        }
    }
    return screens;
}

// Every control the states cast of this layout (their tables, state/DrivenScreens.h) is of
// the kind they cast it to; a control the layout leaves out is the state's to skip.
void CheckDriven(CZorUIMgr& ui, Ctl2D::CCtlBase& root,
                 const std::vector<const driven::Screen*>& screens, const plat::XmlNode& doc,
                 FaultList& faults) {
    bool panelsTogether = false;
    for (const driven::Screen* screen : screens) {
        // One screen that shows its panels together is enough to have the whole layout checked for
        // overlaps.
        panelsTogether = panelsTogether || screen->panelsTogether;
        for (const driven::Control& c : screen->controls) {
            for (const std::string& name : driven::NamesOf(c)) {
                Ctl2D::CCtlBase* control = ui.FindControl(name);
                // A fault needs a control that exists and is of another kind than the state casts
                // it to.
                if (control == nullptr || driven::Is(c.kind, control)) {
                    continue;
                }
                const plat::XmlNode* element = Declaring(doc, name);
                faults.Fault(element != nullptr ? element->line : doc.line,
                             "\"" + name + "\": its state drives " +
                                 driven::KindName(c.kind) + ", the layout declares <" +
                                 (element != nullptr ? element->name : "?") + ">");
            }
        }
    }
    if (panelsTogether) {
        CheckPanelsApart(root, doc, faults);
    }
}

// Builds one layout (GBK, at its path inside the UI folder) as the client would.
void Build(HeadlessUi& headless, PictureCheck& pictures, const std::string& path,
           const std::string& gbk, FaultList& faults) {
    // Parsed separately from the reader's own build: this tree supplies the line numbers and
    // element names for the faults.
    plat::XmlNode doc;
    plat::ParseXml(gbk, doc);
    // The folder is loaded before the current archive is set; the callback in CheckLayouts and
    // ControlRect keep the same order.
    headless.LoadFolder(ExtractDirStr(path));
    SetCurrentArc("Datas\\UI.bin");
    Ctl2D::CXMLInterfacePharse& reader = *headless.Ui().GetReader();
    // The reader lives as long as the HeadlessUi but the fault list lasts for one file, so the
    // pointer must be taken back below, whichever way the build ends.
    reader.SetChecker(&faults);
    try {
        // A tip is built by a call of its own and belongs to no screen's tables, so only the
        // reader's faults apply to it.
        if (doc.name == "Tip") {
            Ctl2D::CCtlBase* tip = nullptr;
            reader.CreateTipFromText(tip, path.c_str(), gbk);
            delete tip;
        } else {
            Ctl2D::CCtlStatic root;
            SetCurrentUIFolderFromPath(path.c_str());
            reader.CreateScreenFromText(&root, gbk);
            const std::vector<const driven::Screen*> screens = ScreensOf(path);
            CheckDriven(headless.Ui(), root, screens, doc, faults);
            pictures.Check(doc, path, root, screens, headless.Ui(), faults);
            // Done while root is still alive: root and its controls go at the end of this block,
            // and the registry must not be left naming them. After a throw this is skipped, and
            // the clearing below the handlers does it.
            headless.Ui().ClearRegistry();
        }
    } catch (const CZorException& e) {
        // A layout that cannot be built becomes a fault at its root element's line, and the run
        // goes on with the next file.
        faults.Fault(doc.line, e.what());
    } catch (const std::exception& e) {
        faults.Fault(doc.line, std::string("the build stopped: ") + e.what());
    }
    reader.SetChecker(nullptr);
    headless.Ui().ClearRegistry();
    ClearCurrentArc();
}

} // namespace

// Returns true even when faults were found; they are in result. False means that the folder could
// not be listed or that a client exception, such as an unreadable archive, ended the run; faults
// gathered up to then stay in result.
bool CheckLayouts(const std::string& layoutDir, const std::string& archive,
                  LayoutCheckResult& result, std::string& error) {
    std::vector<std::string> names;
    if (!ListLayouts(layoutDir, names, error)) {
        return false;
    }
    const std::vector<fs::path> files(names.begin(), names.end());
    try {
        HeadlessUi headless(archive);
        // Lets the picture check load further folders as it needs them, and puts the current
        // archive back after each load.
        PictureCheck pictures([&headless](const std::string& folder) {
            headless.LoadFolder(folder);
            SetCurrentArc("Datas\\UI.bin");
        });
        for (const fs::path& file : files) {
            FaultList faults(file.string(), result.faults);
            std::ifstream in(file, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            std::string gbk, reason;
            // Counted before the file is read, so layouts that cannot be read or converted are in
            // the total.
            ++result.layouts;
            if (!in) {
                faults.Fault(1, "cannot be read");
                continue;
            }
            if (!LayoutToGbk(text.str(), gbk, reason)) {
                faults.Fault(1, reason);
                continue;
            }
            std::string path = plat::Utf8ToGbk(fs::relative(file, layoutDir).generic_string());
            // Safe on GBK bytes because '/' is 0x2F and the second byte of a GBK character is
            // never below 0x40. "a/b.xml" becomes "a\b.xml", the form used inside the archive.
            std::replace(path.begin(), path.end(), '/', '\\');
            Build(headless, pictures, path, gbk, faults);
        }
        // Pictures no layout holds, each told at its own name.
        for (const driven::Picture* picture : driven::PicturesWithoutLayout()) {
            const std::string fault = pictures.Picked(*picture);
            if (!fault.empty()) {
                FaultList(picture->name, result.faults).Fault(0, fault);
            }
        }
    } catch (const CZorException& e) {
        error = archive + ": " + plat::GbkToUtf8(e.what());
        return false;
    }
    return true;
}

// Gives left, top, right and bottom in screen coordinates, as the client would place the control.
// rect is written only when the control is found; otherwise error says why. No checker is set, so
// layout faults are not reported here.
bool ControlRect(const std::string& layoutDir, const std::string& layout,
                 const std::string& control, const std::string& archive, int (&rect)[4],
                 std::string& error) {
    const fs::path file = fs::path(layoutDir) / layout;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string gbk;
    if (!in || !LayoutToGbk(text.str(), gbk, error)) {
        // The stream state tells the two causes apart: if reading went well, error already holds
        // the reason from LayoutToGbk and gets the file name in front.
        error = file.string() + ": " + (in ? error : std::string("cannot be read"));
        return false;
    }
    std::string path = plat::Utf8ToGbk(fs::path(layout).generic_string());
    std::replace(path.begin(), path.end(), '/', '\\');
    try {
        HeadlessUi headless(archive);
        headless.LoadFolder(ExtractDirStr(path));
        SetCurrentArc("Datas\\UI.bin");
        SetCurrentUIFolderFromPath(path.c_str());
        Ctl2D::CCtlStatic root;
        headless.Ui().GetReader()->CreateScreenFromText(&root, gbk);
        // The layout was built from GBK text, so the name asked for must be converted before it
        // can match.
        Ctl2D::CCtlBase* found = headless.Ui().FindControl(plat::Utf8ToGbk(control));
        if (found != nullptr) {
            RECT r{0, 0, found->Width(), found->Height()};
            found->RectToScreen(&r);
            rect[0] = r.left;
            rect[1] = r.top;
            rect[2] = r.right;
            rect[3] = r.bottom;
        } else {
            error = file.string() + ": no control \"" + control + "\"";
        }
        // Runs whether or not the control was found, and before root is destroyed; after this,
        // found is only compared with null.
        headless.Ui().ClearRegistry();
        ClearCurrentArc();
        return found != nullptr;
    } catch (const CZorException& e) {
        error = file.string() + ": " + plat::GbkToUtf8(e.what());
        ClearCurrentArc();
        return false;
    }
}

} // namespace makeui
