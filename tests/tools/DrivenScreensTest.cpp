// The screens' tables of what they cast by name hold only if nothing casts around them: no
// state or framework dialog casts a control to a kind but through its screen's table, every
// layout a table names is one the sample has (a misspelt path would leave its layout
// unchecked), and a kind admits, at compile time, what the casts admit at run time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlComboBox.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlMovie.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlTab.h"
#include "2DControl/CtlTextList.h"
#include "state/DrivenScreens.h"

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

TEST(DrivenScreens, NoStateCastsAControlButThroughItsTable) {
    // A cast to a control class (its base excepted) or to a template's pointer; the casts
    // of the tables' own lookups are in state/ScreenUi and state/DrivenControls.
    const std::regex cast(R"((dynamic|static|reinterpret)_cast<\s*(Ctl2D::)?(CCtl\w+|[A-Z])\s*[*&])");
    std::vector<std::string> found;
    std::vector<fs::path> sources;
    for (const fs::directory_entry& e :
         fs::recursive_directory_iterator(std::string(ZOR_SOURCE_DIR) + "/state")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("ScreenUi.", 0) != 0 && name.rfind("DrivenControls.", 0) != 0) {
            sources.push_back(e.path());
        }
    }
    // The framework's dialogs (its controls cast their own parts, not a layout's names).
    for (const fs::directory_entry& e :
         fs::directory_iterator(std::string(ZOR_SOURCE_DIR) + "/2DControl")) {
        if (e.path().stem().string().ends_with("Dlg")) {
            sources.push_back(e.path());
        }
    }
    for (const fs::path& path : sources) {
        const std::string ext = path.extension().string();
        if (!fs::is_regular_file(path) || (ext != ".cpp" && ext != ".h")) {
            continue;
        }
        std::ifstream in(path);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (std::regex_search(line, m, cast) && m[3] != "CCtlBase") {
                found.push_back(path.lexically_relative(ZOR_SOURCE_DIR).string() + ":" +
                                std::to_string(n) + ": " + m[0].str());
            }
        }
    }
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

TEST(DrivenScreens, EveryLayoutATableNamesIsASampleLayout) {
    std::vector<std::string> sample;
    const fs::path root = std::string(ZOR_SOURCE_DIR) + "/sample/UI/layouts";
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            std::string path = e.path().lexically_relative(root).generic_string();
            std::replace(path.begin(), path.end(), '/', '\\');
            sample.push_back(Lower(path));
        }
    }
    for (const driven::Screen* screen : driven::Screens()) {
        ASSERT_FALSE(screen->layouts.empty());
        for (std::string_view layout : screen->layouts) {
            EXPECT_NE(std::find(sample.begin(), sample.end(), Lower(std::string(layout))),
                      sample.end())
                << layout;
        }
    }
}

// A name listed as one kind is taken where a lookup casts to another only when every
// control of the first is one of the second, as a cast finds it.
TEST(DrivenScreens, AKindTakesWhatItsCastTakes) {
    using driven::Kind;
    const Kind kinds[] = {Kind::Static,      Kind::Label,      Kind::Button,     Kind::CheckBox,
                          Kind::ComboBox,    Kind::NumLabel,   Kind::ProgressBar, Kind::ScrollBar,
                          Kind::TextList,    Kind::ReportList, Kind::Edit,        Kind::AvtShow,
                          Kind::Tab,         Kind::PopMenu,    Kind::Number};
    // One control of each class a layout element builds, with the kind it is listed as.
    Ctl2D::CCtlStatic window;
    Ctl2D::CCtlLabel label;
    Ctl2D::CCtlButton button;
    Ctl2D::CCtlComboButton comboButton;
    Ctl2D::CCtl3StateButton check;
    Ctl2D::CCtlComboBox combo;
    Ctl2D::CCtlNumLabel digits;
    Ctl2D::CCtlProgressBar bar;
    Ctl2D::CCtlScrollBarV scroll;
    Ctl2D::CCtlSlider slider;
    Ctl2D::CCtlTextList text;
    Ctl2D::CCtlReportList report;
    Ctl2D::CCtlEdit edit;
    Ctl2D::CCtlAvtShow avatar;
    Ctl2D::CCtlTab tab;
    Ctl2D::CCtlPopMenu menu;
    const struct {
        Ctl2D::CCtlBase* control;
        Kind kind;
    } built[] = {{&window, Kind::Static},     {&label, Kind::Label},
                 {&button, Kind::Button},     {&comboButton, Kind::Button},
                 {&check, Kind::CheckBox},    {&combo, Kind::ComboBox},
                 {&digits, Kind::NumLabel},   {&bar, Kind::ProgressBar},
                 {&scroll, Kind::ScrollBar},  {&slider, Kind::ScrollBar},
                 {&text, Kind::TextList},     {&report, Kind::ReportList},
                 {&edit, Kind::Edit},         {&avatar, Kind::AvtShow},
                 {&tab, Kind::Tab},           {&menu, Kind::PopMenu}};
    for (const auto& b : built) {
        for (Kind cast : kinds) {
            SCOPED_TRACE(std::string(driven::KindName(b.kind)) + " as " + driven::KindName(cast));
            EXPECT_EQ(driven::Within(b.kind, cast), driven::Is(cast, b.control));
        }
    }
    // A movie is no static control: nothing a state casts to.
    Ctl2D::CCtlMovie movie;
    for (Kind cast : kinds) {
        EXPECT_FALSE(driven::Is(cast, &movie)) << driven::KindName(cast);
    }
}

} // namespace
