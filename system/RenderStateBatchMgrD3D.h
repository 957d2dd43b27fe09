// Recorded device state blocks and the manager that records them again after a device
// reset. The default block puts the device back into the engine's default states.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

class IDirect3DDevice9;
class IDirect3DStateBlock9;
class CRenderStateBlockD3D;

// Records a block's states again, between its BeginBlock and EndBlock.
class IStateBlockRecorder {
public:
    virtual ~IStateBlockRecorder() = default;
    virtual void RecordStateBlock(CRenderStateBlockD3D* block) = 0;
};

class CRenderStateBlockD3D {
public:
    CRenderStateBlockD3D(IStateBlockRecorder* recorder, IDirect3DDevice9* device);
    // Releases the device block and leaves the manager's list (when the manager exists).
    virtual ~CRenderStateBlockD3D();
    CRenderStateBlockD3D(const CRenderStateBlockD3D&) = delete;
    CRenderStateBlockD3D& operator=(const CRenderStateBlockD3D&) = delete;

    virtual void BeginBlock();
    // Replaces the previous device block, if any.
    virtual void EndBlock();
    // Capture and Apply do nothing while there is no device block (after a device loss,
    // before the recorder ran).
    virtual void Capture();
    virtual void Apply();

    IStateBlockRecorder* GetRecorder() const { return m_recorder; }
    bool IsRecorded() const { return m_block != nullptr; }
    void ReleaseDeviceBlock();

private:
    IStateBlockRecorder* m_recorder;
    IDirect3DDevice9* m_device;
    IDirect3DStateBlock9* m_block = nullptr;
};

// The list of live blocks; loader threads and the main thread both create blocks.
class CRenderStateBatchMgr {
public:
    virtual ~CRenderStateBatchMgr() = default;
    void AddBlock(CRenderStateBlockD3D* block);
    void RemoveBlock(CRenderStateBlockD3D* block);
    bool HasBlock(const CRenderStateBlockD3D* block);
    std::vector<CRenderStateBlockD3D*> Blocks();

protected:
    std::mutex m_lock;
    std::vector<CRenderStateBlockD3D*> m_blocks;
};

class CRenderStateBatchMgrD3D : public CRenderStateBatchMgr {
public:
    CRenderStateBatchMgrD3D();
    // Deletes every block still in the list.
    ~CRenderStateBatchMgrD3D() override;
    CRenderStateBatchMgrD3D(const CRenderStateBatchMgrD3D&) = delete;
    CRenderStateBatchMgrD3D& operator=(const CRenderStateBatchMgrD3D&) = delete;

    // kind is not used.
    virtual CRenderStateBlockD3D* NewBlock(int kind, IStateBlockRecorder* recorder);
    // Takes the device from the render system; creates the default block.
    virtual void Initialize();
    virtual void Shutdown();
    virtual CRenderStateBlockD3D* CreateBlock(int kind, IStateBlockRecorder* recorder);
    virtual void DestroyBlock(CRenderStateBlockD3D* block);
    virtual CRenderStateBlockD3D* GetDefaultBlock() { return m_defaultBlock; }

    // Device loss: blocks lose their device blocks; after the reset their recorders run.
    void OnLostDevice();
    void OnResetDevice();

private:
    class CDefaultRecorder : public IStateBlockRecorder {
    public:
        void RecordStateBlock(CRenderStateBlockD3D* block) override;
    };

    CDefaultRecorder m_defaultRecorder;
    IDirect3DDevice9* m_device = nullptr;
    CRenderStateBlockD3D* m_defaultBlock = nullptr;
};

extern CRenderStateBatchMgrD3D* g_pRenderStateBatchMgr;
