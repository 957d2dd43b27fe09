#include "tools/noteart/NoteArt.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/common/DdsWriter.h"
#include "tools/scenekit/HrcWriter.h"
#include "tools/scenekit/MotWriter.h"
#include "tools/scenekit/MshWriter.h"

namespace noteart {

namespace {

constexpr const char* kImage = "NoteImage/";
constexpr const char* kEffect = "Effect/";

uint32_t Hue(uint32_t index, uint32_t alpha) {
    // Golden-angle steps keep neighbouring indexes far apart in hue.
    const float h = std::fmod(static_cast<float>(index) * 137.508f, 360.0f) / 60.0f;
    const float x = 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f);
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
    case 0: r = 1, g = x; break;
    case 1: r = x, g = 1; break;
    case 2: g = 1, b = x; break;
    case 3: g = x, b = 1; break;
    case 4: r = x, b = 1; break;
    default: r = 1, b = x; break;
    }
    auto c = [](float v) { return static_cast<uint32_t>(55.0f + v * 200.0f); };
    return alpha << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

void AddPng(std::vector<ArtFile>& out, const std::string& path, uint32_t w, uint32_t h,
            uint32_t index) {
    out.push_back({path, makeui::EncodePng(FramePicture(w, h, index))});
}

// An animation of n frames "<stem>_<i>.png" beside its ".an"; seed offsets the hues so
// different animations differ.
void AddAnim(std::vector<ArtFile>& out, const std::string& folder, const std::string& an,
             uint32_t w, uint32_t h, uint32_t frames, uint32_t seed) {
    const std::string stem = an.substr(0, an.size() - 3);
    std::string list;
    for (uint32_t i = 0; i < frames; ++i) {
        const std::string frame = stem + "_" + std::to_string(i) + ".png";
        list += frame + "\r\n";
        AddPng(out, folder + frame, w, h, seed + i);
    }
    out.push_back({folder + an, list});
}

std::string Lines(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) {
        text += n + "\r\n";
    }
    return text;
}

} // namespace

makeui::Picture FramePicture(uint32_t width, uint32_t height, uint32_t index) {
    makeui::Picture p;
    p.width = width;
    p.height = height;
    p.argb.assign(static_cast<std::size_t>(width) * height, 0);
    const uint32_t base = Hue(index, 0xFF);
    const uint32_t dark = (base & 0xFF000000u) | ((base >> 1) & 0x7F7F7F);
    // index % 8 + 1 dark stripes across, and a one-pixel frame.
    const uint32_t stripes = index % 8 + 1;
    const uint32_t band = std::max(1u, height / (2 * stripes + 1));
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t k = y / band;
        const bool stripe = k % 2 == 1 && k / 2 < stripes;
        for (uint32_t x = 0; x < width; ++x) {
            const bool edge = x == 0 || y == 0 || x + 1 == width || y + 1 == height;
            p.argb[static_cast<std::size_t>(y) * width + x] = edge ? 0xFFFFFFFFu : stripe ? dark : base;
        }
    }
    return p;
}

