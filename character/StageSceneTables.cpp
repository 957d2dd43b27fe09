/*
 * Turns a scene type into the fixed data its scene is built from: the archive of the scene mesh,
 * the list of map objects, and the names of the frame textures. The lists are built for all types
 * on the first request, kept for the rest of the run and handed out by reference, so later calls
 * cost one lookup. An object's place in its list is its number: the frame arrays refer to objects
 * by it, so the two switches must be changed together. Two small functions compute the places of
 * the floor tiles and lamps, and the object lists use them.
 */
#include "character/StageSceneTables.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace {

// Sizes the cached tables and bounds the lookup. A case for type 30 or above in the builders would
// never be reached unless this grows too.
constexpr int32_t kSceneCount = 30;

// digits is a minimum width padded with zeros: ("b", 1, ".dds", 3) gives "b001.dds", while a
// number with more digits is written in full. Text beyond 127 characters is cut off silently.
std::string Numbered(const char* prefix, int number, const char* suffix, int digits) {
    char text[128];
    std::snprintf(text, sizeof text, "%s%0*d%s", prefix, digits, number, suffix);
    return text;
}

// The last part of an archive path: the name of the files inside unless given.
std::string LastPart(const std::string& archive) {
    // "pk\\guang1" gives "guang1"; a path without a backslash comes back whole.
    const size_t slash = archive.find_last_of('\\');
    return slash == std::string::npos ? archive : archive.substr(slash + 1);
}

// Collects one type's objects in call order. Both methods return the builder itself, so calls can
// be chained, and that order fixes the object numbers.
struct Builder {
    std::vector<MapObjectEntry> list;
    Builder& Add(const std::string& archive, bool motion, const std::string& name = "",
                 D3DXVECTOR3 position = D3DXVECTOR3(0, 0, 0), float scale = 1.0f) {
        MapObjectEntry s;
        s.archive = archive;
        // The default suits archives whose inner files share their name. Where they differ, as in
        // "beach" holding "lang", the caller must pass the name.
        s.name = name.empty() ? LastPart(archive) : name;
        s.motion = motion;
        s.position = position;
        s.scale = scale;
        list.push_back(s);
        return *this;
    }
    // prefix + n for n in [first, last], each named namePrefix + n (or like the archive).
    Builder& Range(const std::string& prefix, int first, int last, bool motion,
                   const std::string& namePrefix = "") {
        // Both ends are included. ("16\\di\\", 1, 21, true, "di") adds archives "16\\di\\1" to
        // "16\\di\\21" named "di1" to "di21". Without a name prefix, Add receives an empty name
        // and takes it from the archive path.
        for (int n = first; n <= last; ++n) {
            const std::string archive = prefix + std::to_string(n);
            Add(archive, motion, namePrefix.empty() ? "" : namePrefix + std::to_string(n));
        }
        return *this;
    }
};

