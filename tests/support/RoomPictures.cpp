#include "tests/support/RoomPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/CtlChatBubble.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/DressTable.h"
#include "character/RoomChar.h"
#include "data/ChatMgr.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "note/SongMgr.h"
#include "platform/gfx/D3d9.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/room/StateRoom.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/GoldenWindow.h"
#include "tests/support/Outfits.h"
#include "tests/support/PictureAlpha.h"
#include "tests/support/SampleClient.h"
#include "tests/support/SampleWorld.h"
#include "tests/support/TempDir.h"

namespace test {
namespace {

// One player's portrait as the room drew it into its target.
struct Portrait {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // ARGB, rows top down
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

Portrait ReadPortrait(IDirect3DDevice9* device, IDirect3DSurface9* target) {
    Portrait out;
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8,
                                                  D3DPOOL_SYSTEMMEM, &copy),
              D3D_OK);
    if (copy == nullptr) {
        return out;
    }
    EXPECT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    out.width = static_cast<int>(desc.Width);
    out.height = static_cast<int>(desc.Height);
    out.pixels.resize(static_cast<size_t>(out.width * out.height));
    for (int y = 0; y < out.height; ++y) {
        std::memcpy(&out.pixels[static_cast<size_t>(y * out.width)],
                    static_cast<const uint8_t*>(locked.pBits) +
                        static_cast<size_t>(y) * locked.Pitch,
                    static_cast<size_t>(out.width) * 4);
    }
    copy->UnlockRect();
    copy->Release();
    return out;
}

bool Drawn(uint32_t argb) {
    return (argb & 0xFFFFFF) != 0;
}

// The sample's skin in its five tones, lit: red over green over blue, blue at least half
// of green (the pink, blue and blonde hair and the gowns are far from it).
bool Skin(uint32_t argb) {
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return r > g && g > b && b * 10 >= g * 5;
}

// Every portrait frames its player's head: the preview's camera looks from (0, 5, -25) at
// (0, 3, 0), and the head bone stands at the origin, so the face sits around the origin's
// point, the hair over it and nothing above the hair.
void ExpectHeadsInPortraits(CStateRoom& state, IDirect3DDevice9* device) {
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(0, 5, -25), at(0, 3, 0), up(0, 1, 0), origin(0, 0, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 1.2375f, 5.0f, 75000.0f);
    const D3DXMATRIX viewProjection = view * projection;
    D3DXVECTOR3 head;
    D3DXVec3TransformCoord(&head, &origin, &viewProjection);
    const int cx = static_cast<int>((head.x + 1) * 0.5f * 99);
    const int cy = static_cast<int>((1 - head.y) * 0.5f * 80);
    for (int p = 0; p < 6; ++p) {
        if (state.roomChars[p] == nullptr) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << "place " << p);
        ASSERT_NE(state.previewSurfaces[p], nullptr);
        const Portrait portrait = ReadPortrait(device, state.previewSurfaces[p]);
        ASSERT_EQ(portrait.width, 99);
        ASSERT_EQ(portrait.height, 80);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < portrait.width; ++x) {
                ASSERT_FALSE(Drawn(portrait.At(x, y)))
                    << "nothing above the head: " << x << ',' << y;
            }
        }
        // Around the head bone's point, whichever way an idle turns or bows the head: the
        // face's skin shows, and down some column near the middle, clear space, then hair,
        // then the face.
        int skin = 0;
        for (int y = std::max(cy - 16, 0); y <= std::min(cy + 4, portrait.height - 1); ++y) {
            for (int x = std::max(cx - 12, 0); x <= std::min(cx + 12, portrait.width - 1); ++x) {
                skin += Skin(portrait.At(x, y)) ? 1 : 0;
            }
        }
        EXPECT_GE(skin, 12) << "the face around the head bone";
        bool hairOverFace = false;
        for (int x = std::max(cx - 6, 0); x <= std::min(cx + 6, portrait.width - 1); ++x) {
            int y = 0;
            while (y < cy && !Drawn(portrait.At(x, y))) {
                ++y;
            }
            const int hairTop = y;
            while (y < cy && Drawn(portrait.At(x, y)) && !Skin(portrait.At(x, y))) {
                ++y;
            }
            hairOverFace |= y - hairTop > 3 && y < cy && Skin(portrait.At(x, y));
        }
        EXPECT_TRUE(hairOverFace) << "hair over the face near the middle";
    }
}

