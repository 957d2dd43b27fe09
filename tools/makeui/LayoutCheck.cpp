#include "tools/makeui/LayoutCheck.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "2DControl/CtlStatic.h"
#include "2DControl/XMLInterfacePharse.h"
#include "ZorUIMgr.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/text/Gbk.h"
#include "platform/xml/Xml.h"
#include "system/File.h"
#include "system/RenderSysD3D.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"
#include "tools/makeui/UIPack.h"

namespace makeui {

namespace {

namespace fs = std::filesystem;

// The client's interface without a window: the null device, the pictures, the UI manager
// and its reader. No fonts: a face or a height changes no fault.
class HeadlessUi {
public:
    // Raises when the archive or one of the common folders cannot be read.
    explicit HeadlessUi(const std::string& archive) {
        gfx::UseNullDevice(true);
        try {
            CArcFile::StartArc(archive.c_str());
        } catch (...) {
            gfx::UseNullDevice(false);
            throw;
        }
        m_render.Initialize();
        m_ui.Initialize();
        try {
            m_pictures.PreloadCommon();
        } catch (...) {
            Close();
            throw;
        }
        for (const char* folder : CUIPicMgr::kCommonFolders) {
            m_loaded.insert(UIPicKey(folder));
        }
    }
    ~HeadlessUi() { Close(); }
    HeadlessUi(const HeadlessUi&) = delete;
    HeadlessUi& operator=(const HeadlessUi&) = delete;

    // A state loads its own folder before it builds its layouts; one without pictures
    // leaves every picture of its layouts unknown.
    void LoadFolder(const std::string& folder) {
        if (folder.empty() || !m_loaded.insert(UIPicKey(folder.c_str())).second) {
            return;
        }
        try {
            m_pictures.LoadPics(folder.c_str());
        } catch (const CZorException&) {
        }
    }

    CZorUIMgr& Ui() { return m_ui; }

private:
    void Close() {
        m_ui.Shutdown();
        m_render.Shutdown();
        CArcFile::EndArc();
        gfx::UseNullDevice(false);
    }

    CRenderSysD3D m_render;
    CUIPicMgr m_pictures;
    CZorUIMgr m_ui;
    std::set<std::string> m_loaded;
};

class FaultList : public Ctl2D::ILayoutChecker {
public:
    FaultList(std::string file, std::vector<LayoutFault>& out)
        : m_file(std::move(file)), m_out(out) {}
    void Fault(int line, const std::string& message) override {
        m_out.push_back({m_file, line, plat::GbkToUtf8(message)});
    }

private:
    std::string m_file;
    std::vector<LayoutFault>& m_out;
};

// Builds one layout (GBK, at its path inside the UI folder) as the client would.
void Build(HeadlessUi& headless, const std::string& path, const std::string& gbk,
           FaultList& faults) {
    plat::XmlNode doc;
    plat::ParseXml(gbk, doc);
    headless.LoadFolder(ExtractDirStr(path));
    SetCurrentArc("Datas\\UI.bin");
    Ctl2D::CXMLInterfacePharse& reader = *headless.Ui().GetReader();
    reader.SetChecker(&faults);
    try {
        if (doc.name == "Tip") {
            Ctl2D::CCtlBase* tip = nullptr;
            reader.CreateTipFromText(tip, path.c_str(), gbk);
            delete tip;
        } else {
            Ctl2D::CCtlStatic root;
            SetCurrentUIFolderFromPath(path.c_str());
            reader.CreateScreenFromText(&root, gbk);
            headless.Ui().ClearRegistry();
        }
    } catch (const CZorException& e) {
        faults.Fault(doc.line, e.what());
    } catch (const std::exception& e) {
        faults.Fault(doc.line, std::string("the build stopped: ") + e.what());
    }
    reader.SetChecker(nullptr);
    headless.Ui().ClearRegistry();
    ClearCurrentArc();
}

} // namespace

bool CheckLayouts(const std::string& layoutDir, const std::string& archive,
                  LayoutCheckResult& result, std::string& error) {
    std::vector<std::string> names;
    if (!ListLayouts(layoutDir, names, error)) {
        return false;
    }
    const std::vector<fs::path> files(names.begin(), names.end());
    try {
        HeadlessUi headless(archive);
        for (const fs::path& file : files) {
            FaultList faults(file.string(), result.faults);
            std::ifstream in(file, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            std::string gbk, reason;
            ++result.layouts;
            if (!in) {
                faults.Fault(1, "cannot be read");
                continue;
            }
            if (!LayoutToGbk(text.str(), gbk, reason)) {
                faults.Fault(1, reason);
                continue;
            }
            std::string path = plat::Utf8ToGbk(fs::relative(file, layoutDir).generic_string());
            std::replace(path.begin(), path.end(), '/', '\\');
            Build(headless, path, gbk, faults);
        }
    } catch (const CZorException& e) {
        error = archive + ": " + plat::GbkToUtf8(e.what());
        return false;
    }
    return true;
}

} // namespace makeui
