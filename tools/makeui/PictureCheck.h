// makeui --check, what the pictures a screen shows must hold. The layout reader tells a
// picture name that no loaded folder holds; this tells what such a screen would still get
// wrong with every name found:
// - a control its state shows (or moves) with its layout's picture (a Picture in its
//   screen's table, state/DrivenControls.h) has one;
// - a progress bar's pictures are as wide as the bar: its value cuts the picture, so a
//   narrower one shows full (or its background ends) before the value does;
// - a captioned button's pictures cover the button: the caption is centred on the button,
//   so past a smaller picture's edge it hangs over whatever lies behind;
// - a scroll bar's track picture runs its length: the handle travels the whole bar, past
//   a shorter track's end over the bare screen;
// - frames picked one by one stand apart: a number label's digits, the frames of an
//   Animation the layout holds still (repeat_times 0) for its state to pick from, the
//   pictures the screens' tables name and those the code picks frames of from no layout
//   (the banner's); a picture drawn as one panel, every frame alike, shows every pick the
//   same.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>

class CZorUIMgr;
namespace plat {
struct XmlNode;
} // namespace plat
namespace Ctl2D {
class CCtlBase;
class ILayoutChecker;
} // namespace Ctl2D
namespace driven {
struct Picture;
struct Screen;
} // namespace driven

namespace makeui {

class PictureCheck {
public:
    // loadFolder loads a picture folder ("Room\") as a state does before it fetches from it.
    explicit PictureCheck(std::function<void(const std::string&)> loadFolder);

    // One built layout (its path inside the UI folder) and the screens whose tables list
    // it; each fault at its line. A picture a table names is told once, at the first
    // layout of its screen.
    void Check(const plat::XmlNode& doc, const std::string& path, Ctl2D::CCtlBase& root,
               std::span<const driven::Screen* const> screens, CZorUIMgr& ui,
               Ctl2D::ILayoutChecker& faults);
    // What a picture whose frames the code picks one by one gets wrong ("" for nothing, and
    // for a picture told before in this run).
    std::string Picked(const driven::Picture& picture);

private:
    // "" when the picture holds at least `least` frames and no two alike; else what it
    // does ("draws frames 0 and 1 alike"). Pictures are looked at once a run.
    const std::string& FramesApart(const std::string& picture, std::size_t least);
    void CheckElement(const plat::XmlNode& e, const std::string& folder,
                      Ctl2D::ILayoutChecker& faults);
    // Every scroll bar built under the control, its track picture against its length.
    void CheckTracks(Ctl2D::CCtlBase& control, const plat::XmlNode& doc,
                     Ctl2D::ILayoutChecker& faults);

    std::function<void(const std::string&)> m_loadFolder;
    std::map<std::pair<std::string, std::size_t>, std::string> m_verdicts;
    std::set<std::string> m_toldPictures;
};

} // namespace makeui
