// bench-ui: the cost of the interface path (control tree, draw list, label, warm font)
// against the same picture and glyph quads sent straight to the device. The screen: a
// generated layout built into the state screen, 300 windows of a 64x24 picture, each with
// a label of 8 to 12 Chinese characters and digits (200 distinct in all), drawn by the UI
// manager's RenderScreens. The straight path replays the quads the interface path draws,
// taken from a recording of the same screen on the null device: same textures, states,
// world matrices and vertices, one draw each, into the same target with the same final
// copy. glFinish every frame, warm-up dropped, rounds alternate, medians compared.
// Then the labels cycle through 5,000 distinct characters for 200 frames and the bytes
// the font layer holds are compared before and after. The lists scene: a report list of
// 200 rows x 4 columns scrolled half-way and a text list of 200 chat lines (Chinese,
// ASCII, expressions), drawn by the UI manager, against the same cell and line texts (and
// the selected row's fill) drawn straight through the font manager and the device; with
// the cost of one AddLine. Run under a display (xvfb-run).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIDrawList.h"
#include "ZorUIMgr.h"
#include "platform/font/Font.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/gfx/GlApi.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/HwBufferMgrD3D.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "system/WindowWnd.h"

namespace {

using Ctl2D::CCtlLabel;
using Ctl2D::CCtlStatic;

constexpr int kColumns = 12;
constexpr int kRows = 25;
constexpr int kWindows = kColumns * kRows; // 300
constexpr int kWarmUp = 30;
constexpr int kRounds = 6;
constexpr int kFramesPerRound = 60; // 360 measured frames per path
constexpr int kCycleFrames = 200;
// Both limits must stay within what Hanzi can encode. The highest index, 4999, gives lead byte
// 0xB0 + 53 = 0xE5 and trail byte 0xA1 + 17 = 0xB2.
constexpr int kCycleCharacters = 5000;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes its own copy, so sorting leaves the caller's samples in measured order. It needs at least
// one sample. With an even count it returns the upper of the two middle values: for 360 samples,
// index 180 of the sorted list.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The n-th double-byte character of the GBK hanzi rows.
std::string Hanzi(int n) {
    // Each lead byte covers 94 trail bytes, 0xA1 to 0xFE, so n = 100 gives 0xB1 0xA7. Both bytes
    // lie above ASCII and cannot be mistaken for quotes or angle brackets when the text goes into
    // the XML layouts.
    return {static_cast<char>(0xB0 + n / 94), static_cast<char>(0xA1 + n % 94)};
}

// 8 to 12 characters from 190 hanzi and the ten digits.
std::vector<std::string> SteadyTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < kWindows; ++i) {
        std::string text;
        const int length = 8 + i % 5;
        for (int k = 0; k < length; ++k) {
            // Every fourth character is a digit. Text 1 has length 9 and begins Hanzi(7),
            // Hanzi(20), Hanzi(33), '4'. The modulus 190 keeps the set of glyphs small and fixed,
            // so the warm-up frames already show everything the measured frames need.
            text += k % 4 == 3 ? std::string(1, static_cast<char>('0' + (i + k) % 10))
                               : Hanzi((i * 7 + k * 13) % 190);
        }
        texts.push_back(text);
    }
    return texts;
}

// The screen is a generated layout built into the state screen (screen 3) and drawn by
// the UI manager's RenderScreens.
std::string ScreenLayout(const std::vector<std::string>& texts) {
    std::string xml = "<Screen name=\"bench\">";
    for (int i = 0; i < kWindows; ++i) {
        // Fills the grid row by row without overlap: window 13 is column 1, row 1, at x = 80, y =
        // 24. The last window ends at x = 784, y = 600.
        const int x = (i % kColumns) * 64 + 16, y = (i / kColumns) * 24;
        xml += "<Window name=\"box" + std::to_string(i) + "\" x=\"" + std::to_string(x) +
               "\" y=\"" + std::to_string(y) + "\" w=\"64\" h=\"24\"><Label name=\"label" +
               std::to_string(i) + "\" x=\"0\" y=\"0\" w=\"64\" h=\"24\" color=\"ffffffff\" "
               "labeltext=\"" + texts[static_cast<size_t>(i)] + "\"/></Window>";
    }
    return xml + "</Screen>";
}