std::vector<ArtFile> BoardFiles() {
    std::vector<ArtFile> out;
    const std::string i = kImage;
    AddPng(out, i + "notes_board1.png", 315, 600, 1);
    AddPng(out, i + "notes_board2.png", 316, 600, 2);
    AddPng(out, i + "notes_board3.png", 316, 600, 3);
    AddPng(out, i + "notes_board.png", 315, 600, 4);
    AddPng(out, i + "notes_board4.png", 500, 600, 5);
    AddPng(out, i + "notes_board5.png", 300, 600, 6);
    AddPng(out, i + "notes_board_miss.png", 67, 558, 7);
    for (uint32_t k = 1; k <= 4; ++k) {
        AddPng(out, i + "notes_board_click" + std::to_string(k) + ".png", 67, 558, 7 + k);
    }
    AddPng(out, i + "notes_board_drum.png", 74, 900, 12);
    AddPng(out, i + "notes_board_drum1.png", 74, 900, 13);
    for (uint32_t k = 0; k < 16; ++k) {
        AddPng(out, i + "Items/Item" + std::to_string(k) + ".png", 50, 50, 20 + k);
    }
    AddPng(out, i + "Items/ItemBack.png", 200, 200, 36);
    const std::string m = i + "MoveUp_1/";
    AddPng(out, m + "notes_board.png", 250, 220, 40);
    for (uint32_t k = 0; k < 6; ++k) {
        for (uint32_t d = 0; d < 2; ++d) {
            AddPng(out, m + "Key_" + std::to_string(k) + "_" + std::to_string(d) + ".png", 35,
                   40, 41 + 2 * k + d);
        }
    }
    for (uint32_t k = 0; k < 3; ++k) {
        AddPng(out, m + "Key" + std::to_string(k) + ".png", 30, 40, 53 + k);
        for (uint32_t p = 0; p < 2; ++p) {
            AddPng(out, m + "level" + std::to_string(k + 1) + std::to_string(p) + ".png", 60,
                   60, 56 + 2 * k + p);
        }
    }
    AddPng(out, m + "KeyDown0.png", 35, 200, 62);
    AddPng(out, m + "KeyDown1.png", 35, 200, 63);
    AddPng(out, m + "MoveUpJudgeLine.png", 250, 460, 64);
    return out;
}

std::vector<ArtFile> SkinFiles() {
    std::vector<ArtFile> out;
    const std::string i = kImage;
    const std::string e = kEffect;
    // One picture set serves every skin: receptors (2 per column and the MoveUp phases),
    // notes (every index of the note table) and the press animation (5 per column).
    AddAnim(out, i, "skin_receptor.an", 64, 64, 20, 0);
    AddAnim(out, i, "skin_note.an", 64, 40, 188, 0);
    AddAnim(out, i, "skin_press.an", 64, 64, 30, 200);
    const std::string skin = Lines({"skin_receptor.an", "skin_note.an", "skin_press.an"});
    static const char* const kSkins[] = {
        "note_image5",  "note_image6",   "note_image8",         "note_image9",
        "note_image10", "note_image11",  "note_image_pet",      "note_image_showtime",
        "note_image_showtime1",
    };
    for (const char* name : kSkins) {
        out.push_back({i + name + ".dgn", skin});
        out.push_back({i + name + "_down.dgn", skin});
    }
    out.push_back({i + "note_image_moveup_1.dgn", skin});
    out.push_back({i + "note_image_drum_1.dgn", skin});

    // Effect lists: line k names "eft_list<k>.an".
    struct List {
        uint32_t w, h, frames;
    };
    static const List kLists[22] = {
        {32, 32, 4},   {32, 32, 4},   {96, 96, 24},  {64, 64, 8},   {200, 120, 5},
        {160, 48, 21}, {160, 48, 21}, {160, 48, 21}, {160, 48, 21}, {96, 96, 8},
        {160, 48, 21}, {48, 60, 10},  {96, 96, 6},   {200, 80, 8},  {200, 80, 8},
        {300, 80, 10}, {300, 80, 10}, {64, 64, 8},   {64, 64, 8},   {64, 64, 8},
        {64, 64, 8},   {160, 48, 21},
    };
    std::vector<std::string> names;
    for (uint32_t k = 0; k < 22; ++k) {
        const std::string an = "eft_list" + std::to_string(k) + ".an";
        AddAnim(out, e, an, kLists[k].w, kLists[k].h, kLists[k].frames, 300 + 20 * k);
        names.push_back(an);
    }
    const std::string list = Lines(names);
    static const char* const kEffectLists[] = {
        "game_eft_2",  "game_eft_5",  "game_eft_8",  "game_eft_9",   "game_eft_10",
        "game_eft_11", "game_eft_12", "game_eft_13", "game_eft_14",  "game_eft_pet",
        "game_eft_moveup",
    };
    for (const char* name : kEffectLists) {
        out.push_back({e + name + ".dge", list});
    }
    AddAnim(out, e, "matchroundstage.an", 300, 80, 10, 800);
    AddAnim(out, e + "Eft_SHOWTIME/", "Eft_Hit.an", 96, 96, 24, 820);
    AddAnim(out, e + "EFT_DRUM/", "Eft_Hit.an", 96, 96, 24, 850);
    AddAnim(out, e + "EFT_DRUM/", "Eft_Hit_Bn.an", 96, 96, 24, 880);
    // The match's "out" animation over a player who has lost.
    AddAnim(out, e + "GAMEOVERMATCH/", "gameover.an", 256, 96, 6, 910);
    return out;
}

