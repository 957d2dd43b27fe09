#include "ZorUIMgr.h"

#include "2DControl/NoticeBoxDlg.h"

CZorUIMgr* g_pZorUIMgr = nullptr;

CZorUIMgr::CZorUIMgr() {
    g_pZorUIMgr = this;
}

CZorUIMgr::~CZorUIMgr() {
    CloseMessageBox();
    if (g_pZorUIMgr == this) {
        g_pZorUIMgr = nullptr;
    }
}

void CZorUIMgr::Shutdown() {
    CloseMessageBox();
}

void CZorUIMgr::Update() {
    if (m_messageBox && m_messageBox->IsClosed()) {
        CloseMessageBox();
    }
}

CNoticeBoxDlg* CZorUIMgr::MessageBox(int type, bool param) {
    CloseMessageBox();
    m_messageBox = new CNoticeBoxDlg(type, param);
    ++m_messageBoxesOpened;
    return m_messageBox;
}

void CZorUIMgr::SetMessageText(const char* text) {
    if (m_messageBox) {
        m_messageBox->SetText(text);
    }
}

void CZorUIMgr::CloseMessageBox() {
    delete m_messageBox;
    m_messageBox = nullptr;
}