// Owns the picture texture, the layout file and the open state screen for as long as it lives. The
// texture and UI managers must be running before it is built and until it is destroyed, which is
// why its users keep it in an inner block ahead of the Shutdown calls. The control pointers come
// from the UI manager and are not deleted here.
struct Screen {
    CCtlStatic* root = nullptr;
    std::vector<CCtlStatic*> boxes;
    std::vector<CCtlLabel*> labels;
    uint32_t picture = 0;
    std::string path;

    explicit Screen(const std::vector<std::string>& texts) {
        picture = g_pTextureMgr->CreateTexture(nullptr, "bench-ui-box", 64, 24, TEXKIND_PLAIN,
                                               D3DFMT_A8R8G8B8);
        IDirect3DTexture9* t = g_pTextureMgr->GetTexture(picture);
        D3DLOCKED_RECT locked;
        t->LockRect(0, &locked, nullptr, 0);
        for (uint32_t y = 0; y < 24; ++y) {
            // Rows are stepped by the locked pitch, not by 64 * 4 bytes, because a driver may pad
            // each row.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                    static_cast<size_t>(y) * locked.Pitch);
            for (uint32_t x = 0; x < 64; ++x) {
                const bool edge = x == 0 || y == 0 || x == 63 || y == 23;
                // An opaque dark frame around a partly transparent gradient. Inside the frame red
                // reaches 62 * 3 = 186 and green 22 * 8 = 176, so neither spills into the next
                // channel. Pixel (10, 5) is 0xC01E2860.
                row[x] = edge ? 0xFF202020u : 0xC0000000u | (x * 3) << 16 | (y * 8) << 8 | 0x60;
            }
        }
        t->UnlockRect(0);
        path = (std::filesystem::temp_directory_path() /
                ("bench-ui-" + std::to_string(getpid()) + ".xml"))
                   .string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before OpenStateScreen is given its path. A named stream would still be open at
        // that point.
        std::ofstream(path, std::ios::binary) << ScreenLayout(texts);
        g_pZorUIMgr->OpenStateScreen(path.c_str());
        root = g_pZorUIMgr->GetScreen(CZorUIMgr::SCREEN_STATE);
        for (int i = 0; i < kWindows; ++i) {
            // The casts are unchecked, so the names and element kinds must match what ScreenLayout
            // writes: box0 to box299 as Window, label0 to label299 as Label.
            auto* box = static_cast<CCtlStatic*>(g_pZorUIMgr->FindControl("box" + std::to_string(i)));
            auto* label =
                static_cast<CCtlLabel*>(g_pZorUIMgr->FindControl("label" + std::to_string(i)));
            box->m_picture = picture;
            boxes.push_back(box);
            labels.push_back(label);
        }
    }
    ~Screen() {
        // The screen and the registry are cleared while the picture number set on the boxes is
        // still valid; the texture is released last.
        g_pZorUIMgr->ClearStateScreen();
        g_pZorUIMgr->ClearRegistry();
        std::remove(path.c_str());
        g_pTextureMgr->ReleaseTexture(picture);
    }
    // The draw order of the tree: newest window first, each followed by its label.
    std::vector<const D3DXMATRIX*> DrawOrder() const {
        // Entry 2k is the matrix of box 299 - k and entry 2k + 1 that of its label, the same
        // numbering as the recorded draws. The entries are pointers, not copies, so the list must
        // not be used once the controls are gone.
        std::vector<const D3DXMATRIX*> order;
        for (int i = kWindows - 1; i >= 0; --i) {
            order.push_back(boxes[static_cast<size_t>(i)]->m_matrix);
            order.push_back(labels[static_cast<size_t>(i)]->m_matrix);
        }
        return order;
    }
};

void UiFrame(Screen& screen) {
    CRenderSysD3D* render = g_pRenderSysD3D;
    // The swap comes first, so each call presents the frame drawn by the call before it.
    // DirectPath::Frame keeps the same order, which puts one final copy inside each timed frame on
    // both paths.
    render->SwapBuffers();
    render->BeginScene();
    (void)screen;
    g_pZorUIMgr->Update();
    g_pZorUIMgr->RenderScreens();
    render->EndScene();
}