// Append new objects at the end of a case. An insertion in the middle shifts the later numbers,
// and the frame arrays of that type would then point at the wrong objects. An unknown type gives
// an empty list.
std::vector<MapObjectEntry> BuildObjects(int32_t type) {
    Builder b;
    switch (type) {
    case 0:
        b.Add("huishou", true, "", D3DXVECTOR3(-56.555f, 101.897f, 275.672f));
        b.Add("zhaopai", true, "", D3DXVECTOR3(-183.498f, 2.294f, 239.456f));
        break;
    case 3:
        // Row by row, so the tile at row r, column c is object r * 16 + c: row 2, column 5 is
        // object 37. The 256 tiles take numbers 0 to 255, which makes the ball object 256.
        for (uint32_t r = 0; r < 16; ++r) {
            for (uint32_t c = 0; c < 16; ++c) {
                b.Add("box", false, "", FloorTilePosition(r, c));
            }
        }
        b.Add("ball", true);
        break;
    case 4:
        b.Add("sea_up", false).Add("sea_down", false).Add("chuan", true);
        b.Add("beach", false, "lang").Add("sea", false);
        break;
    case 5:
        b.Add("christmas", true).Add("merrychristmas", false);
        break;
    case 6:
        // The lamps come first so that a lamp's object number equals the index given to
        // LampPosition. The object added after them stands at the centre of the first group's half
        // circle.
        for (uint32_t k = 0; k < kLampsFirstGroup + kLampsSecondGroup; ++k) {
            b.Add("deng", false, "", LampPosition(k));
        }
        b.Add("zhuanpan", true, "", D3DXVECTOR3(114.56f, 0, 329.529f));
        break;
    case 7:
        b.Add("sky", true, "", D3DXVECTOR3(7.935f, 0, 38.449f));
        break;
    case 8:
        b.Add("jinzita", true).Add("zimu", true);
        break;
    case 9:
        // One archive placed four times, the last two at 0.65 of the size. Each placement is an
        // entry of its own with its own object number.
        b.Add("guatan", true, "", D3DXVECTOR3(-45.79f, 0, 0));
        b.Add("guatan", true, "", D3DXVECTOR3(129.21f, 0, -83));
        b.Add("guatan", true, "", D3DXVECTOR3(-95.79f, 0, 50), 0.65f);
        b.Add("guatan", true, "", D3DXVECTOR3(179.21f, 0, -83), 0.65f);
        break;
    case 10:
        b.Add("house", false);
        b.Add("house", false, "", D3DXVECTOR3(2168, 0, 0));
        b.Add("mao", true, "", D3DXVECTOR3(-140.636f, 69.757f, 170.121f));
        b.Add("qiqiu", true);
        b.Add("mao1", true, "", D3DXVECTOR3(140.636f, 69.754f, 170.121f));
        break;
    case 11:
        b.Add("screen", false).Add("caidai", false).Add("dengguang", false).Add("dideng", false);
        b.Add("dingdeng", true).Add("ding", true).Add("jiguang", false).Add("laba", true);
        break;
    case 12:
        b.Add("fifa_guanggao", false).Add("fifa_renqun", false).Add("fifa_shanguang", false);
        b.Add("fifa_qiubei", true);
        break;
    case 13:
        // These archives differ from those of type 12 but hold files with the same names, hence
        // the explicit names. The order also matches type 12, which lets both types share one set
        // of frame arrays.
        b.Add("fifanight_guanggao", false, "fifa_guanggao");
        b.Add("fifanight_renqun", false, "fifa_renqun");
        b.Add("fifanight_shanguang", false, "fifa_shanguang");
        b.Add("fifa_qiubei", true);
        break;
    case 14:
        b.Add("14_haidi\\guang", true);
        // These six take numbers 1 to 6, which puts sea_screen at 7, the number its frame array
        // uses.
        for (const char* part : {"shanhu-bai", "shanhu-hong", "shanhu-lv", "shanhuzhi-bai",
                                 "shanhuzhi-hong", "shanhuzhi-lv"}) {
            b.Add(std::string("14_haidi\\") + part, false);
        }
        b.Add("14_haidi\\sea_screen", true).Add("14_haidi\\tv", true);
        break;
    case 15:
        b.Add("15_donghua\\UV", false, "15_UV").Add("15_donghua\\hua", true, "15_hua");
        b.Range("15_donghua\\shu", 1, 4, true, "15_shu");
        break;
    case 16:
        // The numbered fangzi archives skip 6, so object numbers and archive numbers drift apart:
        // fangzi5 is object 25 and fangzi7 is object 26.
        b.Range("16\\di\\", 1, 21, true, "di");
        b.Range("16\\fangzi\\", 1, 5, false, "fangzi")
            .Range("16\\fangzi\\", 7, 10, false, "fangzi");
        b.Add("16\\fangzi\\chengshi", false).Add("16\\fangzi\\deng2", false);
        b.Add("16\\fangzi\\paizi", false).Add("16\\fangzi\\xintiandi", false);
        b.Add("16\\sky", true, "", D3DXVECTOR3(0, -120, 0));
        b.Range("16\\jiguang", 1, 3, true);
        break;
    case 17:
        b.Add("17_ditie\\dianshi", false);
        for (const char* part : {"die1", "die2", "diguang", "fushou1", "fushou2", "guangquan",
                                 "laba1", "laba2", "sky", "zhan", "zhuzi"}) {
            b.Add(std::string("17_ditie\\") + part, true);
        }
        break;
    case 18:
        b.Add("18_Boat\\beijing", true).Add("18_Boat\\guajian1", true);
        b.Add("18_Boat\\guajian2", true).Add("18_Boat\\nihong", false).Add("18_Boat\\qiao", true);
        b.Add("18_Boat\\boat_screen", false).Add("18_Boat\\shuimo", false);
        b.Add("18_Boat\\water", false).Add("18_Boat\\zhuandeng", false);
        break;
    case 19:
        b.Range("pk\\guang", 1, 4, true).Range("pk\\laba", 1, 11, true);
        b.Add("pk\\shan", false).Add("pk\\zhuan", true);
        break;
    case 20:
        b.Add("19_subway\\vt1", false, "tv1").Add("19_subway\\vt6", false, "tv6");
        b.Add("19_subway\\SUBWAY04", false);
        break;
    case 21:
        b.Range("saloon\\laba\\", 1, 12, true, "laba")
            .Range("saloon\\deng\\", 1, 12, false, "deng");
        b.Add("saloon\\zhumen", true);
        break;
    case 22:
        b.Add("fenmu\\dong1", false, "guang4").Add("fenmu\\gui", true, "laba11");
        b.Add("fenmu\\lanhuo", false, "shan").Add("fenmu\\gui2", true, "laba12");
        b.Add("fenmu\\sheguang", true).Add("fenmu\\sheguang2", true);
        b.Add("fenmu\\sheguang3", true).Add("fenmu\\dong2", false, "donghua2");
        break;
    case 23:
        b.Add("jiaoshi\\chuanghu", false).Add("jiaoshi\\chuanghufanse", false);
        b.Range("jiaoshi\\laba", 1, 10, true);
        break;
    case 24:
        b.Add("xuejing\\donghua", true).Add("xuejing\\biaodonghua", false);
        break;
    case 25:
        b.Add("chuntian\\donghua", false, "chuntiandonghua");
        b.Add("chuntian\\huteidonghua", true, "hudeichuntiandonghua");
        // Archive and inner file names are spelled differently here, so both are built from n.
        // These become objects 2 to 4, matching their frame arrays.
        for (int n = 2; n <= 4; ++n) {
            b.Add("chuntian\\hudiedonghua" + std::to_string(n), true,
                  "hudeichuntiandonghua" + std::to_string(n));
        }
        b.Add("chuntian\\caodonghua", true, "caochuntiandonghua");
        break;
    case 26: {
        // The position in this array is the object number. The frame arrays of type 26 rely on it
        // for 0, 2, 7, 8, 9 and 13.
        const std::array<std::pair<const char*, bool>, 16> parts = {{
            {"myhome", false},
            {"guanggao1", true},
            {"guanggao2", false},
            {"zhuan1", true},
            {"xin", true},
            {"xin2", false},
            {"wedding", true},
            {"deng1", false},
            {"deng2", true},
            {"exit", false},
            {"fengche", true},
            {"mk1", true},
            {"mk2", true},
            {"playzone", false},
            {"che", true},
            {"zhuan2", true},
        }};
        for (const auto& [part, motion] : parts) {
            b.Add(std::string("Community\\") + part, motion);
        }
        break;
    }
    case 27:
    case 28:
        b.Add("Room_obj\\dianshi", false, "tvdh");
        b.Range("Room_obj\\laba", 1, 4, true, "labadh");
        b.Range("Room_obj\\guang", 1, 8, false);
        // The extra object of type 27 goes last, so the numbers before it are the same in both
        // types and their common frame arrays fit either one.
        if (type == 27) {
            b.Add("Room_obj\\taizi", false);
        }
        break;
    case 29:
        b.Add("Room_night_obj\\lang", false, "Room_scene");
        for (const char* part : {"tang1", "tang2", "xin", "deng"}) {
            b.Add(std::string("Room_night_obj\\") + part, false);
        }
        break;
    default:
        break;
    }
    return b.list;
}

