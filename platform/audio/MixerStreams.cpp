// Feeding streams: decoded pieces queued on their channel's source, by the stream thread
// and by Update.
#include "platform/audio/Mixer.h"

namespace plat::audio::detail {

namespace {

// Well below the tenth of a second that a full chunk lasts at normal pitch.
constexpr auto kStreamPoll = std::chrono::milliseconds(10);

// A tenth of a second: 4410 frames at 44100 Hz.
int ChunkFrames(int rate) {
    return rate / 10;
}

} // namespace

// Takes played buffers back from the source, decodes up to maxChunks new pieces into free buffers
// and queues them, then restarts a source that ran dry. StreamThread calls it, through RefillAll,
// with m_mutex held.
void Mixer::Refill(Slot& slot, int maxChunks) {
    SoundImpl& sound = *slot.sound;
    // The state is read first: a source seen stopped has played everything queued then.
    const ALint state = SourceState(slot.source);
    ALint processed = 0;
    alGetSourcei(slot.source, AL_BUFFERS_PROCESSED, &processed);
    // m_queued mirrors the source's own queue, oldest first. Both must lose their front together,
    // or StreamFrame would count from the wrong chunk.
    for (; processed > 0 && !sound.m_queued.empty(); --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(slot.source, 1, &buffer);
        sound.m_freeBuffers.push_back(buffer);
        sound.m_queued.pop_front();
    }

    const int chunkFrames = ChunkFrames(sound.m_rate);
    for (int made = 0; made < maxChunks && !sound.m_freeBuffers.empty() && !sound.m_decoderDone;) {
        sound.m_pcm.resize(static_cast<size_t>(chunkFrames) * sound.m_channels);
        const int got = sound.m_decoder->Read(sound.m_pcm.data(), chunkFrames);
        if (got <= 0) {
            // Rewinding does not count as a chunk. The check on m_decodedFrame ends a loop that
            // yields nothing even from its start, which would otherwise rewind for ever.
            if (sound.m_loop && sound.m_decodedFrame > 0 && sound.m_decoder->Rewind()) {
                sound.m_decodedFrame = 0;
                continue;
            }
            sound.m_decoderDone = true;
            break;
        }
        const ALuint buffer = sound.m_freeBuffers.back();
        sound.m_freeBuffers.pop_back();
        alBufferData(buffer, BufferFormat(sound.m_channels), sound.m_pcm.data(),
                     static_cast<ALsizei>(got * sound.m_channels * sizeof(int16_t)), sound.m_rate);
        alSourceQueueBuffers(slot.source, 1, &buffer);
        // The start is the frame within the sound, so it begins again at 0 with each round of a
        // loop.
        sound.m_queued.push_back({buffer, sound.m_decodedFrame, got});
        sound.m_decodedFrame += got;
        ++made;
    }

    // A source that stopped with data queued ran dry and must be started again. At the real end
    // the queue is empty and the source stays stopped.
    if (state == AL_STOPPED && !slot.paused && !sound.m_queued.empty()) {
        ++m_underruns;
        alSourcePlay(slot.source);
    }
}

void Mixer::RefillAll() {
    for (Slot& slot : m_slots) {
        if (slot.sound != nullptr && slot.sound->m_stream) {
            Refill(slot, kStreamChunks);
        }
    }
}

// Turns an offset into the source's queue into a frame of the sound. With a chunk of 4410 frames
// from the end of a loop followed by one starting at 0, offset 5000 is frame 590. A lead-in chunk
// gives negative frames, and an offset past the queue gives the frame after its last chunk.
int64_t Mixer::StreamFrame(const SoundImpl& sound, int64_t queueOffset) const {
    for (const SoundImpl::Chunk& chunk : sound.m_queued) {
        if (queueOffset < chunk.frames) {
            return chunk.start + queueOffset;
        }
        queueOffset -= chunk.frames;
    }
    return sound.m_queued.empty() ? 0 : sound.m_queued.back().start + sound.m_queued.back().frames;
}

// Holds m_mutex except inside wait_for, which is where other callers get their turn.
void Mixer::StreamThread() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        RefillAll();
        if (m_info.output != Output::Loopback) {
            // Readings at every wake keep the ear clock true between the caller's.
            ObserveClock();
        }
        m_wake.wait_for(lock, kStreamPoll);
    }
}

} // namespace plat::audio::detail
