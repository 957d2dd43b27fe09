// The loopback world's family server and card machine: founding (7500, 7502, 7525), the
// own family's lists in two parts, expelling, deciding, leaving, withdrawing and the notice
// (7506-7515, 7531, 7533), the other families' pages, lists, totals and search (7516,
// 7518, 7523, 7527), applying (7510); and the card machine's games (3500), prize kinds in
// turn, each prize mailed.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tools/loopback/LoopbackServer.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/World.h"
#include "tools/loopback/WorldWire.h"

namespace world {

// Tops both lists up to the given sizes and never shortens them. Numbering starts at the current
// size, so a family of 2 filled to 4 gains Dancer2 with 20 and Dancer3 with 30 as the last value.
void FillFamilyRows(Family& family, uint32_t members, uint32_t applicants) {
    for (uint32_t i = static_cast<uint32_t>(family.members.size()); i < members; ++i) {
        family.members.push_back({"Dancer" + std::to_string(i), 1, "member", 10 * i});
    }
    for (uint32_t i = static_cast<uint32_t>(family.applicants.size()); i < applicants; ++i) {
        family.applicants.push_back({"Hopeful" + std::to_string(i), 1, "hello", 0});
    }
}

namespace {

constexpr uint32_t kFamilyPageRows = 10;
constexpr uint8_t kHeadPost = 0xFF;
constexpr std::size_t kNoticeMax = 400;

// Every field is computed from the index, so the same count gives the same families on each run
// and a test can predict them.
std::vector<Family> FamilyOthers(uint32_t count) {
    std::vector<Family> out;
    for (uint32_t i = 0; i < count; ++i) {
        Family f;
        f.name = (i < 10 ? "Troupe0" : "Troupe") + std::to_string(i);
        f.head = "Lead" + std::to_string(i);
        f.slogan = "Step_by_step";
        f.introduction = "A dancing family";
        // Days stop at 28, so the date exists in every month. For i = 13 the month is 2 and the
        // day 14, and the month gets its leading zero.
        const uint32_t month = 1 + i % 12, day = 1 + i % 28;
        f.creationDate = "2026-" + std::string(month < 10 ? "0" : "") + std::to_string(month) +
                         (day < 10 ? "-0" : "-") + std::to_string(day);
        f.honour = 20000 - 150 * i;
        f.emblemId = static_cast<uint16_t>(i % 50);
        // Sizes run from 5 to 44 and do not follow the index: i = 5 gives 40 members, i = 6 gives
        // 7. That makes an order by members differ from the order of creation.
        f.memberCount = static_cast<uint16_t>(5 + (i * 7) % 40);
        // The last family has rank -1 in place of a number: three families get 1, 2 and -1.
        f.rank = i + 1 == count ? -1 : static_cast<int32_t>(i + 1);
        out.push_back(f);
    }
    return out;
}

// Takes the next string from the request, so successive calls must follow the order of the fields
// in the message.
std::string FamilyReadText(CMsg& request) {
    std::string text;
    request >> text;
    return text;
}

// The bare form of a reply, an id and one result. The card machine uses it too, when there is
// nothing to play with.
CMsg FamilyResult(uint16_t id, int32_t result) {
    Wire w(id);
    w.I32(result);
    return w.Done();
}

// Writes the rows in the order given; sorting and cutting are left to the caller. The field order
// differs from that of the search and page rows, so the three cannot share a row writer.
CMsg FamilyListRows(uint8_t kind, const std::vector<const Family*>& rows) {
    Wire w(7519);
    w.U8(kind).Count(static_cast<uint32_t>(rows.size()));
    for (const Family* f : rows) {
        w.U16(f->emblemId).Str(f->name).U16(f->memberCount).U32(f->honour).Str(f->creationDate);
    }
    return w.Done();
}

// Here the count comes before the flag, while 7519 has its leading byte before the count.
CMsg FamilySearchPacket(const std::vector<const Family*>& rows, uint8_t flag) {
    Wire w(7528);
    w.Count(static_cast<uint32_t>(rows.size())).U8(flag);
    for (const Family* f : rows) {
        w.Str(f->name).Str(f->head).U16(f->memberCount).Str(f->creationDate).U32(f->honour);
    }
    return w.Done();
}

} // namespace

} // namespace world