// One draw call kept as raw vertex bytes, copied out so that it outlives the null device. No
// texture pointer is kept, since one from the null device would mean nothing to the real one; the
// glyphs flag says which texture to bind at replay.
struct Recorded {
    bool glyphs = false;
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLESTRIP;
    uint32_t primitives = 0;
    uint32_t vertexCount = 0;
    std::vector<uint8_t> vertices;
};

// The interface path's draws of one frame, from the recording null device.
bool RecordDraws(const std::vector<std::string>& texts, std::vector<Recorded>& out) {
    // Must be set before the render system is initialized and cleared again before Run creates its
    // own, or Run would get the null device too. The function has a single exit so that the reset
    // is always reached.
    gfx::UseNullDevice(true);
    bool ok = false;
    {
        CRenderSysD3D render;
        render.Initialize();
        CFontMgr fonts;
        fonts.SetFactory(new CFontD3DWinFactory);
        fonts.Init();
        CZorUIMgr ui;
        ui.Initialize();
        {
            Screen screen(texts);
            UiFrame(screen);
            // The second call's opening swap presents the first frame, so that its draws can be
            // read from the presented record.
            UiFrame(screen);
            const gfx::DeviceRecord* record = gfx::RecordOf(render.GetDevice());
            IDirect3DTexture9* picture = g_pTextureMgr->GetTexture(screen.picture);
            // 300 pictures plus 300 label texts make 600 draws. Replay pairs draw k with matrix k
            // of DrawOrder, so any other count would put quads on the wrong controls.
            if (record != nullptr && record->presented.draws.size() == 2u * kWindows) {
                ok = true;
                for (const gfx::RecordedDraw& d : record->presented.draws) {
                    Recorded r;
                    r.glyphs = d.textures[0] != picture;
                    r.type = d.type;
                    r.primitives = d.primitives;
                    // A vertex is 24 bytes: 12 for the position, 4 for the colour and 8 for one
                    // pair of texture coordinates. The check below confirms that layout for each
                    // draw; one mismatch makes the whole recording fail.
                    r.vertexCount = static_cast<uint32_t>(d.vertices.size() / 24);
                    r.vertices = d.vertices;
                    ok = ok && d.stride == 24 &&
                         d.fvf == (D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
                    out.push_back(std::move(r));
                }
            }
        }
        ui.Shutdown();
        fonts.Shutdown();
        render.Shutdown();
    }
    gfx::UseNullDevice(false);
    return ok;
}

// The same quads straight to the device.
class DirectPath {
public:
    // Keeps references to the screen and the draws, so both must outlive this object. One glyph
    // texture serves all labels, and the recorded texture coordinates are used unchanged, so the
    // real font texture must hold the glyphs where the null-device run had them.
    DirectPath(const Screen& screen, const std::vector<Recorded>& draws,
               IDirect3DTexture9* glyphTexture)
        : m_screen(screen), m_draws(draws), m_glyphs(glyphTexture), m_order(screen.DrawOrder()) {}

    double Frame() {
        const auto start = Clock::now();
        CRenderSysD3D* render = g_pRenderSysD3D;
        IDirect3DDevice9* device = render->GetDevice();
        render->SwapBuffers();
        render->BeginScene();
        // RenderScreens is not called on this path, so the projection has to be set by hand.
        g_pZorUIMgr->SetProjection(0);
        CHwVtxBufferD3D* ring = g_pHwBufferMgr->GetDynamicVertexBuffer(VertexFormatXyzColorTex);
        for (size_t k = 0; k < m_draws.size(); ++k) {
            const Recorded& d = m_draws[k];
            uint32_t first = 0;
            // LockAppend reports in first where the vertices landed in the shared ring;
            // DrawPrimitive must start from that index, not from 0.
            void* v = ring->LockAppend(&first, d.vertexCount);
            std::memcpy(v, d.vertices.data(), d.vertices.size());
            ring->Unlock();
            render->SetWorldMatrix(m_order[k]);
            render->SetVertexBuffer(0, ring);
            // The glyph texture is known here only as a device pointer and is bound on the device
            // itself, while the picture has a texture manager number and goes through the render
            // system.
            if (d.glyphs) {
                device->SetTexture(0, m_glyphs);
                render->SetSamplerState(0, SAMP_MAGFILTER, TEXF_POINT);
            } else {
                render->SetTexture(0, m_screen.picture);
            }
            device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
            device->DrawPrimitive(d.type, first, d.primitives);
        }
        render->EndScene();
        // Waits until the GL has finished the work, so the time includes the drawing and not just
        // the handing over of commands.
        glFinish();
        return Since(start);
    }

private:
    const Screen& m_screen;
    const std::vector<Recorded>& m_draws;
    IDirect3DTexture9* m_glyphs;
    std::vector<const D3DXMATRIX*> m_order;
};

double TimedUiFrame(Screen& screen) {
    const auto start = Clock::now();
    UiFrame(screen);
    glFinish();
    return Since(start);
}

constexpr int kListRows = 200;

// The control names are looked up in ListsScene, and the table's row height of 20 and its four
// columns are repeated as constants in directFrame, so these must change together.
std::string ListsLayout() {
    return "<Screen name=\"BenchLists\">"
           "<ReportList name=\"BenchTable\" x=\"10\" y=\"10\" w=\"500\" h=\"404\" height=\"20\">"
           "<ScrollBar/><Columns count=\"4\"><Column width=\"60\"/><Column width=\"180\"/>"
           "<Column width=\"120\"/><Column width=\"120\"/></Columns></ReportList>"
           "<TextList name=\"BenchChat\" x=\"520\" y=\"10\" w=\"270\" h=\"580\" height=\"16\">"
           "<ScrollBar/><Columns count=\"1\"><Column width=\"250\"/></Columns></TextList>"
           "</Screen>";
}

std::string ChatLine(int i) {
    std::string line(1, '[');
    line += Hanzi(i % 50);
    line += Hanzi(i % 37 + 60);
    line += "] ";
    for (int k = 0; k < 6 + i % 9; ++k) {
        line += k % 3 == 2 ? std::string("ok ") : Hanzi((i * 7 + k) % 3000);
    }
    if (i % 4 == 0) {
        line += " /" + Hanzi(1) + Hanzi(2); // a command the chat table may know
    }
    return line;
}

// Both values stay 0 when the lists layout does not build. Run still prints its RESULT line and
// returns 0 in that case.
struct ListsResult {
    double ratio = 0;
    double addLineUs = 0;
};

ListsResult ListsScene() {
    ListsResult result;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("bench-ui-lists-" + std::to_string(getpid()) + ".xml"))
                                 .string();
    std::ofstream(path, std::ios::binary) << ListsLayout();
    g_pZorUIMgr->OpenStateScreen(path.c_str());
    std::remove(path.c_str());
    auto* table = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("BenchTable"));
    auto* chat = dynamic_cast<Ctl2D::CCtlTextList*>(g_pZorUIMgr->FindControl("BenchChat"));
    // The dynamic casts give null both for a missing control and for one of another type, so this
    // one test covers either failure.
    if (table == nullptr || chat == nullptr) {
        std::fprintf(stderr, "bench-ui: the lists layout did not build\n");
        g_pZorUIMgr->ClearStateScreen();
        return result;
    }
    for (int i = 0; i < kListRows; ++i) {
        const int row = table->AddItemStyled(std::to_string(i).c_str());
        table->SetItemText(row, 1, (Hanzi(i) + Hanzi(i + 7) + "_" + std::to_string(i)).c_str(), 0,
                           0xFFFFFFFFu);
        table->SetItemText(row, 2, std::to_string(i * 37).c_str(), 0, 0xFFFFFFFFu);
        table->SetItemText(row, 3, (Hanzi(i + 3) + Hanzi(i + 5)).c_str(), 0, 0xFFFFFFFFu);
    }
    table->SelectItem(kListRows / 2);
    double addTotal = 0;
    for (int i = 0; i < kListRows; ++i) {
        const std::string line = ChatLine(i);
        // The line is built before the clock starts, so only AddLine is counted. The sum is in
        // milliseconds: 4 ms over 200 lines would be reported as 20 microseconds each.
        const auto start = Clock::now();
        chat->AddLine(line.c_str(), chat->m_font);
        addTotal += Since(start);
    }
    result.addLineUs = addTotal * 1000.0 / kListRows;
    auto uiFrame = [] {
        const auto start = Clock::now();
        CRenderSysD3D* render = g_pRenderSysD3D;
        render->SwapBuffers();
        render->BeginScene();
        g_pZorUIMgr->Update();
        g_pZorUIMgr->RenderScreens();
        render->EndScene();
        glFinish();
        return Since(start);
    };
    // The straight path: what the lists show, from their own rows, to the font manager.
    auto directFrame = [&] {
        const auto start = Clock::now();
        CRenderSysD3D* render = g_pRenderSysD3D;
        render->SwapBuffers();
        render->BeginScene();
        g_pZorUIMgr->SetProjection(0);
        // The top row is read from the table in each frame, so this path shows the same rows as
        // the interface wherever SelectItem left the view.
        const int32_t top = table->GetTopRow();
        const int32_t left = static_cast<int32_t>(table->m_x) + table->m_itemRect.left;
        const int32_t base = static_cast<int32_t>(table->m_y) + table->m_itemRect.top;
        for (uint32_t i = 0; i < table->m_visibleRows; ++i) {
            const int32_t y = base + static_cast<int32_t>(i) * 20;
            int32_t x = left;
            for (int32_t c = 0; c < 4; ++c) {
                const int32_t w = static_cast<int32_t>(table->m_columns[static_cast<size_t>(c)].width);
                if (const Ctl2D::ListCell* cell = table->Cell(top + static_cast<int32_t>(i), c)) {
                    RECT r{x, y, x + w, y + 20};
                    g_pFontMgr->DrawText(cell->font, cell->text.c_str(), -1, &r, 1u | 4u | 32u,
                                         cell->colour);
                }
                // Advances even when the row has no cell here, so later columns keep their place:
                // offsets 0, 60, 240 and 360 from the left edge.
                x += w;
            }
        }
        const int32_t chatX = static_cast<int32_t>(chat->m_x) + chat->m_itemRect.left;
        const int32_t chatY = static_cast<int32_t>(chat->m_y) + chat->m_itemRect.top;
        int32_t y = -chat->GetTopOffset();
        for (int32_t i = 0; i < chat->GetItemCount(); ++i) {
            const Ctl2D::CCtlTextList::Row* row = chat->GetRow(i);
            // Keeps rows that are at least partly in view. With a top offset of 100 and rows 16
            // high, row 5 spans -20 to -4 and is skipped, while row 6 spans -4 to 12 and is drawn.
            // Heights are read per row, so y is a running sum that must also grow for skipped
            // rows.
            if (y + row->height > 0 && y < chat->m_visibleHeight) {
                RECT r{chatX, chatY + y, chatX + chat->m_itemRect.right, chatY + y + row->height};
                g_pFontMgr->DrawText(row->font, row->text.c_str(), -1, &r, 4u | 32u, row->colour);
            }
            y += row->height;
        }
        render->EndScene();
        glFinish();
        return Since(start);
    };
    for (int i = 0; i < kWarmUp; ++i) {
        uiFrame();
        directFrame();
    }
    std::vector<double> ui, direct;
    // The paths alternate in blocks of 60 frames, so a slow change in machine speed affects both
    // medians alike.
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kFramesPerRound; ++i) {
            ui.push_back(uiFrame());
        }
        for (int i = 0; i < kFramesPerRound; ++i) {
            direct.push_back(directFrame());
        }
    }
    result.ratio = Median(ui) / Median(direct);
    std::printf("lists: report list %d x 4 at row %d, text list of %d chat lines\n", kListRows,
                table->GetTopRow(), kListRows);
    std::printf("lists through the interface: median %.3f ms; straight: median %.3f ms\n",
                Median(ui), Median(direct));
    g_pZorUIMgr->ClearStateScreen();
    g_pZorUIMgr->ClearRegistry();
    return result;
}

