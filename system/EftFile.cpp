/*
 * Decodes effect templates from a byte block at fixed offsets, and splits text lists into names.
 * ParseEftFile compares the size with everything the layout needs, then hands each emitter record
 * to ParseEftEmitter and reads the tree and the optional default transform. Nothing after that
 * comparison looks at the size again, so each offset used here has to stay inside kEftEmitterBytes
 * or kEftFixedBytes. Frame, key and segment numbers out of range are replaced while reading,
 * because the particle code sizes loops and indexes arrays with them. No state is kept between
 * calls.
 */
#include "system/EftFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Copies the four bytes instead of casting the pointer, because the data may start at any address.
// There is no bounds test: the caller must know that four bytes exist at the offset.
int32_t I32At(const uint8_t* p, uint32_t offset) {
    int32_t v = 0;
    std::memcpy(&v, p + offset, 4);
    return v;
}
uint32_t U32At(const uint8_t* p, uint32_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, p + offset, 4);
    return v;
}
float F32At(const uint8_t* p, uint32_t offset) {
    float v = 0;
    std::memcpy(&v, p + offset, 4);
    return v;
}
D3DXVECTOR3 VecAt(const uint8_t* p, uint32_t offset) {
    return D3DXVECTOR3(F32At(p, offset), F32At(p, offset + 4), F32At(p, offset + 8));
}

} // namespace

void ParseEftEmitter(const uint8_t* p, EftEmitter* e) {
    *e = EftEmitter();
    // The looping bit is not taken from the file. EftInitParticle sets it for a negative life, and
    // a stray bit here would make a particle with a positive life restart for ever.
    e->flags = U32At(p, 0x004) & ~static_cast<uint32_t>(EFT_LOOPING);
    e->blend = I32At(p, 0x008);
    e->modelFrame = F32At(p, 0x014);
    e->modelRow = I32At(p, 0x018);
    e->modelFirst = I32At(p, 0x01C);
    e->modelLast = I32At(p, 0x020);
    e->modelRate = I32At(p, 0x024);
    e->modelLoops = I32At(p, 0x028);
    e->spawnCount = I32At(p, 0x030);
    // Lives are counted in steps: beyond these bounds the arithmetic on them would overflow.
    e->life = std::clamp(I32At(p, 0x038), -kEftMaxLife, kEftMaxLife);
    e->randomDelay = I32At(p, 0x040);
    e->spreadA = I32At(p, 0x044);
    e->spreadB = I32At(p, 0x048);
    e->depthOffset = F32At(p, 0x04C);
    e->direction = VecAt(p, 0x050);
    e->position = VecAt(p, 0x05C);
    e->rotation = VecAt(p, 0x068);
    e->size = VecAt(p, 0x074);
    e->scale = VecAt(p, 0x080);
    e->trigger = I32At(p, 0x0D8);
    e->attachment = I32At(p, 0x0DC);
    e->startAtParent = I32At(p, 0x0E0);
    e->addParentDirection = I32At(p, 0x0E4);
    e->takeParentAlpha = I32At(p, 0x0E8);
    e->triggerParam = F32At(p, 0x0EC);
    for (int i = 0; i < 3; ++i) {
        e->turn[i] = F32At(p, 0x0F0 + 4 * i);
    }
    e->turnedByParent = I32At(p, 0x100);
    e->startAtParentWorld = I32At(p, 0x104);
    e->frameLoops = I32At(p, 0x108);
    e->stepsPerFrame = I32At(p, 0x10C);
    e->frameCounter = I32At(p, 0x110);
    e->frameCount = I32At(p, 0x114);
    e->currentFrame = I32At(p, 0x118);
    // Frame indexes address 16 slots: anything outside is outside data gone wrong.
    if (e->frameCount < 0 || e->frameCount > kEftFrames) {
        e->frameCount = 0;
    }
    // The index is held to the 16 slots, not to frameCount. With frameCount 4 a stored 9 stays 9
    // until the next frame change in EftUpdateParticle, which moves it to 0 or to 3.
    if (e->currentFrame < 0 || e->currentFrame >= kEftFrames) {
        e->currentFrame = 0;
    }
    if (e->frameCounter < 0 || e->frameCounter >= kEftFrames) {
        e->frameCounter = 0;
    }
    // The 16 texture indexes come first, then 16 rectangles of left u, top v, right u and bottom
    // v. Slots beyond frameCount are filled as well.
    for (int i = 0; i < kEftFrames; ++i) {
        e->frameTexture[i] = I32At(p, 0x11C + 4 * i);
        for (int k = 0; k < 4; ++k) {
            e->frameRect[i][k] = F32At(p, 0x15C + 16 * i + 4 * k);
        }
    }
    e->uScroll = F32At(p, 0x25C);
    e->vScroll = F32At(p, 0x260);
    for (int c = 0; c < kEftChannels; ++c) {
        // A channel takes 76 bytes: the key count, eight x and y pairs, then min and max, or 4 +
        // 64 + 4 + 4. Channel 2 therefore starts at 0x2AC + 152 = 0x344.
        const uint32_t base = 0x2AC + 76 * c;
        EftChannel& ch = e->channels[c];
        ch.keyCount = U32At(p, base);
        if (ch.keyCount > kEftKeys) {
            ch.keyCount = 0;
        }
        // The keys are stored even when the count was set to 0, since LerpKeys uses the first two
        // without looking at the count.
        for (int k = 0; k < kEftKeys; ++k) {
            ch.keyX[k] = F32At(p, base + 4 + 8 * k);
            ch.keyY[k] = F32At(p, base + 8 + 8 * k);
        }
        ch.min = F32At(p, base + 68);
        ch.max = F32At(p, base + 72);
    }
    // A negative spread becomes 0, which means no variation. The life above keeps its sign,
    // because a negative one marks a looping particle.
    e->lifeSpread = std::clamp(I32At(p, 0x7B8), 0, kEftMaxLife);
    e->cone = VecAt(p, 0x7BC);
    e->distanceMin = F32At(p, 0x7C8);
    e->distanceMax = F32At(p, 0x7CC);
    e->speedSpread = F32At(p, 0x7D0);
    e->rotationJitter = VecAt(p, 0x7D4);
    e->scaleSpread = VecAt(p, 0x7E0);
    e->turbulenceChance = I32At(p, 0x7EC);
    e->turbulenceMode = I32At(p, 0x7F0);
    e->turbulenceMask = I32At(p, 0x7F4);
    e->turbulenceMin = VecAt(p, 0x7F8);
    e->turbulenceMax = VecAt(p, 0x804);
    e->turbulenceLimit = VecAt(p, 0x810);
    e->homingMode = I32At(p, 0x83C);
    e->homingPeriod = I32At(p, 0x840);
    e->homingChance = I32At(p, 0x844);
    e->homingBoost = F32At(p, 0x84C);
    e->gravityBase = F32At(p, 0x86C);
    e->gravityGrowth = F32At(p, 0x870);
    e->ringSegments = I32At(p, 0x87C);
    // The value -1 fails the test for 3 segments in EftInitParticle, so no ring is built. The
    // lower bound has to stay in the else branch, or it would raise -1 to 3.
    if (e->ringSegments > kEftMaxRingSegments) {
        e->ringSegments = -1;
    } else if (e->ringSegments < 3) {
        e->ringSegments = 3;
    }
    e->ringLower = F32At(p, 0x880);
    e->ringUpper = F32At(p, 0x884);
    e->homingStartAge = I32At(p, 0x888);
    e->ringHeight = F32At(p, 0x88C);
    e->alphaThreshold = I32At(p, 0x8B0);
    e->timeScale = F32At(p, 0x8B4);
    e->timeScaled = I32At(p, 0x8B8);
    D3DXMatrixIdentity(&e->world);
}

