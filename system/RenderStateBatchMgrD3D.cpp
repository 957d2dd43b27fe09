/*
 * Wraps Direct3D 9 state blocks and keeps them usable across a device reset. A block is filled
 * between BeginBlock and EndBlock, and Apply plays the recorded states back. The manager holds the
 * blocks in a list under a lock; on device loss it drops their device objects, and after the reset
 * it runs their recorders to fill them again. Initialize needs a render system that already has
 * its device, and Shutdown deletes the default block.
 */
#include "system/RenderStateBatchMgrD3D.h"

#include <algorithm>

#include "platform/gfx/D3d9.h"
#include "system/RenderSysD3D.h"
#include "system/ZorException.h"

// Set by the manager's constructor and cleared by its destructor; a dying block looks here for the
// list it has to leave.
CRenderStateBatchMgrD3D* g_pRenderStateBatchMgr = nullptr;

// --- blocks ---

CRenderStateBlockD3D::CRenderStateBlockD3D(IStateBlockRecorder* recorder, IDirect3DDevice9* device)
    : m_recorder(recorder), m_device(device) {}

CRenderStateBlockD3D::~CRenderStateBlockD3D() {
    ReleaseDeviceBlock();
    if (g_pRenderStateBatchMgr != nullptr) {
        g_pRenderStateBatchMgr->DestroyBlock(this);
    }
}

void CRenderStateBlockD3D::ReleaseDeviceBlock() {
    if (m_block != nullptr) {
        m_block->Release();
        m_block = nullptr;
    }
}

void CRenderStateBlockD3D::BeginBlock() {
    const HRESULT hr = m_device->BeginStateBlock();
    if (FAILED(hr)) {
        ZOR_RAISE("CRenderStateBlockD3D::BeginBlock", "Can't begin state block\n%s",
                  DXGetErrorDescription9A(hr));
    }
}

void CRenderStateBlockD3D::EndBlock() {
    IDirect3DStateBlock9* block = nullptr;
    const HRESULT hr = m_device->EndStateBlock(&block);
    if (FAILED(hr)) {
        ZOR_RAISE("CRenderStateBlockD3D::EndBlock", "Can't end state block\n%s",
                  DXGetErrorDescription9A(hr));
    }
    // The old block goes only once the new one exists, and m_block takes over the reference that
    // EndStateBlock handed out.
    ReleaseDeviceBlock();
    m_block = block;
}

void CRenderStateBlockD3D::Capture() {
    if (m_block == nullptr) {
        return;
    }
    const HRESULT hr = m_block->Capture();
    if (FAILED(hr)) {
        ZOR_RAISE("CRenderStateBlockD3D::Capture", "Can't Capture state block\n%s",
                  DXGetErrorDescription9A(hr));
    }
}

void CRenderStateBlockD3D::Apply() {
    if (m_block == nullptr) {
        return;
    }
    const HRESULT hr = m_block->Apply();
    if (FAILED(hr)) {
        ZOR_RAISE("CRenderStateBlockD3D::Apply", "Can't apply state block\n%s",
                  DXGetErrorDescription9A(hr));
    }
}

// --- list ---

void CRenderStateBatchMgr::AddBlock(CRenderStateBlockD3D* block) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_blocks.push_back(block);
}

void CRenderStateBatchMgr::RemoveBlock(CRenderStateBlockD3D* block) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_blocks.erase(std::remove(m_blocks.begin(), m_blocks.end(), block), m_blocks.end());
}

bool CRenderStateBatchMgr::HasBlock(const CRenderStateBlockD3D* block) {
    std::lock_guard<std::mutex> guard(m_lock);
    return std::find(m_blocks.begin(), m_blocks.end(), block) != m_blocks.end();
}

// Hands out a copy, so callers loop without holding m_lock. Deleting a block inside such a loop
// takes the lock again through RemoveBlock, which would not work with a std::mutex the same thread
// already holds.
std::vector<CRenderStateBlockD3D*> CRenderStateBatchMgr::Blocks() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_blocks;
}

// --- manager ---

void CRenderStateBatchMgrD3D::CDefaultRecorder::RecordStateBlock(CRenderStateBlockD3D*) {
    // Calls back into the render system, which does the BeginBlock and EndBlock on the default
    // block itself.
    if (g_pRenderSysD3D != nullptr) {
        g_pRenderSysD3D->SetDefaultRenderStates();
    }
}

CRenderStateBatchMgrD3D::CRenderStateBatchMgrD3D() {
    g_pRenderStateBatchMgr = this;
}

CRenderStateBatchMgrD3D::~CRenderStateBatchMgrD3D() {
    // Blocks leave the list as they are deleted.
    for (CRenderStateBlockD3D* block : Blocks()) {
        delete block;
    }
    if (g_pRenderStateBatchMgr == this) {
        g_pRenderStateBatchMgr = nullptr;
    }
}

CRenderStateBlockD3D* CRenderStateBatchMgrD3D::NewBlock(int kind, IStateBlockRecorder* recorder) {
    (void)kind;
    // Not yet in the list; CreateBlock adds it.
    return new CRenderStateBlockD3D(recorder, m_device);
}

void CRenderStateBatchMgrD3D::Initialize() {
    m_device = g_pRenderSysD3D->GetDevice();
    m_defaultBlock = CreateBlock(0, &m_defaultRecorder);
}

void CRenderStateBatchMgrD3D::Shutdown() {
    delete m_defaultBlock;
    m_defaultBlock = nullptr;
}

CRenderStateBlockD3D* CRenderStateBatchMgrD3D::CreateBlock(int kind,
                                                           IStateBlockRecorder* recorder) {
    CRenderStateBlockD3D* block = NewBlock(kind, recorder);
    AddBlock(block);
    return block;
}

void CRenderStateBatchMgrD3D::DestroyBlock(CRenderStateBlockD3D* block) {
    // Only takes the block off the list. The block's destructor calls this, so a delete here would
    // run twice.
    RemoveBlock(block);
}

void CRenderStateBatchMgrD3D::OnLostDevice() {
    for (CRenderStateBlockD3D* block : Blocks()) {
        block->ReleaseDeviceBlock();
    }
}

void CRenderStateBatchMgrD3D::OnResetDevice() {
    for (CRenderStateBlockD3D* block : Blocks()) {
        if (block->GetRecorder() != nullptr) {
            block->GetRecorder()->RecordStateBlock(block);
        }
    }
}
