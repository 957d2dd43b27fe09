// The tutorial (state 9): one lesson's song with a single dancer. A loading picture for at
// least ten seconds, a spoken introduction with its dance, the lesson's chart through the
// note engine while the dancer steps through the lesson's routine, the verdict (a first
// pass is reported with 1013 and waits for 1014), the result voice and dance, and the way
// back to state 2; "left" leaves at any time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "state/StateBase.h"

class CBillboardAnim;
class CCamera;
class CDancer;
class CLightNode;
class CNoteController;
class CPasFile;
struct JudgeReport;

namespace Ctl2D {
class CCtlBase;
class CCtlLabel;
} // namespace Ctl2D

class CStateTeaching : public IState {
public:
    static constexpr const char* kLayout = "Teaching\\ZorGamePlay.xml";
    static constexpr uint32_t kLoadingMs = 10000; // from construction, and from the set-up
    static constexpr float kResultMotionSpeed = 0.03f;

    CStateTeaching();
    ~CStateTeaching() override;

    void PreLoad() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Leave() override;
    void MainStep() override;
    void OnNetMessage(CMsg& msg) override;
    void Render() override;
    void RenderLoading() override { DrawLoadingImage(0, 1, 4); }

    void OnJudge(JudgeReport* report);
    void OnMusicReady(uintptr_t, uintptr_t);
    void OnLeaveClick(uintptr_t, uintptr_t, uintptr_t);

    int GetLessonPhase() const { return m_lessonPhase; }
    bool IsLessonLoading() const { return m_loaderRunning && !m_loaderDone; }
    int GetStep() const { return m_step; }
    int GetStepDuration() const { return m_stepDuration; }
    float GetStepLength() const { return m_stepLength; }
    int GetTimeUnit() const { return m_timeUnit; }
    uint32_t GetSign() const { return m_sign; }
    CBillboardAnim* GetSignBoard() const { return m_signBoard.get(); }
    bool IsPassed() const { return m_passed; }
    int GetNextState() const { return m_nextState; }
    CNoteController* GetController() const { return m_controller; }
    CDancer* GetDancer() const { return m_dancer; }
    // The four counters: grade 4, grade 3, grade 2, grades 0 and 1.
    const uint32_t* GetCounts() const { return m_counts; }

private:
    // Non-zero while the motion loader still runs; raises its error once it has ended.
    int WaitLoading();
    void MotionLoader();
    void LoadLesson();
    void CreateDancer();
    void StartStep();
    void EvaluateLesson();
    void PlayMotion(uint32_t category, uint32_t index, bool loop);
    void ShowSign(uint32_t frame);
    bool MotionEnded() const;
    uint32_t Now() const;

    uint32_t m_created = 0;
    int m_lessonPhase = 0;
    int m_lesson = 0;
    CNoteController* m_controller = nullptr;
    CDancer* m_dancer = nullptr;
    std::unique_ptr<CCamera> m_camera;
    std::unique_ptr<CBillboardAnim> m_signBoard;
    std::vector<uint32_t> m_signFrames; // "Teaching\Black.an"
    CLightNode* m_light = nullptr;
    CPasFile* m_routine = nullptr;
    std::thread m_loader;
    bool m_loaderRunning = false;
    std::atomic<bool> m_loaderDone{false};
    std::string m_lessonName;
    int m_timeUnit = 0;
    int m_step = 0;
    int m_stepDuration = 0;
    float m_stepLength = 0;
    uint32_t m_stepStart = 0;
    float m_lastAccuracy = 1.0f;
    uint32_t m_counts[4] = {};
    bool m_passed = false;
    bool m_evaluated = false;
    std::atomic<bool> m_musicReady{false};
    uint32_t m_setupTime = 0;
    int m_nextState = -1;
    bool m_picturesLoaded = false;
    uint32_t m_sign = 0; // the frame of "Teaching\Black.an" the sign shows
    Ctl2D::CCtlBase* m_left = nullptr;
    Ctl2D::CCtlLabel* m_musicName = nullptr;
    Ctl2D::CCtlLabel* m_musicLevel = nullptr;
    Ctl2D::CCtlLabel* m_musicTime = nullptr;
};
