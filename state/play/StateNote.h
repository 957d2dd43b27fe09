// The chart tester (state 21, from the debug menu): "LoadButton" opens the file chooser in
// the installation's music folder and loads the chosen chart through the tutorial loader
// (such files carry their header); "PlayButton" starts the note engine at tick 0, loaded
// or not. One player's lanes are updated and drawn every frame. No network message.
#pragma once

#include <cstdint>
#include <string>

#include "state/StateBase.h"

class CFileOpenDlg;
class CNoteController;

class CStateNote : public IState {
public:
    static constexpr const char* kLayout = "ZorGamePlay.xml";
    static constexpr std::size_t kFolderMax = 260;

    CStateNote() = default;
    ~CStateNote() override;

    void Initialize() override;
    void Leave() override {}
    void MainStep() override;
    void OnNetMessage(CMsg&) override {}
    void Render() override;

    void OnLoadClick(uintptr_t, uintptr_t, uintptr_t);
    void OnPlayClick(uintptr_t, uintptr_t, uintptr_t);
    // The tutorial loader on a GBK path; a refusal (its raised text included) shows in a
    // message box and leaves the engine empty.
    bool LoadChart(const std::string& gbkPath);

    CNoteController* GetController() const { return m_controller; }
    CFileOpenDlg* GetFileDialog() const { return m_fileDlg; }
    // GBK: the working folder when "LoadButton" was last pressed, and the folder of the
    // last chosen chart.
    const std::string& GetNoteFolder() const { return m_noteFolder; }
    const std::string& GetChartFolder() const { return m_chartFolder; }

private:
    void TakeChoice();

    CNoteController* m_controller = nullptr;
    CFileOpenDlg* m_fileDlg = nullptr;
    std::string m_noteFolder;
    std::string m_chartFolder;
};