// The screen's middle point of a control.
void MiddleOnScreen(const char* name, int* x, int* y) {
    Ctl2D::CCtlBase* control = g_pZorUIMgr->FindControl(name);
    ASSERT_NE(control, nullptr) << name;
    float fx = static_cast<float>(control->Width()) / 2;
    float fy = static_cast<float>(control->Height()) / 2;
    control->LocalToScreen(&fx, &fy);
    *x = static_cast<int>(fx);
    *y = static_cast<int>(fy);
}

// On the screen, each seated player's name shows on the bar at the bottom of the preview
// (white letters, several columns of them for each letter), and the ready and owner marks
// show their own colours, not a preview or the panel's pane drawn over them.
void ExpectNamesAndMarksOverPortraits(const CRoomMgr& room, const std::vector<const char*>& marks,
                                      const test::Picture& screen) {
    for (int p = 0; p < 6; ++p) {
        if (room.places[p] == nullptr) {
            continue;
        }
        const std::string name = "AvatarName" + std::to_string(p);
        Ctl2D::CCtlBase* bar = g_pZorUIMgr->FindControl(name);
        ASSERT_NE(bar, nullptr) << name;
        float left = 0, top = 0;
        bar->LocalToScreen(&left, &top);
        int letterColumns = 0;
        for (int x = 0; x < bar->Width(); ++x) {
            for (int y = 0; y < bar->Height(); ++y) {
                const uint32_t argb = screen.At(static_cast<uint32_t>(left) + x,
                                                static_cast<uint32_t>(top) + y);
                const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
                if (std::min({r, g, b}) >= 0xE0) {
                    ++letterColumns;
                    break;
                }
            }
        }
        const auto letters = static_cast<int>(std::strlen(room.places[p]->name));
        EXPECT_GE(letterColumns, 3 * letters)
            << "the name " << room.places[p]->name << " on its bar, place " << p;
    }
    // The marks' pictures have a dark channel (0x40); a pane or preview over them lifts it.
    for (const char* mark : marks) {
        int x = 0, y = 0;
        MiddleOnScreen(mark, &x, &y);
        const uint32_t argb = screen.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
        EXPECT_LE(std::min({r, g, b}), 0x60) << mark << " drawn under something: " << std::hex
                                             << argb;
    }
}

// Where a point of the room lands on the screen through the room's camera as it stands.
D3DXVECTOR2 OnScreen(const D3DXVECTOR3& point) {
    const D3DXMATRIX viewProjection =
        g_pCameraMgr->GetViewMatrix() * g_pCameraMgr->GetProjectionMatrix();
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &point, &viewProjection);
    return D3DXVECTOR2((out.x + 1) * 400.0f, (1 - out.y) * 300.0f);
}

struct Head {
    D3DXVECTOR2 middle; // the head bone
    D3DXVECTOR2 top;    // 15 units over it, where the hair ends
};

Head HeadOnScreen(CRoomChar& ch) {
    const D3DXMATRIX* bone = BoneMatrix(ch.GetAvatar(), "Bip01_Head");
    EXPECT_NE(bone, nullptr);
    if (bone == nullptr) {
        return {};
    }
    const D3DXVECTOR3 middle(bone->m[3][0], bone->m[3][1], bone->m[3][2]);
    return {OnScreen(middle), OnScreen(middle + D3DXVECTOR3(0, 15, 0))};
}

// A chain bubble as it is drawn: its picture at its own size where the bubble put it.
RECT DrawnRect(const Ctl2D::CCtlBase& part) {
    float x = 0, y = 0;
    part.LocalToScreen(&x, &y);
    int32_t w = part.Width(), h = part.Height();
    if (part.m_picture != 0 && g_pTextureMgr->GetWidth(part.m_picture) != 0) {
        w = static_cast<int32_t>(g_pTextureMgr->GetWidth(part.m_picture));
        h = static_cast<int32_t>(g_pTextureMgr->GetHeight(part.m_picture));
    }
    const auto left = static_cast<int32_t>(x), top = static_cast<int32_t>(y);
    return RECT{left, top, left + w, top + h};
}