bool ParseEftFile(const uint8_t* data, size_t size, EftTemplate* out, bool* hasDefault,
                  EftDefaultTransform* defaults) {
    if (data == nullptr || size < kEftFixedBytes) {
        return false;
    }
    const int32_t version = I32At(data, 0);
    const uint32_t names = U32At(data, kEftFixedBytes - 4);
    // Summed in 64 bits because the name count comes from the file and its product with 260 can
    // pass 32 bits. A version 3 file with two names needs 105376 + 520 + 36 = 105932 bytes.
    uint64_t need = kEftFixedBytes + static_cast<uint64_t>(names) * kEftNameBytes;
    const bool withDefault = version >= 3;
    if (withDefault) {
        need += 36;
    }
    // This is the last exit before anything is written, which is why a failed call leaves all the
    // outputs as they were.
    if (need > size) {
        return false;
    }
    uint32_t at = 4 + kEftSkippedBytes;
    for (int i = 0; i < kEftEmitters; ++i) {
        ParseEftEmitter(data + at, &out->emitters[i]);
        at += kEftEmitterBytes;
    }
    EftTree& tree = out->tree;
    tree = EftTree();
    tree.rootCount = U32At(data, at);
    tree.linkCount = U32At(data, at + 260);
    // Counts beyond the 32 slots make the whole tree empty rather than half-read.
    if (tree.rootCount > kEftEmitters) {
        tree.rootCount = 0;
    }
    if (tree.linkCount > kEftEmitters) {
        tree.linkCount = 0;
    }
    // Only the two counts are bounded. Roots, delays and links are stored as they stand in the
    // file, including the slots past the counts.
    for (int i = 0; i < kEftEmitters; ++i) {
        tree.root[i] = I32At(data, at + 4 + 4 * i);
        tree.rootDelay[i] = I32At(data, at + 132 + 4 * i);
        tree.linkParent[i] = I32At(data, at + 264 + 4 * i);
        tree.linkChild[i] = I32At(data, at + 392 + 4 * i);
    }
    *hasDefault = withDefault;
    if (withDefault) {
        // The names themselves are stepped over; only their count matters, to find the transform
        // behind them. Before version 3 the caller's defaults are not written.
        const uint8_t* d = data + kEftFixedBytes + static_cast<size_t>(names) * kEftNameBytes;
        defaults->position = VecAt(d, 0);
        defaults->rotation = VecAt(d, 12);
        defaults->scale = VecAt(d, 24);
    }
    return true;
}

