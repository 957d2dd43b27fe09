// The own-player panel of a lobby state: name, level, score, values, win rate, rank and
// the experience bar from the own record (2001); the item counters, worn items, speaker
// tooltip and own row icon from the item list (7001); the own avatar and the partner pair.
#pragma once

#include <cstdint>

class CMsg;
class CPlayerInfo;
namespace Ctl2D {
class CCtlAvtShow;
class CCtlLabel;
class CCtlProgressBar;
} // namespace Ctl2D

// The experience bar's position (0-100) of a level and score: below level 1 empty, above
// the table's last level full; 64-bit arithmetic.
int32_t ExperiencePercent(int32_t level, int32_t score);
// wins / (wins + draws + losses) x 100, 0 for no games; summed in 64 bits.
double WinRate(int32_t wins, int32_t draws, int32_t losses);

class CLobbyOwnPanel {
public:
    // Finds the panel's controls and empties its labels.
    void Bind();
    // 2001, after the user manager filled the own record: fills the panel, sends 11014.
    void OnUserInfo();
    // 7001: the counters and worn items of the own record from the bag; false when there
    // is no own record (nothing done).
    // match: the match lobby's (pairs 11-13 and the 100876 count left alone).
    bool OnItemList(bool match = false);
    // The own avatar alone; false when a partner's record has to be asked for (2037 sent).
    bool ShowAvatar();
    // The partner's record of 2038 shown beside the own avatar.
    void ShowPair(const CPlayerInfo& partner);
    // match: the title's picture or the empty one, never the dance-mat icon.
    void SetOwnRowIcon(bool match = false);
    void SetSpeakerTip();

private:
    Ctl2D::CCtlLabel* m_labels[12] = {};
    Ctl2D::CCtlProgressBar* m_bar = nullptr;
    Ctl2D::CCtlAvtShow* m_avatar = nullptr;
};
