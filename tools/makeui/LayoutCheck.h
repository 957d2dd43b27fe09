// makeui --check: every layout under a folder is built by the client's own layout reader, on
// the null device, with the UI pictures of an archive loaded as the client loads them: the
// common folders, and each layout's own folder. Whatever the reader would skip, refuse or
// get wrong comes back as a fault at its file and line; so does, in the layouts the states'
// tables name (state/DrivenScreens.h), a control declared as another kind than its state
// casts it to, on a screen whose panels may all be shown at once one panel's text standing
// over another's, and what the screens' pictures leave out (tools/makeui/PictureCheck.h);
// a picture whose frames the code picks from no layout (the banner's) is told at its name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace makeui {

struct LayoutFault {
    // The layout's path as found under the folder; for a picture no layout holds, the
    // picture's name (line 0).
    std::string file;
    int line = 0;
    std::string message; // UTF-8
};

struct LayoutCheckResult {
    std::size_t layouts = 0;
    std::vector<LayoutFault> faults; // layout by layout, in the order found
};

// layoutDir holds the layout sources (UTF-8, as makeui packs them); archive names the
// archive ("Datas" opens Datas.sai and Datas.sac) whose UI folders hold the pictures and
// the tooltip layouts. False, with error, when the folder or the archive cannot be read.
bool CheckLayouts(const std::string& layoutDir, const std::string& archive,
                  LayoutCheckResult& result, std::string& error);

// makeui --rect: where the client puts the control named in one layout of the folder (its
// path under layoutDir), built as the check builds it: left, top, right and bottom in
// window pixels. False, with error, when the archive, the layout or the control is missing.
bool ControlRect(const std::string& layoutDir, const std::string& layout,
                 const std::string& control, const std::string& archive, int (&rect)[4],
                 std::string& error);

} // namespace makeui
