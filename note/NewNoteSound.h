// Where the note engine's sounds go. The default sink plays them through the sound
// manager; tests put a recorder in its place.
#pragma once

class CSoundObj;

class INoteSoundSink {
public:
    virtual ~INoteSoundSink() = default;
    // A sound-table entry on the effect channels; releaseAll frees them all first.
    virtual void PlayEffect(int index, bool releaseAll) = 0;
    virtual void PlayKeySound(int soundId, int first, int second, int lane) = 0;
    virtual void StopKeySound(int soundId, int lane) = 0;
    // voice 0-4: the combo voices of 500 down to 100.
    virtual void PlayScoreVoice(int voice, CSoundObj* sound) = 0;
    virtual void StopSong() = 0;
    // The song's first sample is due at this high-resolution timer time (seconds).
    virtual void CueSong(double timerSeconds) = 0;
};

INoteSoundSink& DefaultNoteSoundSink();