int Run() {
    const std::vector<std::string> texts = SteadyTexts();
    std::vector<Recorded> draws;
    // Recording comes first and takes down its own managers before the real window, device and
    // managers are created.
    if (!RecordDraws(texts, draws)) {
        std::fprintf(stderr, "bench-ui: the recorded frame is not 300 quads and 300 texts\n");
        return 1;
    }
    plat::UseSdlWindowBackend();
    CWindowWnd window;
    window.Initialize();
    CRenderSysD3D render;
    render.Initialize();
    if (gfx::RecordOf(render.GetDevice()) != nullptr) {
        std::fprintf(stderr, "bench-ui: no OpenGL device (is there a display?)\n");
        return 1;
    }
    auto fonts = std::make_unique<CFontMgr>();
    fonts->SetFactory(new CFontD3DWinFactory);
    fonts->Init();
    CZorUIMgr ui;
    ui.Initialize();
    std::vector<double> uiTimes, direct;
    uint64_t rasters = 0;
    size_t before = 0, after = 0;
    {
        Screen screen(texts);
        for (int i = 0; i < kWarmUp; ++i) {
            TimedUiFrame(screen);
        }
        IDirect3DTexture9* glyphs = nullptr;
        // GetTexture adds a reference, which is given back after the measured rounds. This must
        // follow the interface warm-up directly, before another draw binds a different texture.
        render.GetDevice()->GetTexture(0, &glyphs); // the last draw was a label's
        DirectPath plain(screen, draws, glyphs);
        for (int i = 0; i < kWarmUp; ++i) {
            plain.Frame();
        }
        // Counted only after both warm-ups, so glyphs rasterized on first use are left out. The
        // straight path sends stored quads and asks the font for nothing, so the sum is later
        // divided by the interface frames alone.
        const uint64_t rastersBefore = plat::font::FontSystem().RasterCount();
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < kFramesPerRound; ++i) {
                uiTimes.push_back(TimedUiFrame(screen));
            }
            for (int i = 0; i < kFramesPerRound; ++i) {
                direct.push_back(plain.Frame());
            }
        }
        rasters = plat::font::FontSystem().RasterCount() - rastersBefore;
        if (glyphs != nullptr) {
            glyphs->Release();
        }

        before = fonts->HeldBytes();
        // Runs on across labels and frames. Each frame uses 300 * 10 = 3,000 characters: frame 0
        // takes 0 to 2999, frame 1 takes 3000 to 4999 and then 0 to 999. Over 200 frames the whole
        // set passes 120 times, so glyphs keep coming back after many others were drawn.
        int next = 0;
        for (int frame = 0; frame < kCycleFrames; ++frame) {
            for (CCtlLabel* label : screen.labels) {
                std::string text;
                for (int k = 0; k < 10; ++k) {
                    text += Hanzi(next);
                    next = (next + 1) % kCycleCharacters;
                }
                label->SetText(text.c_str());
            }
            UiFrame(screen);
        }
        after = fonts->HeldBytes();
    }
    const ListsResult lists = ListsScene();
    // Taken down in reverse order of creation. The font manager is held by pointer so that it can
    // be destroyed here, while the device still exists.
    ui.Shutdown();
    fonts->Shutdown();
    fonts.reset();
    render.Shutdown();

    const double a = Median(uiTimes), b = Median(direct);
    const double perFrame = static_cast<double>(rasters) / static_cast<double>(uiTimes.size());
    std::printf("screen: %d windows with a 64x24 picture and a label, glFinish each frame\n",
                kWindows);
    std::printf("control tree + draw list + font: median %.3f ms over %zu frames\n", a,
                uiTimes.size());
    std::printf("straight to the device:          median %.3f ms over %zu frames\n", b,
                direct.size());
    std::printf("RESULT ui_ratio=%.3f ui_ms=%.3f direct_ms=%.3f raster_per_frame=%.3f "
                "glyph_bytes_before=%zu glyph_bytes_after=%zu lists_ratio=%.3f addline_us=%.3f\n",
                a / b, a, b, perFrame, before, after, lists.ratio, lists.addLineUs);
    return 0;
}

} // namespace

int main() {
    return Run();
}