scenekit::MshPiece LongNoteBody() {
    // A strip along z, facing y: a pointed tail (0-2) below z = 0 and one 5-unit segment
    // (3-6), whose far pair 5, 6 the loader copies outward along z to the note's length;
    // v runs down the texture's 31.2-unit height from 1 at z = 0.
    constexpr float kHalf = 4.0f;
    const float corners[7][3] = {{0, -3, 0},     {-kHalf, 0, 0}, {kHalf, 0, 0}, {-kHalf, 0, 0},
                                 {kHalf, 0, 0},  {-kHalf, 5, 0}, {kHalf, 5, 0}};
    scenekit::MshPiece piece;
    piece.bone = 1;
    for (const auto& c : corners) {
        scenekit::MshVertex v;
        v.position = D3DXVECTOR3(c[0], 0.0f, c[1]);
        v.u = c[0] < 0 ? 0.0f : c[0] > 0 ? 1.0f : 0.5f;
        v.v = 1.0f - c[1] * 0.03205128f;
        piece.vertices.push_back(v);
    }
    // The segment's two triangles follow the loader's own pattern for segment 0.
    piece.indexes = {0, 1, 2, 4, 3, 5, 5, 6, 4};
    return piece;
}

scenekit::MshPiece BoardPlane() {
    // The lanes' whole length along z (+z the judge-line end), facing y, just behind the
    // notes and bodies; rows close together at the judge-line end, where the slanted board
    // clears a narrow band. The texture repeats four times down the lanes (v along z).
    std::vector<float> rows;
    for (int k = 0; k <= 10; ++k) {
        rows.push_back(-310.0f + 61.0f * static_cast<float>(k));
    }
    rows.push_back(306.0f);
    rows.push_back(310.0f);
    scenekit::MshPiece piece;
    piece.bone = 1;
    for (float x : {-150.0f, 150.0f}) {
        for (float z : rows) {
            scenekit::MshVertex v;
            v.position = D3DXVECTOR3(x, -1.5f, z);
            v.u = x < 0 ? 0.0f : 1.0f;
            v.v = (310.0f - z) / 620.0f * 4.0f;
            piece.vertices.push_back(v);
        }
    }
    const uint32_t n = static_cast<uint32_t>(rows.size());
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const uint32_t i0 = i;
        const uint32_t i1 = i + 1;
        const uint32_t i2 = n + i;
        const uint32_t i3 = n + i + 1;
        piece.indexes.insert(piece.indexes.end(), {i0, i1, i2, i1, i3, i2});
    }
    return piece;
}