// File names for first to last, both included. With 2 digits, 1 to 9 and "_.dds" give "01_.dds" to
// "09_.dds". A last below first gives an empty list.
std::vector<std::string> Series(const char* prefix, int first, int last, const char* suffix,
                                int digits = 3) {
    std::vector<std::string> names;
    for (int n = first; n <= last; ++n) {
        names.push_back(Numbered(prefix, n, suffix, digits));
    }
    return names;
}

// The number in each entry is the object's place in the list BuildObjects makes for the same type.
// Entries need not be sorted by it: type 5 puts object 1 before object 0, so an entry's position
// is not its object number.
std::vector<FrameArraySpec> BuildFrames(int32_t type) {
    switch (type) {
    case 4:
        return {{0, Series("b", 1, 32, ".dds")}, {1, Series("a", 1, 32, ".dds")}};
    case 5:
        return {{1, Series("merrychristmas", 1, 4, ".dds")},
                {0, Series("christmas", 1, 4, ".dds")}};
    case 11:
        return {{3, Series("", 343, 346, ".dds")},
                {6, Series("", 1, 9, "_.dds", 2)},
                {2, {"guangx1_.dds", "guangx11.dds"}}};
    case 12:
    case 13:
        return {{1, Series("", 1, 9, ".dds")}, {2, Series("s", 1, 4, "_.dds")}};
    case 14:
        return {{7, Series("sea_screen", 1, 28, ".dds")}};
    case 17:
        return {{0, Series("dianshi", 1, 30, ".dds")}};
    case 18:
        return {{3, Series("nihong", 1, 12, ".dds")},
                {5, Series("boat_screen", 1, 4, ".dds")},
                {6, Series("shuimo", 1, 5, ".dds")},
                {7, Series("water", 1, 10, ".dds")}};
    case 19:
        // Four guang objects and eleven laba objects come before it, so shan is number 15.
        return {{15, Series("Pkobj_deng_", 1, 3, ".dds")}};
    case 20:
        return {{1, Series("19_subway_vt6", 1, 24, ".dds", 2)}};
    case 21:
        // Object 12 is the first deng, after the twelve laba objects 0 to 11. The other deng
        // objects have no array here.
        return {{12, {"001.dds", "002.dds"}}};
    case 22:
        return {{0, Series("FenMuobj_Dong_mubei", 1, 2, "_.dds", 2)},
                {7, Series("FenMuobj_Dong2_mubei", 1, 2, "_.dds", 2)},
                {1, Series("FenMuobj_gui_gui", 1, 2, "_.dds", 2)},
                {2, Series("FenMuobj_lanhuo_", 1, 3, "_.tga", 2)},
                {3, Series("FenMuobj_gui2_gui", 1, 2, "_.dds", 2)}};
    case 24:
        return {{1, Series("Xuejing_Donghua_biao", 1, 5, "_.dds", 2)}};
    case 25:
        // Object k has the files numbered k0 to k3, so object 3 gets 30 to 33.
        return {{1, Series("chuntian_hudei", 10, 13, ".dds", 2)},
                {2, Series("chuntian_hudei", 20, 23, ".dds", 2)},
                {3, Series("chuntian_hudei", 30, 33, ".dds", 2)},
                {4, Series("chuntian_hudei", 40, 43, ".dds", 2)}};
    case 26:
        return {{0, Series("myhome", 1, 11, ".dds")}, {2, Series("guanggao2", 1, 5, ".dds")},
                {7, Series("deng1", 1, 5, ".dds")},   {8, Series("deng2", 1, 5, ".dds")},
                {9, Series("exit", 1, 4, ".dds")},    {13, Series("playzone", 1, 4, ".dds")}};
    case 27:
    case 28:
        // The number follows "0000" without leading zeros of its own.
        return {{0, Series("roomobj_tvdh0000", 1, 21, ".dds", 1)},
                {5, {"roomobj_dengdai1_.dds", "roomobj_dengdai2_.dds"}}};
    case 29: {
        // Nine entries from three files. Repeating a name lengthens its share of the cycle:
        // stepping one entry at a time shows xin001 for six steps, then 003, 002, 003.
        std::vector<std::string> xin(6, "xin001.dds");
        xin.insert(xin.end(), {"xin003.dds", "xin002.dds", "xin003.dds"});
        return {{1, Series("tang1", 1, 4, ".dds")},
                {2, Series("tang2", 1, 18, ".dds")},
                {3, xin},
                {4, Series("deng", 1, 6, ".dds")}};
    }
    default:
        return {};
    }
}