std::vector<std::string> ParseEftList(const char* text, size_t size, bool* cut) {
    std::vector<std::string> rows;
    *cut = false;
    // The list is read as text with a zero appended: it ends at its first NUL.
    if (const void* nul = size > 0 ? std::memchr(text, 0, size) : nullptr) {
        size = static_cast<size_t>(static_cast<const char*>(nul) - text);
    }
    size_t at = 0;
    while (at < size) {
        size_t end = at;
        while (end < size && text[end] != '\n') {
            ++end;
        }
        if (end == at) {
            ++at;
            continue;
        }
        // Words are bounded: a longer one is cut at the table's name width.
        std::string line(text + at, end - at);
        at = end + 1;
        char words[2][260] = {};
        // The conversion skips white space, so the carriage return of a CR LF line end never gets
        // into a name. A line of blanks gives a result below 1 and takes no row.
        const int n = std::sscanf(line.c_str(), "%259s %259s", words[0], words[1]);
        if (n < 1) {
            continue;
        }
        // Tested only once the line is known to hold a word, so blank lines after the last row
        // that fits do not set cut.
        if (rows.size() >= static_cast<size_t>(kEftTableRows)) {
            *cut = true;
            break;
        }
        // A line with a single word still takes a row; otherwise the rows after it would move up
        // by one.
        rows.emplace_back(n >= 2 ? words[1] : "");
    }
    return rows;
}

// A ninth child is dropped without notice. Only the pointer is kept, and EftInitParticle copies it
// into live particles, so the child must outlive them too.
void EftEmitter::AddChild(EftEmitter* child) {
    if (childCount < kEftChildren) {
        children[childCount++] = child;
    }
}

// The size is fixed by kEftTemplates: a list shorter than that would end in null pointers, not
// empty names. Unused slots are therefore written out as empty strings.
const char* const kEft3DTemplateNames[kEftTemplates] = {
    "yuanpan.eft",
    "xingxing.eft",
    "huicheng.eft",
    "light2.eft",
    "stage_3_light.eft",
    "wall_light.eft",
    "light_left.eft",
    "light_right.eft",
    "light_r.eft",
    "",
    "yuanpan_r.eft",
    "yuanpan_g.eft",
    "yuanpan_b.eft",
    "",
    "",
    "snow.eft",
    "grav_1.eft",
    "grav_2.eft",
    "grav_3.eft",
    "100combo.eft",
    "200combo.eft",
    "300combo.eft",
    "400combo.eft",
    "500combo.eft",
    "aurora_s4.eft",
    "hanabira.eft",
    "finish_hb.eft",
    "finished.eft",
    "kl_o.eft",
    "hotaru.eft",
    "lx4.eft",
    "kikkai_3.eft",
    "aurora_j1.eft",
    "texiao1.eft",
    "texiao2.eft",
    "texiao3.eft",
    "hotaru_1.eft",
    "texiao_5.eft",
    "flash1.eft",
    "flash2.eft",
    "shedeng.eft",
    "aurora_j2.eft",
    "shedeng1.eft",
    "kuanghuan.eft",
    "kuanghuan1.eft",
    "kuanghuan2.eft",
    "bgl.eft",
    "gravcolor_r.eft",
    "gravcolor_b.eft",
    "stagelightb.eft",
    "aurora s5.eft",
    "ground light.eft",
    "booklight.eft",
    "fire3.eft",
    "huacheguang.eft",
    "sunlight.eft",
    "lovers.eft",
    "matchlight.eft",
    "edge4.eft",
    "power_b.eft",
    "edge2.eft",
    "bubble.eft",
    "BODY_1.eft",
    "BODY_1sc0.eft",
    "BODY_1sc.eft",
    "BODY_2.eft",
    "power_r.eft",
    "power_y.eft",
    "body_star.eft",
    "snow_bg.eft",
    "cheng_bg.eft",
    "snow_bg1.eft",
    "boom.eft",
    "hanabira_1.eft",
    "shengdun.eft",
    "jinzhongzhao.eft",
    "zhuanjia.eft",
    "fanshi.eft",
    "jinzhongzhao_l.eft",
    "star_light1.eft",
    "star_light2_r.eft",
    "star_light2_y.eft",
    "star_light.eft",
    "LINE_HIT.eft",
    "NUMBER_BOOM1_5.eft",
    "kemuri.eft",
    "NUMBER_BOOM2.eft",
    "NUMBER_BOOM3.eft",
    "hit.eft",
    "hit_long.eft",
    "hit_suo.eft",
    "taigu.eft",
    "shedeng2.eft",
    "saint.eft",
    "st_eff.eft",
    "st_long.eft",
};
