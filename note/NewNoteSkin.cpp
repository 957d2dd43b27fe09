// Skins: the three picture vectors of a ".dgn" and the receptor anchors the judge starts its
// effects at; the ShowTime sets; the start banners and stage-event announcements.
#include <string>
#include <vector>

#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NewNoteSound.h"
#include "note/NoteEffectFile.h"
#include "system/TextureMgr.h"

namespace {

constexpr int kStageEventSound = 27;

} // namespace

// Every loaded handle also goes into m_skinPictures, the list ReleasePictures works from. A vector
// is cleared only when the file has a line for it, so a two-line file leaves the third as it was.
// A failed read changes nothing.
bool CNewNote::LoadPictureSet(const char* dgnName, std::vector<uint32_t> (&set)[3]) {
    std::vector<std::string> lines;
    if (!ReadNoteListFile(dgnName, &lines)) {
        return false;
    }
    // The board draws from three vectors; further lines have nowhere to go.
    for (std::size_t k = 0; k < lines.size() && k < 3; ++k) {
        set[k].clear();
        if (g_pTextureMgr) {
            g_pTextureMgr->LoadTextureAnim(nullptr, lines[k].c_str(), &set[k]);
            m_skinPictures.insert(m_skinPictures.end(), set[k].begin(), set[k].end());
        }
    }
    return true;
}

// Places the anchors from the size of the set's first picture; a missing picture counts as 0 by 0.
// For a 70 by 70 picture hw is 35, so column 2 of sub-mode 0 on an uncentred pad lands at x = -1 +
// 138 + 35 = 172 and y = 119 - 70 + 35 = 84.
void CNewNote::SetAnchors(Anchor (&anchors)[6], const std::vector<uint32_t> (&set)[3],
                          uint8_t subMode) {
    const uint32_t picture = set[0].empty() ? 0 : set[0][0];
    const int32_t w = g_pTextureMgr ? static_cast<int32_t>(g_pTextureMgr->GetWidth(picture)) : 0;
    const int32_t h = g_pTextureMgr ? static_cast<int32_t>(g_pTextureMgr->GetHeight(picture)) : 0;
    const int32_t hw = w / 2;
    const int columns = subMode == kSubModeMoveUp ? 6 : 4;
    // All six are reset first, so a four-column layout leaves no old anchor in the last two.
    for (int c = 0; c < 6; ++c) {
        anchors[c] = Anchor{};
    }
    for (int c = 0; c < columns; ++c) {
        int32_t x = -1 + 69 * c + hw;
        int32_t y = 119 - h + hw;
        if (subMode == 0 || subMode == kSubModeMirror) {
            x = (m_centredPad ? 242 : -1) + 69 * c + hw;
        } else if (subMode == kSubModeDown) {
            y = 484 + hw;
        } else if (subMode == kSubModeMoveUp) {
            x = 245 + 35 * c + hw;
        }
        anchors[c] = Anchor{static_cast<float>(x), static_cast<float>(y)};
    }
}

// The normal set is in place before the ShowTime sets are tried, so a false result from those
// still leaves a drawable normal skin.
bool CNewNote::LoadSkin(const char* dgnName) {
    if (!LoadPictureSet(dgnName, m_normalPictures)) {
        return false;
    }
    SetAnchors(m_normalAnchor, m_normalPictures, m_subMode);
    // m_pictures is a working copy; the loaded sets stay untouched so that the ShowTime calls can
    // swap between them without reading files again.
    for (int k = 0; k < 3; ++k) {
        m_pictures[k] = m_normalPictures[k];
    }
    for (int c = 0; c < 6; ++c) {
        m_receptorAnchor[c] = m_normalAnchor[c];
    }
    if (!g_pRoomMgr || g_pRoomMgr->showTime != 1) {
        return true;
    }
    const bool down = m_subMode == kSubModeDown;
    if (!LoadPictureSet(down ? "note_image_showtime_down.dgn" : "note_image_showtime.dgn",
                        m_showTimePictures) ||
        !LoadPictureSet(down ? "note_image_showtime1_down.dgn" : "note_image_showtime1.dgn",
                        m_showTimeEndPictures)) {
        return false;
    }
    // ShowTime boards follow the four-lane layouts.
    const uint8_t rule = m_subMode <= kSubModeMirror ? m_subMode : 0;
    // The ending set gets no anchors of its own: ShowTimeEnding uses these too.
    SetAnchors(m_showTimeAnchor, m_showTimePictures, rule);
    return true;
}

bool CNewNote::LoadEffectList(const char* dgeName) {
    return m_effects && m_effects->LoadEffectList(dgeName);
}

// The picture vectors still hold the old handle values afterwards, so they must be loaded again
// before anything draws from them.
void CNewNote::ReleasePictures() {
    if (g_pTextureMgr) {
        for (uint32_t handle : m_skinPictures) {
            if (handle != 0) {
                g_pTextureMgr->ReleaseTexture(handle);
            }
        }
    }
    m_skinPictures.clear();
}

int CNewNote::ShowStartEffect(int frame, uint8_t showReady) {
    if (m_effects) {
        m_effects->StartBanner(frame, 100);
        m_effects->m_showReady = showReady;
    }
    return 1;
}

int CNewNote::ShowRoundStartEffect(int frame) {
    if (m_effects) {
        m_effects->StartRoundBanner(frame, 100);
    }
    return 1;
}

int CNewNote::ShowStageEvent(int kind) {
    if (m_effects) {
        m_effects->StartStageEvent(kind, 50);
    }
    // This plays even without an effect object; true frees the effect channels first.
    m_sounds->PlayEffect(kStageEventSound, true);
    return 1;
}

// Relies on LoadSkin having loaded the ShowTime sets. Empty sets would make NotePicture return 0,
// and no notes would be drawn.
void CNewNote::BeginShowTime() {
    for (int k = 0; k < 3; ++k) {
        m_pictures[k] = m_showTimePictures[k];
    }
    for (int c = 0; c < 6; ++c) {
        m_receptorAnchor[c] = m_showTimeAnchor[c];
    }
    if (m_effects) {
        m_effects->UseHitList(CNoteEffect::kListShowTimeHit);
    }
    m_blink = 0;
    m_showTime = 1;
    m_showTimeStart = CNoteEffect::Now();
}

// Swaps pictures and starts the blink but leaves m_showTime at 1; EndShowTime is what clears it.
void CNewNote::ShowTimeEnding() {
    for (int k = 0; k < 3; ++k) {
        m_pictures[k] = m_showTimeEndPictures[k];
    }
    for (int c = 0; c < 6; ++c) {
        m_receptorAnchor[c] = m_showTimeAnchor[c];
    }
    m_blink = 1;
}

void CNewNote::EndShowTime() {
    for (int k = 0; k < 3; ++k) {
        m_pictures[k] = m_normalPictures[k];
    }
    for (int c = 0; c < 6; ++c) {
        m_receptorAnchor[c] = m_normalAnchor[c];
    }
    // An empty saved list would leave nothing to show for a hit, so the current list stays in use
    // then.
    if (m_effects && !m_effects->List(CNoteEffect::kListSavedHit).empty()) {
        m_effects->UseHitList(CNoteEffect::kListSavedHit);
    }
    m_blink = 0;
    m_showTime = 0;
}