// Where a bubble's picture points: the middle of its lowest row that draws, in the picture;
// -1 for a picture that cannot be read.
float PointerX(uint32_t picture) {
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> alphas = test::SurfaceAlphas(picture, &w, &h);
    for (uint32_t y = h; y-- > 0;) {
        int32_t first = -1, last = -1;
        for (uint32_t x = 0; x < w; ++x) {
            if (alphas[std::size_t{y} * w + x] >= 0x80) {
                first = first < 0 ? static_cast<int32_t>(x) : first;
                last = static_cast<int32_t>(x);
            }
        }
        if (first >= 0) {
            return static_cast<float>(first + last + 1) * 0.5f;
        }
    }
    return -1;
}

bool Inside(const RECT& r, const D3DXVECTOR2& p) {
    return p.x >= static_cast<float>(r.left) && p.x < static_cast<float>(r.right) &&
           p.y >= static_cast<float>(r.top) && p.y < static_cast<float>(r.bottom);
}



// The names of the shown controls of the state screen whose rectangles hold a point.
std::string ControlsAt(uint32_t x, uint32_t y) {
    std::string out;
    const std::function<void(Ctl2D::CCtlBase*)> walk = [&](Ctl2D::CCtlBase* c) {
        for (; c != nullptr; c = c->GetNextSibling()) {
            if (!c->m_visible) {
                continue;
            }
            float left = 0, top = 0;
            c->LocalToScreen(&left, &top);
            const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
            const bool whole = c->Width() >= 800 && c->Height() >= 600; // the screen's root
            if (!whole && !c->m_name.empty() && fx >= left &&
                fx < left + static_cast<float>(c->Width()) && fy >= top &&
                fy < top + static_cast<float>(c->Height())) {
                out += " \"" + c->m_name + "\"";
            }
            walk(c->GetFirstChild());
        }
    };
    walk(g_pZorUIMgr->GetScreen(CZorUIMgr::SCREEN_STATE)->GetFirstChild());
    return out;
}

// Nothing the screen draws stands over a dancer or a chat bubble: the frame as the player
// sees it against the same frame without the state screen. A dancer is the pixels its
// avatar adds to the frame; a player of the room shows some of them.
void ExpectDancersAndBubblesUncovered(CStateRoom& state, test::SampleClient& client,
                                      const test::Picture& screen) {
    IDirect3DDevice9* device = client.render->GetDevice();
    g_pZorUIMgr->ShowStateScreen(false);
    ASSERT_TRUE(client.DrawSceneFrame());
    const test::Picture bare = test::ReadFrame(device);
    const auto covered = [&](uint32_t x, uint32_t y) { return screen.At(x, y) != bare.At(x, y); };
    for (int p = 0; p < 16; ++p) {
        CRoomChar* ch = state.roomChars[p];
        if (ch == nullptr || ch->GetAvatar() == nullptr || !ch->GetAvatar()->IsDrawn()) {
            continue;
        }
        ch->GetAvatar()->SetDrawn(false);
        ASSERT_TRUE(client.DrawSceneFrame());
        const test::Picture without = test::ReadFrame(device);
        ch->GetAvatar()->SetDrawn(true);
        int shown = 0, under = 0;
        uint32_t firstX = 0, firstY = 0, lowest = 0;
        for (uint32_t y = 0; y < bare.height; ++y) {
            for (uint32_t x = 0; x < bare.width; ++x) {
                if (bare.At(x, y) == without.At(x, y)) {
                    continue;
                }
                ++shown;
                lowest = y;
                if (covered(x, y) && under++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
        if (p < 6) {
            EXPECT_GT(shown, 0) << "the dancer of place " << p << " stands on the screen";
        }
        EXPECT_EQ(under, 0) << "of the " << shown << " pixels of the dancer of place " << p
                            << ", first at (" << firstX << ", " << firstY << ") under"
                            << ControlsAt(firstX, firstY);
        // Nothing of the scenery stands in front of a dancer's legs: the picture reaches
        // down to the feet where they are on the screen.
        const D3DXMATRIX* foot = BoneMatrix(ch->GetAvatar(), "Bip01_L_Foot");
        ASSERT_NE(foot, nullptr);
        const D3DXVECTOR2 feet = OnScreen(D3DXVECTOR3(foot->m[3][0], foot->m[3][1], foot->m[3][2]));
        if (shown > 0 && feet.y >= 0 && feet.y < static_cast<float>(bare.height)) {
            EXPECT_GE(static_cast<float>(lowest), feet.y)
                << "the dancer of place " << p << " drawn down to y " << lowest
                << ", the feet at y " << feet.y;
        }
    }
    for (int p = 0; p < 6; ++p) {
        CRoomChar* ch = state.roomChars[p];
        Ctl2D::CCtlChatBubble* bubble = ch != nullptr ? ch->GetChatControl() : nullptr;
        if (bubble == nullptr || !bubble->IsShown()) {
            continue;
        }
        for (int i = 0; i < bubble->ChainCount(); ++i) {
            const RECT r = DrawnRect(*bubble->Chain(i));
            int under = 0;
            for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, 600); ++y) {
                for (int32_t x = std::max(r.left, 0); x < std::min(r.right, 800); ++x) {
                    under += covered(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) ? 1 : 0;
                }
            }
            EXPECT_EQ(under, 0) << "pixels of the bubble of place " << p << " at (" << r.left
                                << ", " << r.top << ")-(" << r.right << ", " << r.bottom
                                << ") under"
                                << ControlsAt(static_cast<uint32_t>(r.left + 10),
                                              static_cast<uint32_t>(r.top + 10));
        }
    }
    g_pZorUIMgr->ShowStateScreen(true);
}

// The names of the room's server and channel as the sample's world lists them, as the
// server selection hands them to the room model (a shot's own names stay).
void NameServerAndChannel(CRoomMgr& room) {
    world::World w;
    ASSERT_TRUE(LoadSampleWorld(w));
    if (room.serverName.empty() && room.currentServer < w.entry.serverNames.size()) {
        room.serverName = w.entry.serverNames[room.currentServer];
    }
    for (const world::Channel& c : w.channels) {
        if (room.channelName.empty() && c.server == room.currentServer &&
            c.index == room.currentChannel) {
            room.channelName = c.name;
        }
    }
}

} // namespace

