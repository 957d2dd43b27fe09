// The note board on the recording null device: the engine's stage, the render system, the
// UI manager's draw list in call order, and the board's pictures drawn by noteart into the
// working folder. Quads are read back from the device's call log.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ZorUIMgr.h"
#include "note/NewNote.h"
#include "platform/font/Font.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/WindowSdl.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "system/WindowWnd.h"
#include "tests/note/NewNoteTest.h"
#include "tools/noteart/NoteArt.h"

namespace notetest {

// One drawn quad: its top-left corner as drawn, its size, colour and texture.
struct DrawnQuad {
    float x = 0, y = 0, w = 0, h = 0;
    uint32_t colours[4] = {};
    IDirect3DTexture9* texture = nullptr;
};

class BoardStage {
public:
    // writeArt: the pictures as loose files of the working folder; else they come from
    // the archive the caller opened.
    // openGl: on a real window's OpenGL device (golden images), else the null device.
    explicit BoardStage(bool writeArt = true, bool openGl = false) {
        if (writeArt) {
            std::string error;
            EXPECT_TRUE(noteart::WriteFiles("Datas", ArtFiles(), error)) << error;
        }
        config = std::make_unique<CClientConfig>();
        config->SetTransparence(255);
        if (openGl) {
            plat::UseSdlWindowBackend();
            window = std::make_unique<CWindowWnd>();
            window->Initialize();
        } else {
            fontSystem = plat::font::MakeFakeFontSystem();
            plat::font::UseFontSystem(fontSystem.get());
        }
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        device = render->GetDevice();
        EXPECT_TRUE(render->BeginScene());
        cameras = std::make_unique<CCameraMgr>();
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontD3DWinFactory);
        fonts->Init();
        ui = std::make_unique<CZorUIMgr>();
        ui->Initialize();
        ui->SetProjection(0); // draws at once, in call order
    }
    ~BoardStage() {
        stage.controller.Destroy();
        ui.reset();
        fonts.reset();
        cameras.reset();
        render->Shutdown();
        render.reset();
        window.reset();
        plat::font::UseFontSystem(nullptr);
    }
    BoardStage(const BoardStage&) = delete;
    BoardStage& operator=(const BoardStage&) = delete;

    // Drawn once per run: every test writes the same files.
    static const std::vector<noteart::ArtFile>& ArtFiles() {
        static const std::vector<noteart::ArtFile> files = [] {
            std::vector<noteart::ArtFile> all = noteart::BoardFiles();
            const std::vector<noteart::ArtFile> skins = noteart::SkinFiles();
            all.insert(all.end(), skins.begin(), skins.end());
            return all;
        }();
        return files;
    }

    // Quads drawn since the last Present.
    std::vector<DrawnQuad> Quads() const {
        std::vector<DrawnQuad> out;
        const gfx::DeviceRecord* record = gfx::RecordOf(device);
        if (!record) {
            return out;
        }
        struct Vertex {
            float x, y, z;
            uint32_t colour;
            float u, v;
        };
        for (const gfx::RecordedDraw& d : record->frame.draws) {
            if (d.stride != sizeof(Vertex) || d.vertices.size() != 4 * sizeof(Vertex)) {
                continue;
            }
            Vertex v[4];
            std::memcpy(v, d.vertices.data(), sizeof(v));
            DrawnQuad q;
            q.x = v[0].x;
            q.y = v[0].y;
            q.w = v[3].x - v[0].x;
            q.h = v[3].y - v[0].y;
            for (int i = 0; i < 4; ++i) {
                q.colours[i] = v[i].colour;
            }
            q.texture = d.textures[0];
            out.push_back(q);
        }
        return out;
    }
    // Starts a new frame of the device's log.
    void NewFrame() {
        render->EndScene();
        render->SwapBuffers();
        EXPECT_TRUE(render->BeginScene());
    }
    // A new frame's log, then the board as the playing state draws it.
    std::vector<DrawnQuad> Draw(bool effects = true) {
        NewFrame();
        stage.controller.Render(effects);
        return Quads();
    }
    static IDirect3DTexture9* Tex(uint32_t handle) {
        return handle ? g_pTextureMgr->GetTexture(handle) : nullptr;
    }
    static std::vector<DrawnQuad> With(const std::vector<DrawnQuad>& quads, uint32_t handle) {
        std::vector<DrawnQuad> out;
        for (const DrawnQuad& q : quads) {
            if (handle != 0 && q.texture == Tex(handle)) {
                out.push_back(q);
            }
        }
        return out;
    }

    Stage stage;
    std::unique_ptr<CClientConfig> config;
    std::unique_ptr<plat::font::IFontSystem> fontSystem;
    std::unique_ptr<CWindowWnd> window;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CZorUIMgr> ui;
    IDirect3DDevice9* device = nullptr;
};

} // namespace notetest
