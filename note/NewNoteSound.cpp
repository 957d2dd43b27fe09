/*
 * Forwards the note engine's sound requests to the global sound manager and drops them while no
 * manager exists. Score voices bypass the manager and play the sound object they are handed.
 */
#include "note/NewNoteSound.h"

#include "sound/SoundMgr.h"
#include "sound/SoundObj.h"

namespace {

class CSoundMgrSink : public INoteSoundSink {
public:
    void PlayEffect(int index, bool releaseAll) override {
        if (g_pSoundMgr) {
            g_pSoundMgr->PlayEffect(index, releaseAll, 0);
        }
    }
    void PlayKeySound(int soundId, int first, int second, int lane) override {
        if (g_pSoundMgr) {
            g_pSoundMgr->PlayKeySound(soundId, first, second, lane);
        }
    }
    void StopKeySound(int soundId, int lane) override {
        if (g_pSoundMgr) {
            g_pSoundMgr->StopKeySound(soundId, lane);
        }
    }
    // The voice number is ignored here because the caller has already chosen the sound object.
    void PlayScoreVoice(int, CSoundObj* sound) override {
        if (sound) {
            sound->Play();
        }
    }
    void StopSong() override {
        if (g_pSoundMgr) {
            g_pSoundMgr->StopSong();
        }
    }
    void CueSong(double timerSeconds) override {
        if (g_pSoundMgr) {
            g_pSoundMgr->CueSong(timerSeconds);
        }
    }
};

} // namespace

INoteSoundSink& DefaultNoteSoundSink() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static CSoundMgrSink sink;
    return sink;
}
