// The card machine of the square: a lever pull spends one play coupon and asks the server
// for a game (3500); three reels of cards spin up, and once the answer (3501) is in they
// brake onto a layout of the prize's grade, chosen from the card tables; a prize flashes
// its cards, raises the banners, opens the prize window (fireworks for the top grade) and
// names the item in a box. "Mail" closes the machine for the mail dialog.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/DialogBase.h"
#include "state/community/CardTables.h"

class CMsg;

class CGamingDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "GamingDlg\\GamingDlg.xml";
    static constexpr int kCards = 4;
    static constexpr int kBandTop = 229;
    static constexpr int kBandBottom = 448;
    static constexpr int kCardHeight = 73;
    static constexpr uint32_t kStepMs = 50;
    static constexpr int kShownCouponsMax = 99999;

    enum ReelState : uint8_t { Rest = 0, SpeedingUp = 1, TopSpeed = 2, Braking = 3, Stopped = 4 };

    CGamingDlg();
    ~CGamingDlg() override;

    // Closes at rest; closes the rules window when it shows; does nothing in a game.
    void OnEscape() override;
    void OnNetMessage(CMsg& msg);
    void OnPlayAck(CMsg& msg);

    void OnLeverHover(uintptr_t control, uintptr_t flag);
    void OnLeverPress();
    void OnLeverRelease();
    void OnBoardPageClick(uintptr_t ignored, uintptr_t control, uintptr_t value);
    void OnBoardHover(uintptr_t control, uintptr_t flag);
    void OnRuleClick();
    void OnRulePageClick(uintptr_t ignored, uintptr_t control, uintptr_t value);
    void OnRuleCloseClick();
    void OnMailClick();
    void OnCircleFinished();

    // Set by "Mail": the owner opens the mail dialog once the machine has closed.
    bool mailRequested = false;

    uint8_t Pattern() const { return m_pattern; }
    uint8_t Grade() const { return m_grade; }
    uint8_t State(int reel) const { return m_state[static_cast<std::size_t>(reel)]; }
    uint8_t Stop(int reel) const { return m_stop[static_cast<std::size_t>(reel)]; }
    float Speed(int reel) const { return m_speed[static_cast<std::size_t>(reel)]; }
    float CardY(int reel, int card) const {
        return m_cardY[static_cast<std::size_t>(reel)][static_cast<std::size_t>(card)];
    }
    uint8_t CardPosition(int reel, int card) const {
        return m_cardPos[static_cast<std::size_t>(reel)][static_cast<std::size_t>(card)];
    }
    bool Idle() const { return m_idle; }
    bool ResultArrived() const { return m_resultArrived; }
    bool Running() const { return m_leverTime != 0; }
    uint8_t ScaleStep() const { return m_scaleStep; }
    uint8_t Fireworks() const { return m_fireworks; }
    const std::array<uint8_t, 4>& BingoSymbols() const { return m_bingo; }
    // The symbol a card shows and whether it shows the dimmed or flashing look.
    enum class Look : uint8_t { Normal, Dimmed, Flashing };
    Look CardLook(int reel, int card) const {
        return m_look[static_cast<std::size_t>(reel)][static_cast<std::size_t>(card)];
    }

protected:
    void Initialize() override;
    void Update() override;

private:
    void ShowCoupons();
    void NoCouponBox();
    void Motion(uint32_t now);
    void StepReels(uint32_t now);
    void WrapCards();
    void PlaceCard(int reel, int card);
    void SetLook(int reel, int card, Look look);
    void ShowResult(uint32_t now);
    void FlashBingo();
    void PrizeShow(uint32_t now);
    void Attract(uint32_t now);
    void Reset();
    void EnableGameControls(bool enabled);
    void ShowBoardFace(int face);

    std::unique_ptr<CMsg> m_play;
    bool m_soundStarted = false;
    bool m_idle = true;
    bool m_resultArrived = false;
    bool m_bingoFlashing = false;
    uint8_t m_scaleStep = 0;
    uint8_t m_grade = 0;
    uint8_t m_fireworks = 0;
    uint8_t m_pattern = cards::kNoPattern;
    std::array<uint8_t, 4> m_bingo{255, 255, 255, 255};
    uint8_t m_bingoAt = 0;
    std::array<uint8_t, cards::kReels> m_state{};
    std::array<uint8_t, cards::kReels> m_stop{255, 255, 255};
    std::array<std::array<uint8_t, kCards>, cards::kReels> m_cardPos{};
    std::array<std::array<Look, kCards>, cards::kReels> m_look{};
    std::string m_prizeName;
    int32_t m_prizeItem = -1;
    std::array<std::array<float, kCards>, cards::kReels> m_cardY{};
    std::array<float, cards::kReels> m_speed{};
    std::array<float, cards::kReels> m_accel{};
    uint32_t m_leverTime = 0;
    uint32_t m_stepTime = 0;
    uint32_t m_boardTime = 0;
    uint32_t m_hintTime = 0;
    uint32_t m_bingoTime = 0;
    uint32_t m_phaseTime = 0; // the prize show's phases
    uint8_t m_phase = 0;
    int m_boardFace = 1;
    std::vector<uint32_t> m_cardPictures;
    std::vector<uint32_t> m_dimPictures;
};
