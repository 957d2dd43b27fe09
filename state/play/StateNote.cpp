/*
 * Turns two button clicks and a per-frame step into a small chart player. Initialize binds the
 * buttons and creates the controller. A load click only opens the chooser, which MainStep shows
 * each frame until it closes and TakeChoice acts on the result. LoadChart then hands the path to
 * the controller's note engine, the same one a play click starts. The state owns chooser and
 * controller, and a non-null m_fileDlg marks a choice as pending.
 */
#include "state/play/StateNote.h"

#include "2DControl/FileOpenDlg.h"
#include "ZorUIMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/fs/Folder.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "system/File.h"
#include "system/ZorException.h"

namespace {

// At most kFolderMax - 1 bytes, not splitting a double-byte character.
std::string BoundedFolder(const std::string& gbk) {
    return gbk.substr(0, plat::GbkPrefixLength(gbk, CStateNote::kFolderMax - 1));
}

// The folder part of a GBK path ("a\b\c.gn" gives "a\b\"), '\' or '/' alike.
std::string GbkFolderOf(const std::string& gbk) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        // A GBK trail byte can be 0x5C, the same value as '\', so a lead byte takes its partner
        // with it; otherwise the path could be cut inside a character.
        if (plat::IsGbkLeadByte(static_cast<unsigned char>(gbk[i])) && i + 1 < gbk.size()) {
            ++i;
        } else if (gbk[i] == '\\' || gbk[i] == '/') {
            end = i + 1;
        }
    }
    return gbk.substr(0, end);
}

} // namespace

CStateNote::~CStateNote() {
    delete m_fileDlg;
    if (m_controller) {
        m_controller->Destroy();
        delete m_controller;
    }
}

void CStateNote::Initialize() {
    SetCurrentArc("Datas\\UI.bin");
    Ctl2D::CCtlBase* load = nullptr;
    Ctl2D::CCtlBase* play = nullptr;
    if (g_pZorUIMgr) {
        g_pZorUIMgr->OpenStateScreen(kLayout);
        load = g_pZorUIMgr->FindControl("LoadButton");
        play = g_pZorUIMgr->FindControl("PlayButton");
    }
    // Also reached without a UI manager, as both pointers are then still null. The lines below use
    // them unchecked, so RaiseError must not return here.
    if (load == nullptr || play == nullptr) {
        RaiseError("state\\StateNote", 37, "CStateNote::Initialize", "%s", "");
    }
    load->List(2).Append(MakeMemberDelegate(this, &CStateNote::OnLoadClick));
    play->List(2).Append(MakeMemberDelegate(this, &CStateNote::OnPlayClick));
    m_controller = new CNoteController;
    m_controller->Create();
}

void CStateNote::MainStep() {
    if (m_controller) {
        m_controller->Update(true);
    }
    if (m_fileDlg) {
        m_fileDlg->Show();
        if (m_fileDlg->IsClosed()) {
            TakeChoice();
        }
    }
}

void CStateNote::Render() {
    if (m_controller) {
        m_controller->Render(true);
    }
}

void CStateNote::OnLoadClick(uintptr_t, uintptr_t, uintptr_t) {
    if (m_fileDlg) {
        return; // one chooser at a time
    }
    const std::string cwd = plat::CurrentFolder();
    m_noteFolder = BoundedFolder(plat::Utf8ToGbk(cwd));
    m_fileDlg = new CFileOpenDlg(cwd + "/music");
}

void CStateNote::TakeChoice() {
    const bool chosen = m_fileDlg->GetResult() == CFileOpenDlg::kOk;
    // Both answers are read before the dialog is deleted, and m_fileDlg is cleared even on a
    // cancel so that the next load click can open a new one.
    const std::string path = m_fileDlg->GetChosenGbkPath();
    delete m_fileDlg;
    m_fileDlg = nullptr;
    if (!chosen) {
        return;
    }
    if (g_pSoundMgr) {
        g_pSoundMgr->StopBgm();
    }
    m_chartFolder = BoundedFolder(GbkFolderOf(path));
    LoadChart(path);
}

bool CStateNote::LoadChart(const std::string& gbkPath) {
    CNewNote* note = m_controller ? m_controller->GetNote() : nullptr;
    if (note == nullptr) {
        return false;
    }
    bool loaded = false;
    std::string raised;
    try {
        loaded = note->LoadNote(gbkPath.c_str());
    } catch (const CZorException& e) {
        raised = e.what();
    }
    if (loaded) {
        return true;
    }
    // A false return and a raised CZorException both end here; raised stays empty for the first
    // and then adds no second line to the message.
    note->Unload();
    if (g_pZorUIMgr) {
        std::string text = plat::Gbk("谱面无法读取: ") + gbkPath;
        if (!raised.empty()) {
            text += "\n" + raised;
        }
        g_pZorUIMgr->MessageBox(1, false);
        g_pZorUIMgr->SetMessageText(text.c_str());
    }
    return false;
}

void CStateNote::OnPlayClick(uintptr_t, uintptr_t, uintptr_t) {
    if (g_pSoundMgr) {
        g_pSoundMgr->StopBgm();
    }
    if (m_controller && m_controller->GetNote()) {
        m_controller->GetNote()->Start(0);
    }
}