// Each speaker's bubbles stand over its head, clear of it, on the screen, and cover no
// player's head.
void ExpectBubblesOverHeads(CStateRoom& state, const std::vector<int>& speakers) {
    for (int p : speakers) {
        SCOPED_TRACE(testing::Message() << "speaker in place " << p);
        CRoomChar* speaker = state.roomChars[p];
        ASSERT_NE(speaker, nullptr);
        Ctl2D::CCtlChatBubble* bubble = speaker->GetChatControl();
        ASSERT_NE(bubble, nullptr);
        ASSERT_GE(bubble->ChainCount(), 1);
        const Head head = HeadOnScreen(*speaker);
        for (int i = 0; i < bubble->ChainCount(); ++i) {
            const RECT r = DrawnRect(*bubble->Chain(i));
            SCOPED_TRACE(testing::Message()
                         << "bubble (" << r.left << ", " << r.top << ")-(" << r.right << ", "
                         << r.bottom << "), head (" << head.top.x << ", " << head.top.y << ")");
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.right, 800);
            EXPECT_LE(static_cast<float>(r.bottom), head.top.y) << "above the head";
            EXPECT_LE(static_cast<float>(r.left), head.middle.x) << "over its speaker";
            EXPECT_GE(static_cast<float>(r.right), head.middle.x) << "over its speaker";
            if (i == 0) {
                // The first bubble points at its speaker, the later ones float over it.
                const float pointer = PointerX(bubble->Chain(i)->m_picture);
                ASSERT_GE(pointer, 0.0f);
                EXPECT_NEAR(static_cast<float>(r.left) + pointer, head.top.x, 3.0f)
                    << "its pointer over its speaker's head";
            }
            for (int q = 0; q < 6; ++q) {
                if (state.roomChars[q] != nullptr) {
                    const Head other = HeadOnScreen(*state.roomChars[q]);
                    EXPECT_FALSE(Inside(r, other.middle) || Inside(r, other.top))
                        << "over the head of place " << q;
                }
            }
        }
    }
}

// A line said in the room, as the server hands it on.
void Say(CStateRoom& state, const char* sender, const std::string& text) {
    CMsg said;
    said.ID(3012) << sender << text;
    state.OnNetMessage(said);
}