// The tables are static per T, not per build function: the first call's builder fills them, and a
// later call with the same T and another builder would still get the first one's data. Each entry
// type must therefore keep a single builder.
template <class T> const std::vector<T>& Cached(int32_t type, std::vector<T> (*build)(int32_t)) {
    static const std::vector<T> empty;
    static const auto all = [build] {
        std::array<std::vector<T>, kSceneCount> tables;
        // Builds all types in one go, so the returned references stay valid and no list changes
        // afterwards.
        for (int32_t t = 0; t < kSceneCount; ++t) {
            tables[t] = build(t);
        }
        return tables;
    }();
    // The range check covers -1, the scene type before a load, as well as numbers past the end;
    // both get the shared empty list.
    return type >= 0 && type < kSceneCount ? all[type] : empty;
}

} // namespace

// Number 7 gives "Datas\\Scene\\scn0007.bin"; 26 to 29 have names of their own. An empty result
// means the number has no archive, so callers must check for it before opening a file.
std::string SceneArchiveName(int32_t n) {
    if (n >= 0 && n <= 25) {
        return Numbered("Datas\\Scene\\scn", n, ".bin", 4);
    }
    switch (n) {
    case 26:
        return "Datas\\Scene\\ScnCommunity.bin";
    case 27:
        return "Datas\\Scene\\ScnRoom.bin";
    case 28:
        return "Datas\\Scene\\ScnMerryRoom.bin";
    case 29:
        return "Datas\\Scene\\ScnRoom_Night.bin";
    default:
        return "";
    }
}