bool Notes3dFiles(std::vector<ArtFile>* out, std::string* error) {
    using namespace scenekit;
    const std::string f = "3DNotes/";
    auto bytes = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
    std::vector<HrcBone> bones(2);
    bones[0].name = "root";
    D3DXMatrixIdentity(&bones[0].local);
    bones[1].name = "note";
    bones[1].parent = 0;
    D3DXMatrixIdentity(&bones[1].local);
    const std::string hrc = bytes(BuildHrc(bones));
    for (const char* name : {"notes", "fnotes", "judgeline", "snotes", "snotes1", "snotes2",
                             "sjudgeline1"}) {
        out->push_back({f + name + ".hrc", hrc});
    }
    // The press: the note bone sinks and comes back; the turn: once round the vertical.
    MotTrack press;
    press.bone = 1;
    press.positions = {{0.0f, {0, 0, 0}}, {5.0f, {0, -2, 0}}, {10.0f, {0, 0, 0}}};
    MotTrack turn;
    turn.bone = 1;
    for (int k = 0; k <= 4; ++k) {
        D3DXQUATERNION q;
        const D3DXVECTOR3 axis{0, 1, 0};
        D3DXQuaternionRotationAxis(&q, &axis, 3.14159265f * 0.5f * static_cast<float>(k));
        turn.rotations.push_back({7.5f * static_cast<float>(k), q});
    }
    const std::string pressMot = bytes(BuildMot({press}, 10.0f));
    const std::string turnMot = bytes(BuildMot({turn}, 30.0f));
    out->push_back({f + "judgeline.mot", pressMot});
    out->push_back({f + "sjudgeline1.mot", pressMot});
    out->push_back({f + "fnotes.mot", turnMot});
    out->push_back({f + "snotes2.mot", turnMot});

    // Rigid meshes on the note bone, one textured material each, with vertex colours: the
    // slanted board fades them.
    auto build = [&](const std::string& name, const std::string& texture, MshPiece piece) {
        MshMeshDesc mesh;
        mesh.kind = 1;
        mesh.colours = true;
        MshMaterialDesc material;
        material.texture = texture;
        mesh.materials.push_back(material);
        mesh.pieces.push_back(std::move(piece));
        std::vector<uint8_t> msh;
        if (!BuildMsh({mesh}, bones, &msh, error)) {
            return false;
        }
        out->push_back({f + name, bytes(msh)});
        return true;
    };
    auto model = [&](const std::string& name, const std::string& texture, D3DXVECTOR3 centre,
                     D3DXVECTOR3 size) { return build(name, texture, Box(0, 1, centre, size, 1)); };
    const bool built =
        model("notes.msh", "notes_0.dds", {0, 0, 0}, {10, 4, 10}) &&
        model("snotes.msh", "snotes1_0_.dds", {0, 0, 0}, {10, 4, 10}) &&
        model("snotes1.msh", "snotes1_0_.dds", {0, 0, 0}, {10, 4, 10}) &&
        model("snotes2.msh", "snotes1_1_.dds", {0, 0, 0}, {6, 6, 2}) &&
        model("fnotes.msh", "notes2_0.dds", {0, 0, 0}, {6, 6, 2}) &&
        model("judgeline.msh", "judgeline_0.dds", {0, 0, 0}, {12, 2, 12}) &&
        model("sjudgeline1.msh", "sjudgeline1_0_.dds", {0, 0, 0}, {12, 2, 12}) &&
        build("long.msh", "long_1_0.dds", LongNoteBody()) &&
        build("slong1.msh", "slong1_0.dds", LongNoteBody()) &&
        build("notes_board.msh", "notes_board.dds", BoardPlane()) &&
        build("notes_board2.msh", "notes_board.dds", BoardPlane());
    if (!built) {
        return false;
    }
    // The 3-D board's textures are real DDS pictures (uncompressed 32-bit).
    uint32_t seed = 900;
    auto texture = [&](const std::string& name) {
        const makeui::Picture picture = FramePicture(32, 32, seed++);
        const std::vector<uint8_t> file = dds::BuildDds(picture.width, picture.height, picture.argb);
        out->push_back({f + name, bytes(file)});
    };
    for (int i = 0; i < 4; ++i) {
        texture("notes_" + std::to_string(i) + ".dds");
        texture("notes1_" + std::to_string(i) + ".dds");
        texture("notes2_" + std::to_string(i) + ".dds");
    }
    for (int i = 0; i < 2; ++i) {
        texture("long_0_" + std::to_string(i) + ".dds");
        texture("long_1_" + std::to_string(i) + ".dds");
        texture("snotes1_" + std::to_string(i) + "_.dds");
        texture("slong1_" + std::to_string(i) + ".dds");
    }
    for (int i = 0; i < 3; ++i) {
        texture("judgeline_" + std::to_string(i) + ".dds");
        texture("sjudgeline1_" + std::to_string(i) + "_.dds");
    }
    texture("notes_board.dds");
    return true;
}

bool WriteFiles(const std::string& root, const std::vector<ArtFile>& files, std::string& error) {
    for (const ArtFile& file : files) {
        const std::filesystem::path path = std::filesystem::path(root) / file.path;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream stream(path, std::ios::binary);
        stream.write(file.data.data(), static_cast<std::streamsize>(file.data.size()));
        if (!stream) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

} // namespace noteart
