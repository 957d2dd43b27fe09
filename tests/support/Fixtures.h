// Data the whole client needs in its working folder to start.
#pragma once

#include <string>
#include <vector>

#include "tools/makeui/UIPack.h"

class CArcWriter;

namespace test {

// Writes Datas.sai/Datas.sac into the working folder holding only what start-up and the
// login screen need: the sample's UI folders and layouts and the shop bodies the login
// screen loads (fails the test on error).
void WriteEmptyArchive();
// The five skeletons of the shop previews, one bone each, under "Avatar\".
void AddShopBodies(CArcWriter& writer);

// The UI folders of the sample sources (sample/UI), the chat expressions optionally.
std::vector<makeui::FolderSource> SampleUIFolders(bool withExpressions);
// Adds the folders' pictures and index files under "UI\".
void AddUIFolders(CArcWriter& writer, const std::vector<makeui::FolderSource>& folders);

// Adds the sample's layouts (message and quit boxes, tooltips) under "UI\".
void AddSampleLayouts(CArcWriter& writer);

// Writes config.dat saying windowed.
void WriteWindowedConfig();

} // namespace test