using namespace world;

void CLoopbackWorld::AttachFamily(CLoopbackServer& server) {
    using Replies = std::vector<CMsg>;
    // Built once, when the handlers are attached, so a later change to family.others has no effect
    // on them. Each handler that captures the pointer shares ownership, which keeps the list alive
    // after this method returns.
    auto others = std::make_shared<std::vector<Family>>(FamilyOthers(m_world.family.others));
    auto known = [this, others](const std::string& name) {
        if (FamilyNamed(name) != nullptr) {
            return true;
        }
        return std::any_of(others->begin(), others->end(),
                           [&](const Family& f) { return f.name == name; });
    };
    // The live player's post: another account's record may be live.
    auto head = [this] { return m_world.player.familyPost == kHeadPost; };
    server.SetReply(7500, [this](ConnId, CMsg&) {
        return Replies{FamilyResult(7501, m_world.family.createCheck)};
    });
    // A taken name gives -2 here but -1 in the 7525 check, which refuses an empty name as well.
    server.SetReply(7502, [known](ConnId, CMsg& request) {
        return Replies{FamilyResult(7503, known(FamilyReadText(request)) ? -2 : 0)};
    });
    server.SetReply(7525, [known](ConnId, CMsg& request) {
        const std::string name = FamilyReadText(request);
        return Replies{FamilyResult(7526, name.empty() || known(name) ? -1 : 0)};
    });
    server.SetReply(7506, [head](ConnId, CMsg&) {
        return Replies{FamilyResult(7507, head() ? -2 : 0)}; // a head holds no dissolving card
    });
    // The members in two parts, the second not clearing the first; then the applicants.
    server.SetReply(7508, [this](ConnId, CMsg&) {
        const std::vector<FamilyRow>& m = m_world.family.members;
        // The half is rounded down: 5 members go as 2 and 3. An empty family still gets both
        // messages, each without rows.
        const auto half = m.begin() + static_cast<long>(m.size() / 2);
        return Replies{MemberList(1, true, {m.begin(), half}), MemberList(1, false, {half, m.end()}),
                       MemberList(0, true, m_world.family.applicants)};
    });
    server.SetReply(7512, [this](ConnId, CMsg& request) {
        const std::string name = FamilyReadText(request);
        std::vector<FamilyRow>& m = m_world.family.members;
        auto it = std::find_if(m.begin(), m.end(), [&](const FamilyRow& r) { return r.name == name; });
        if (it == m.end()) {
            return Replies{FamilyResult(7513, -2)};
        }
        // Erasing ends the iterator, so the reply is written from the name read out of the
        // request. Only the success carries the name; the refusal above is the result alone.
        m.erase(it);
        Wire w(7513);
        w.I32(0).Str(name);
        return Replies{w.Done()};
    });
    server.SetReply(7514, [this](ConnId, CMsg& request) {
        uint16_t count = 0;
        uint8_t decision = 0;
        request >> count >> decision;
        int32_t decided = 0;
        // Each name is read even if no applicant has it, which keeps the next read in place.
        // Unknown names are skipped and not counted: three names with one unknown give a decided
        // of 2.
        for (uint16_t i = 0; i < count; ++i) {
            const std::string name = FamilyReadText(request);
            std::vector<FamilyRow>& a = m_world.family.applicants;
            auto it = std::find_if(a.begin(), a.end(), [&](const FamilyRow& r) { return r.name == name; });
            if (it == a.end()) {
                continue;
            }
            // A decision of 1 makes the applicant a member; with another value the row is just
            // removed. The member row is copied from the applicant's, so it must be made before
            // the erase below.
            if (decision == 1) {
                m_world.family.members.push_back({it->name, it->firstNumber, "member", 0});
            }
            Decide(name, decision == 1);
            a.erase(it);
            ++decided;
        }
        Wire w(7515);
        w.I32(decided).U8(decision);
        return Replies{w.Done()};
    });
    server.SetReply(7510, [this, known](ConnId, CMsg& request) {
        const std::string name = FamilyReadText(request);
        if (!known(name)) {
            return Replies{FamilyResult(7511, 2)};
        }
        OwnPlayer& p = m_world.player;
        // A pending application fills familyName too, so a second one is refused with 1 until the
        // first is withdrawn or otherwise cleared.
        if (!p.familyName.empty()) {
            return Replies{FamilyResult(7511, 1)};
        }
        if (Family* f = FamilyNamed(name)) { // a family of the world's players: pending
            f->applicants.push_back({p.name, 1, "hello", 0});
            p.familyName = name;
            p.familyPost = 0;
            FollowFamily();
        }
        // Applying to one of the generated families also ends here: the answer is 0, but no
        // application is stored and the player does not change.
        return Replies{FamilyResult(7511, 0)};
    });
    server.SetReply(7516, [others](ConnId, CMsg& request) {
        uint32_t first = 0;
        request >> first;
        Wire w(7517);
        w.I32(static_cast<int32_t>(first));
        uint32_t listed = 0;
        // first is a row index, not a page number. With 25 families, a first of 10 sends ten rows
        // and no end mark, a first of 20 sends five rows and the empty name, and a first of 25
        // sends the empty name alone.
        for (uint32_t i = first; i < others->size() && listed < kFamilyPageRows; ++i, ++listed) {
            const Family& f = (*others)[i];
            w.Str(f.name).Str(f.head).U16(f.memberCount).Str(f.creationDate).U32(f.honour);
        }
        if (listed < kFamilyPageRows) {
            w.Str(""); // a short page ends with an empty name
        }
        return Replies{w.Done()};
    });
    server.SetReply(7518, [others](ConnId, CMsg& request) {
        uint8_t kind = 0;
        request >> kind;
        // Pointers are sorted instead of the families, so the shared list keeps its order of
        // creation for the other handlers.
        std::vector<const Family*> rows;
        for (const Family& f : *others) {
            rows.push_back(&f);
        }
        if (kind == 2) { // the newest: the last founded first
            std::reverse(rows.begin(), rows.end());
            // The smaller of the two sizes is taken because resize would otherwise pad a short
            // list with null pointers, which FamilyListRows would then dereference.
            rows.resize(std::min<std::size_t>(rows.size(), kFamilyPageRows));
        } else if (kind == 1) { // the hot: the most members
            // The sort is stable, so families with equal member counts stay in the order of
            // creation.
            std::stable_sort(rows.begin(), rows.end(), [](const Family* a, const Family* b) {
                return a->memberCount > b->memberCount;
            });
            rows.resize(std::min<std::size_t>(rows.size(), 2 * kFamilyPageRows));
        } else {
            std::stable_sort(rows.begin(), rows.end(),
                             [](const Family* a, const Family* b) { return a->honour > b->honour; });
        }
        return Replies{FamilyListRows(kind, rows)};
    });
    server.SetReply(7523, [this, others](ConnId, CMsg&) {
        uint32_t players = static_cast<uint32_t>(m_world.family.members.size());
        for (const Family& f : *others) {
            players += f.memberCount;
        }
        Wire w(7524);
        w.I32(static_cast<int32_t>(others->size())).I32(static_cast<int32_t>(players));
        return Replies{w.Done()};
    });
    // Found in two packets: the first (flag 1) and the last (flag 2).
    server.SetReply(7527, [this, others](ConnId, CMsg& request) {
        const std::string text = FamilyReadText(request);
        std::vector<const Family*> found;
        std::vector<const Family*> all; // the players' families, then the others
        // An empty name means there is no family in this place, so it is not offered to the
        // search.
        if (!m_world.family.name.empty()) {
            all.push_back(&m_world.family);
        }
        for (const auto& parked : m_families) {
            all.push_back(&parked.second);
        }
        for (const Family& f : *others) {
            all.push_back(&f);
        }
        for (const Family* pf : all) {
            const Family& f = *pf;
            // A match is any part of the name, with case significant. An empty text would be found
            // in every name, so it is made to match nothing.
            if (!text.empty() && f.name.find(text) != std::string::npos) {
                found.push_back(&f);
            }
        }
        // With no match or one there is nothing to split, and a single packet is sent, without
        // rows if need be. Five matches are sent as 2 and 3.
        if (found.size() < 2) {
            return Replies{FamilySearchPacket(found, 1)};
        }
        const auto half = found.begin() + static_cast<long>(found.size() / 2);
        return Replies{FamilySearchPacket({found.begin(), half}, 1),
                       FamilySearchPacket({half, found.end()}, 2)};
    });
    server.SetReply(7531, [this](ConnId, CMsg&) {
        OwnPlayer& p = m_world.player;
        std::vector<FamilyRow>& a = m_world.family.applicants;
        const auto own = std::find_if(a.begin(), a.end(), [&](const FamilyRow& r) { return r.name == p.name; });
        // The player's own row among the applicants shows that the application is still open.
        // Without it, or with another post, nothing changes, yet the reply is 0 all the same.
        if (p.familyPost == 0 && !p.familyName.empty() && own != a.end()) {
            a.erase(own);
            p.familyName.clear();
            FollowFamily();
        }
        return Replies{FamilyResult(7532, 0)};
    });
    server.SetReply(7533, [this, head](ConnId, CMsg& request) {
        // Both strings are read before any check, title first. A sender who is not the head gets
        // -1 whatever the length, and a text of exactly 400 bytes is still accepted.
        const std::string title = FamilyReadText(request);
        const std::string text = FamilyReadText(request);
        if (!head()) {
            return Replies{FamilyResult(7534, -1)};
        }
        if (text.size() > kNoticeMax) {
            return Replies{FamilyResult(7534, -2)};
        }
        m_world.family.noticeTitle = title;
        m_world.family.noticeText = text;
        return Replies{FamilyResult(7534, 0)};
    });
    // The card machine: prize kinds 0, 1, 2 and none in turn; no coupon, result 1.
    auto turn = std::make_shared<uint32_t>(0);
    server.SetReply(3500, [this, turn](ConnId, CMsg&) {
        // Tested before the turn is taken, so a refused play does not use up a place in the cycle.
        if (m_world.player.yPoints <= 0) {
            return Replies{FamilyResult(3501, 1)};
        }
        --m_world.player.yPoints;
        static const uint8_t kKinds[] = {0, 1, 2, 255};
        static const struct {
            uint32_t item;
            const char* name;
        } kPrizes[] = {{1421, "Grass Ring"}, {1423, "Silver Ring"}, {1425, "Diamond Ring"}};
        // The counter is shared by all connections and lives as long as the handler. Plays 0 to 3
        // give kinds 0, 1, 2 and 255, and play 4 starts again at 0.
        const uint8_t kind = kKinds[(*turn)++ % 4];
        Wire w(3501);
        // A play without a prize is still a success that costs a point. It must return here,
        // because below kind is an index into the three prizes.
        if (kind == 255) {
            w.I32(0).U32(0).Str("").U8(kind);
            return Replies{w.Done()};
        }
        w.I32(0).U32(kPrizes[kind].item).Str(kPrizes[kind].name).U8(kind);
        Mail prize;
        // The new id is one above the highest in use: mails 3 and 7 make it 8. With no mail the
        // default id stays.
        for (const Mail& m : m_world.mails) {
            prize.id = std::max(prize.id, m.id + 1);
        }
        prize.from = "CardMachine";
        prize.title = kPrizes[kind].name;
        prize.text = "prize";
        prize.attach = kPrizes[kind].item;
        prize.attachName = kPrizes[kind].name;
        m_world.mails.push_back(prize);
        return Replies{w.Done()};
    });
}
