/*
 * Passes the public audio calls on to the mixer that the System creates in its constructor, so
 * their checks and result codes come from there. GetVersion alone is answered here and works
 * before Init.
 */
#include "platform/audio/Mixer.h"

namespace plat::audio {

System::System() : m_mixer(std::make_unique<detail::Mixer>()) {}

// Defined here because Mixer.h makes the mixer a complete type, which a unique_ptr needs in order
// to delete it.
System::~System() = default;

Result System::GetVersion(uint32_t* version) const {
    if (version == nullptr) {
        return Result::InvalidParam;
    }
    *version = kVersion;
    return Result::Ok;
}

Result System::Init(int channels, const InitOptions& options) {
    return m_mixer->Init(channels, options);
}

Result System::Close() {
    return m_mixer->Close();
}

Result System::Update() {
    return m_mixer->Update();
}

Result System::CreateSound(const char* path, Mode mode, Sound** sound) {
    // The flag is the only difference from CreateStream: false here, true for a sound that is
    // decoded piece by piece while it plays.
    return m_mixer->CreateSound(path, mode, false, sound);
}

Result System::CreateStream(const char* path, Mode mode, Sound** sound) {
    return m_mixer->CreateSound(path, mode, true, sound);
}

Result System::CreateSoundFromMemory(const void* data, size_t length, Mode mode, Sound** sound) {
    return m_mixer->CreateSoundFromMemory(data, length, mode, sound);
}

Result System::PlaySound(Sound* sound, bool paused, Channel* channel) {
    return m_mixer->Play(sound, paused, channel);
}

Result System::GetOutputInfo(OutputInfo* info) const {
    return m_mixer->GetOutputInfo(info);
}

Result System::GetStreamUnderruns(uint32_t* count) const {
    return m_mixer->GetStreamUnderruns(count);
}

Result System::RenderLoopback(float* out, int frames) {
    return m_mixer->RenderLoopback(out, frames);
}

} // namespace plat::audio
