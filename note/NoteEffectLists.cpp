/*
 * Fills the effect lists from a list file, where a name's position among the non-empty lines
 * decides its list.
 */
#include <string>
#include <vector>

#include "data/RoomMgr.h"
#include "note/NoteEffect.h"
#include "note/NoteEffectFile.h"

namespace {

constexpr int kRoundBannerLine = 16;

} // namespace

bool CNoteEffect::LoadEffectList(const char* dgeName) {
    std::vector<std::string> lines;
    if (!ReadNoteListFile(dgeName, &lines)) {
        return false;
    }
    const bool stageServer = g_pRoomMgr && g_pRoomMgr->currentServer == CRoomMgr::kStageServer;
    // Lists 22-24 are derived, so a longer file only feeds 0-21.
    for (int i = 0; i < static_cast<int>(lines.size()) && i < kFileListCount; ++i) {
        const char* name = lines[i].c_str();
        // Replaces only a line that exists: a file of 16 names or fewer never gets here.
        if (i == kRoundBannerLine && stageServer) {
            name = "matchroundstage.an";
        }
        AddEffectList(name, i);
    }
    return true;
}