void ExpectRoomGolden(const RoomShot& shot) {
    test::ScopedTempDir dir;
    test::SampleClient client(true, shot.serverClock);
    ASSERT_TRUE(client.OpenGl()) << "expected the OpenGL device";
    auto config = std::make_unique<CClientConfig>();
    auto room = std::make_unique<CRoomMgr>();
    auto users = std::make_unique<CUserMgr>();
    auto chat = std::make_unique<CChatMgr>();
    auto mail = std::make_unique<CMailBox>();
    auto bag = std::make_unique<CItemBag>();
    {
        CPlayerInfo own;
        std::snprintf(own.name, sizeof own.name, "%s", "Mira");
        users->AddUser(&own, true, true);
    }
    room->roomNumber = 7;
    room->ownPlace = shot.ownPlace;
    room->masterPlace = 0;
    if (shot.setUp) {
        shot.setUp(*room);
    }
    const char* names[6] = {"Mira", "Kai", "Ivy", "Nox", "Sol", "Ren"};
    for (int i = 0; i < shot.players; ++i) {
        const int p = shot.placeOf[i];
        CPlayerInfo rec;
        std::snprintf(rec.name, sizeof rec.name, "%s", names[i]);
        CPlayerInfo* r = i == 0 ? users->GetLocalPlayer() : users->AddUser(&rec, false, false);
        r->sex = static_cast<uint8_t>(p % 2);
        r->team = static_cast<uint8_t>(p < 4 ? 1 + p / 2 : 0);
        r->ready = p == 2 || p == 3 ? 1 : 0;
        r->level = 10 + p;
        r->roomNumber = 7;
        r->pose = 255;
        DressApart(*r, i);
        std::memcpy(&r->roomValues[0], &shot.spots[i][0], 4);
        std::memcpy(&r->roomValues[2], &shot.spots[i][1], 4);
        r->roomFlagB = 1;
        room->places[p] = r;
        room->placeStates[p] = CRoomMgr::kPlaceTaken;
    }
    if (shot.seated) {
        shot.seated(*room);
    }
    NameServerAndChannel(*room);
    // The song catalogue as the game loads it from its folder.
    auto songs = std::make_unique<CSongMgr>();
    {
        const std::filesystem::path here = std::filesystem::current_path();
        std::filesystem::current_path(std::string(ZOR_BINARY_DIR) + "/sample");
        songs->Init();
        std::filesystem::current_path(here);
    }
    std::srand(1);
    client.motions->Load();
    ASSERT_TRUE(LoadSampleDressTables()); // the pets' tables too, as the game manager loads
    {
        std::unique_ptr<CStateRoom> state = shot.make();
        state->PreLoad();
        state->Initialize();
        client.ui->StopFade();
        if (shot.entered) {
            shot.entered(*state);
        }
        constexpr uint32_t kFrameMs = 16;
        for (uint32_t ms = 0; ms < shot.runMs; ms += kFrameMs) {
            if (shot.running) {
                shot.running(*state, ms);
            }
            client.stopped.ms += kFrameMs;
            client.clock->time += kFrameMs;
            client.clock->elapsed = kFrameMs;
            client.cameras->Update();
            state->MainStep();
            client.ui->Update();
            client.queue->UpdateTransforms();
        }
        client.clock->elapsed = 0;
        for (int frame = 0; frame < 2; ++frame) { // the second frame sees placed tags
            client.cameras->Update();
            state->MainStep();
            client.ui->Update();
            client.queue->UpdateTransforms();
        }

        ExpectHeadsInPortraits(*state, client.render->GetDevice());
        const test::Picture screen = client.Shot();
        ExpectNamesAndMarksOverPortraits(*room, shot.colouredMarks, screen);
        if (*shot.golden != '\0') {
            test::ExpectGolden(shot.golden, screen);
        }
        ExpectDancersAndBubblesUncovered(*state, client, screen);
        if (shot.drawn) {
            shot.drawn(*state);
        }
        state->Leave();
    }
    ClearDressTables();
    songs.reset();
    bag.reset();
    mail.reset();
    chat.reset();
    users.reset();
    room.reset();
    config.reset();
}

} // namespace test