const std::vector<MapObjectEntry>& MapObjectsOf(int32_t sceneType) {
    return Cached<MapObjectEntry>(sceneType, BuildObjects);
}

const std::vector<FrameArraySpec>& FrameArraysOf(int32_t sceneType) {
    return Cached<FrameArraySpec>(sceneType, BuildFrames);
}

// Archive "pk\\guang1" gives "Datas\\scene\\Mapobj\\pk\\guang1.bin". The entry's name plays no
// part, since it concerns the files inside.
std::string MapObjectArchive(const MapObjectEntry& entry) {
    return "Datas\\scene\\Mapobj\\" + entry.archive + ".bin";
}

D3DXVECTOR3 FloorTilePosition(uint32_t row, uint32_t column) {
    constexpr float kStep = 10.301131f;
    // Converted before the subtraction below: in unsigned arithmetic c - r would wrap to a huge
    // value whenever the row exceeds the column.
    const float r = static_cast<float>(row);
    const float c = static_cast<float>(column);
    // The grid is turned by 45 degrees: a step in column moves along +x and +z, a step in row
    // along +x and -z. Tile (0, 0) lies at x = -154.523 and tile (15, 15) at about 154.511, both
    // with z = 0, so the 16 by 16 diamond is centred near the origin.
    return D3DXVECTOR3(-154.523f + (r + c) * kStep, 0, (c - r) * kStep);
}

D3DXVECTOR3 LampPosition(uint32_t lamp) {
    // Scene content: the first group rings the stage in a half circle of radius 260 round
    // the turntable, the second hangs in a straight row above the back of the stage.
    if (lamp < kLampsFirstGroup) {
        // Dividing by the count minus one puts the first and last lamps exactly on the ends of the
        // half circle, so the group needs at least two lamps. Lamp 0 has angle 0 and stands at x =
        // -145.44, z = 329.529; the last stands at x = 374.56; halfway round, z falls to 69.529.
        const float a = 3.14159265f * static_cast<float>(lamp) / (kLampsFirstGroup - 1);
        return D3DXVECTOR3(114.56f - 260.0f * std::cos(a), 0, 329.529f - 260.0f * std::sin(a));
    }
    // Counts from the start of the second group: its first lamp hangs at x = -150, the next at
    // -130. There is no upper limit, so a larger index just continues the row.
    const float k = static_cast<float>(lamp - kLampsFirstGroup);
    return D3DXVECTOR3(-150.0f + 20.0f * k, 180.0f, 360.0f);
}
