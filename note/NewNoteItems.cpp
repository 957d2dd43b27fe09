// The item battle: item slots filled from the room's grids, item effects, and the stage
// events' disturbances (random speed, flashing notes, fog, masked notes).
#include <cmath>

#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "system/Random.h"

namespace {

constexpr int kItemFog = 1;
constexpr int kItemAutoPlay = 15;
// The item sounds "item1" to "item15" follow entry 100 of the sound table.
constexpr int kItemSoundBase = 100;
constexpr uint32_t kNoRow = 255;

// A grid cell: slot in bits 6-7, item id in bits 0-5 (0 none). Slot 3 does not exist.
uint8_t TakeCell(uint8_t cell, uint8_t (&ids)[3], uint32_t (&times)[3]) {
    // Cell 0x45 is slot 1 with item 5. An occupied slot keeps its item, and a result of 0 tells
    // the caller that nothing was taken.
    const uint32_t slot = cell >> 6;
    if (slot >= 3 || ids[slot] != 0 || (cell & 0x3F) == 0) {
        return 0;
    }
    ids[slot] = cell & 0x3F;
    times[slot] = CNoteEffect::Now();
    return cell;
}

} // namespace

uint8_t CNewNote::TakeGridItem(uint32_t row, uint32_t column) {
    if (!g_pRoomMgr || row == kNoRow) {
        return 0;
    }
    return TakeCell(g_pRoomMgr->GetItemGridCell(row, column), m_itemIds, m_itemTimes);
}

uint8_t CNewNote::TakeRoundItem(uint32_t row, uint32_t column, uint32_t round) {
    if (!g_pRoomMgr || row == kNoRow) {
        return 0;
    }
    return TakeCell(g_pRoomMgr->GetRoundGridCell(round, row, column), m_itemIds, m_itemTimes);
}

// Empties the slot and returns the item id; applying the effect is left to the caller. A closed
// slot keeps its item, and 0 means there was nothing to use.
uint8_t CNewNote::UseItem(uint32_t slot) {
    if (slot >= 3 || !m_itemSlotOpen[slot]) {
        return 0;
    }
    const uint8_t id = m_itemIds[slot];
    m_itemIds[slot] = 0;
    m_itemTimes[slot] = 0;
    return id;
}

void CNewNote::SetItemSlotOpen(uint32_t slot, uint8_t open) {
    if (slot < 3) {
        m_itemSlotOpen[slot] = open;
    }
}

void CNewNote::ApplyItemEffect(int kind) {
    // Fog on display is wiped for every kind of item; the fog item then requests it afresh with
    // its stamp at 0.
    if (m_fogShown && m_effects) {
        m_effects->ClearFog();
    }
    m_fogShown = 0;
    if (kind == kItemFog) {
        m_fogRequested = 1;
        m_fogStamp = 0;
    }
    if (kind == kItemAutoPlay) {
        m_autoFlags |= 1;
    }
    m_itemEffect = static_cast<uint8_t>(kind);
    m_itemEffectStart = CNoteEffect::Now();
    // Fog, kind 1, plays entry 101.
    PlayEffect(kItemSoundBase + kind);
}

void CNewNote::ClearItemEffect(int kind) {
    if (kind == kItemFog) {
        if (m_effects) {
            m_effects->ClearFog();
        }
        m_fogShown = 0;
        m_fogRequested = 0;
    }
    if (kind == kItemAutoPlay) {
        // Clears bit 0 alone, so other reasons for automatic play stay in force.
        m_autoFlags &= ~1u;
    }
    m_itemEffect = 0;
    m_itemEffectStart = 0;
}

// Kinds 0 to 2 only set flags and reset stamps for later work, while kind 3 masks the notes at
// once. Other kinds are ignored.
void CNewNote::OnStageEventDone(int kind) {
    switch (kind) {
    case 0:
        m_randomSpeedRequested = 1;
        m_randomSpeedStamp = 0;
        break;
    case 1:
        m_flashNotes = 1;
        m_flashSteps = 0;
        m_flashStamp = 0;
        break;
    case 2:
        m_fogRequested = 1;
        m_fogShown = 0;
        m_fogStamp = 0;
        break;
    case 3:
        MaskUpcomingNotes();
        break;
    default:
        break;
    }
}

int CNewNote::PickRandomSpeed() {
    // Zero means that no speed is saved. Without this test a second pick would overwrite the saved
    // speed with a random one.
    if (m_savedSpeed == 0.0f) {
        m_savedSpeed = m_speed;
    }
    const int index = GetSpeedIndex();
    const uint32_t r = GameRandom()();
    // Two steps up or down by the lowest random bit, then limited to 1 to 8: index 7 going up
    // gives 9 and becomes 8, index 2 going down gives 0 and becomes 1.
    int next = (r & 1) ? index + 2 : index - 2;
    if (next >= 8) {
        next = 8;
    } else if (next <= 1) {
        next = 1;
    }
    SetSpeed(static_cast<uint32_t>(next));
    return 1;
}

int32_t CNewNote::FindUpcomingSerial() const {
    if (!m_chart.IsLoaded() || m_speed2 <= 0) {
        return -1;
    }
    const float s2 = static_cast<float>(m_speed2);
    const int32_t first = static_cast<int32_t>(std::ceil(m_position - 48.0f / s2 - 0.5f));
    const float ahead = 484.0f * 192.0f / (m_speed * 384.0f) + 48.0f / s2;
    // Looks two measures beyond the end of the visible range, or at the last measure if that comes
    // sooner. At position 1000, m_speed2 = 2 and m_speed = 1, first is 976 and ahead 266, so 1242
    // / 192 + 2 = 8.
    int32_t measure = static_cast<int32_t>(ahead + static_cast<float>(first)) / 192 + 2;
    const int32_t last = static_cast<int32_t>(m_chart.GetLastMeasure());
    if (measure > last) {
        measure = last;
    }
    if (measure < 0) {
        return -1;
    }
    for (uint32_t track = chart::kFirstLaneTrack; track <= m_highestLaneTrack; ++track) {
        for (uint32_t tick = static_cast<uint32_t>(measure) * 192;
             tick < static_cast<uint32_t>(measure) * 192 + 384; ++tick) {
            const NoteRecord* record = m_chart.Record(tick / 192, track);
            const int step = record ? record->StepAt(tick % 192) : -1;
            if (step >= 0 && record->words[step] != 0) {
                // Tracks are searched one after another over two measures, so this is the first
                // note of the lowest track that has one, not necessarily the earliest in time.
                return record->serials[step];
            }
        }
    }
    return -1;
}

void CNewNote::MaskUpcomingNotes() {
    m_maskTime = CNoteEffect::Now();
    const int32_t startSerial = FindUpcomingSerial();
    const int32_t noteCount = static_cast<int32_t>(GetNoteCount());
    if (startSerial < 0 || startSerial >= noteCount - 1) {
        return;
    }
    // Each note from here on has an even chance of being masked, except the one with the last
    // serial, which is left out.
    for (int32_t serial = startSerial; serial <= noteCount - 2; ++serial) {
        const bool masked = GameRandom()() % 100 < 50;
        uint8_t* flags = m_chart.NoteFlags(serial);
        if (masked && flags) {
            flags[chart::kFlagMasked] = 1;
        }
    }
}
