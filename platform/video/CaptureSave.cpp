/*
 * Builds the final AVI from the temporary one by copying the JPEG frames as they are and adding
 * one PCM track. SaveCapture checks its settings, opens the temporary file and loads the sounds
 * before it creates the output. It then alternates each video frame with the mixed sound of that
 * frame's time span. A read error or a damaged frame ends the video early but still saves it,
 * while a write error returns false. FinalFile owns the output and deletes it on every path that
 * does not get through Close, so an early return needs no clean-up of its own.
 */
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/video/CaptureDetail.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace plat::video::detail {

namespace {

struct InputClose {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// A whole JPEG picture: a cut or damaged frame lacks its end marker.
bool WholePicture(const AVPacket& packet) {
    // The size test comes before the indexing and keeps it in bounds. FF D8 opens a JPEG and FF D9
    // ends it, so a frame cut off halfway still has its first two bytes right and is caught by the
    // last two.
    return (packet.flags & AV_PKT_FLAG_CORRUPT) == 0 && packet.size >= 4 &&
           packet.data[0] == 0xFF && packet.data[1] == 0xD8 &&
           packet.data[packet.size - 2] == 0xFF && packet.data[packet.size - 1] == 0xD9;
}

// The final file, removed again unless Close succeeds.
class FinalFile {
public:
    explicit FinalFile(std::string path) : m_path(std::move(path)) {}
    // The file is closed before it is removed, since some systems refuse to delete an open file.
    // After a successful Close, pb is already null and only the context is left to free.
    ~FinalFile() {
        if (m_format != nullptr) {
            if (m_format->pb != nullptr) {
                avio_closep(&m_format->pb);
            }
            avformat_free_context(m_format);
        }
        if (m_created && !m_kept) {
            std::error_code ec;
            std::filesystem::remove(m_path, ec);
        }
    }
    FinalFile(const FinalFile&) = delete;
    FinalFile& operator=(const FinalFile&) = delete;

    // Must succeed before WriteVideo, WriteAudio or Close is called, as they use the streams and
    // the header made here. After a failure the object may only be destroyed.
    bool Create(const AVCodecParameters& video, int framesPerSecond, std::string* why) {
        int rc = avformat_alloc_output_context2(&m_format, nullptr, "avi", m_path.c_str());
        if (rc < 0 || m_format == nullptr) {
            *why = "no AVI writer: " + ErrorText(rc);
            return false;
        }
        m_video = avformat_new_stream(m_format, nullptr);
        m_audio = avformat_new_stream(m_format, nullptr);
        if (m_video == nullptr || m_audio == nullptr) {
            *why = "no streams";
            return false;
        }
        rc = avcodec_parameters_copy(m_video->codecpar, &video);
        if (rc < 0) {
            *why = "video stream: " + ErrorText(rc);
            return false;
        }
        // The tag copied from the input belongs to that container; zero lets the muxer choose its
        // own for the codec.
        m_video->codecpar->codec_tag = 0;
        // Only a wish: avformat_write_header may replace a stream's time base, so the write
        // methods rescale to whatever it holds afterwards.
        m_video->time_base = AVRational{1, framesPerSecond};
        AVCodecParameters* pcm = m_audio->codecpar;
        pcm->codec_type = AVMEDIA_TYPE_AUDIO;
        pcm->codec_id = AV_CODEC_ID_PCM_S16LE;
        pcm->sample_rate = kMixRate;
        const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&pcm->ch_layout, &stereo);
        pcm->format = AV_SAMPLE_FMT_S16;
        pcm->bits_per_coded_sample = 16;
        // One sound frame is 2 channels x 2 bytes = 4 bytes, and the bit rate below is 44100 x 32
        // = 1,411,200.
        pcm->block_align = 4;
        pcm->bit_rate = int64_t{kMixRate} * 32;
        m_audio->time_base = AVRational{1, kMixRate};
        rc = avio_open(&m_format->pb, m_path.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0) {
            *why = "cannot create " + m_path + ": " + ErrorText(rc);
            return false;
        }
        // Set only once the file has been opened, so the destructor does not remove a file that
        // could not be opened for writing.
        m_created = true;
        rc = avformat_write_header(m_format, nullptr);
        if (rc < 0) {
            *why = "writing the header: " + ErrorText(rc);
            return false;
        }
        // Kept apart from m_video->time_base, which the header may have changed: frame indexes
        // count in this unit.
        m_videoBase = AVRational{1, framesPerSecond};
        return true;
    }

    // The index is the time stamp in units of one frame: index 40 at 20 frames a second is 2
    // seconds. The times read from the temporary file are dropped, so the frame rate given to
    // SaveCapture decides the playing speed.
    bool WriteVideo(AVPacket* packet, int64_t index, std::string* why) {
        packet->stream_index = m_video->index;
        packet->pts = packet->dts = index;
        packet->duration = 1;
        // The byte position came from the temporary file and means nothing in this one.
        packet->pos = -1;
        av_packet_rescale_ts(packet, m_videoBase, m_video->time_base);
        return Write(packet, why);
    }

    // Takes interleaved stereo, so the duration is half the count of samples: 4410 values are 2205
    // frames and 8820 bytes. firstFrame counts from the start of the video at kMixRate.
    bool WriteAudio(const std::vector<int16_t>& samples, int64_t firstFrame, std::string* why) {
        const int bytes = static_cast<int>(samples.size() * sizeof(int16_t));
        std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
        if (packet == nullptr || av_new_packet(packet.get(), bytes) < 0) {
            *why = "out of memory";
            return false;
        }
        std::memcpy(packet->data, samples.data(), static_cast<size_t>(bytes));
        packet->stream_index = m_audio->index;
        packet->pts = packet->dts = firstFrame;
        packet->duration = static_cast<int64_t>(samples.size() / 2);
        av_packet_rescale_ts(packet.get(), AVRational{1, kMixRate}, m_audio->time_base);
        return Write(packet.get(), why);
    }

    // The trailer is written through pb, so it comes before the close. Closing flushes what is
    // still buffered and can fail too, for example on a full disk; the file is kept only when both
    // succeed.
    bool Close(std::string* why) {
        int rc = av_write_trailer(m_format);
        if (rc < 0) {
            *why = "writing the index: " + ErrorText(rc);
            return false;
        }
        rc = avio_closep(&m_format->pb);
        if (rc < 0) {
            *why = "closing the file: " + ErrorText(rc);
            return false;
        }
        m_kept = true;
        return true;
    }

private:
    bool Write(AVPacket* packet, std::string* why) {
        // The muxer orders packets of both streams by time and may hold some back, so an error can
        // surface at a later packet or in Close.
        const int rc = av_interleaved_write_frame(m_format, packet);
        if (rc < 0) {
            *why = "writing: " + ErrorText(rc);
            return false;
        }
        return true;
    }

    std::string m_path;
    AVFormatContext* m_format = nullptr;
    AVStream* m_video = nullptr;
    AVStream* m_audio = nullptr;
    AVRational m_videoBase{1, kDefaultFrameRate};
    bool m_created = false;
    bool m_kept = false;
};

// Opening the final file for writing would empty the temporary file before its frames are read.
// Comparing the text covers equal paths; equivalent also finds two spellings of one existing file.
// With the error code it gives false instead of throwing, as when the final file does not exist
// yet.
bool SamePlace(const std::string& a, const std::string& b) {
    std::error_code ec;
    return a == b || std::filesystem::equivalent(a, b, ec);
}

} // namespace

bool SaveCapture(const std::string& tempDiskPath, const std::string& finalDiskPath,
                 const SaveSettings& settings) {
    QuietLibraryLog();
    const int fps = settings.framesPerSecond;
    const std::string what = "video " + finalDiskPath + " not saved: ";
    // Zero would divide by zero in the sound positions below. At the upper limit a video frame
    // still spans at least 44 sound frames.
    if (fps < 1 || fps > 1000) {
        Report(what + "frame rate " + std::to_string(fps));
        return false;
    }
    if (SamePlace(tempDiskPath, finalDiskPath)) {
        Report(what + "it would overwrite its temporary file");
        return false;
    }
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, tempDiskPath.c_str(), av_find_input_format("avi"), nullptr);
    // A failed open leaves raw null, and unique_ptr does not call its deleter for null.
    std::unique_ptr<AVFormatContext, InputClose> input(raw);
    if (rc < 0) {
        Report(what + "temporary file " + tempDiskPath + " unreadable: " + ErrorText(rc));
        return false;
    }
    int videoIndex = -1;
    // Only the first video stream counts. If it has another codec or size, the loop ends with
    // videoIndex at -1 and the save is refused.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* p = input->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (p->codec_id == AV_CODEC_ID_MJPEG && p->width == kFrameWidth &&
                p->height == kFrameHeight) {
                videoIndex = static_cast<int>(i);
            }
            break;
        }
    }
    if (videoIndex < 0) {
        Report(what + "temporary file " + tempDiskPath + " holds no capture");
        return false;
    }

    // The sounds first: one that cannot be used is left out.
    std::vector<Track> tracks;
    for (const SoundRequest& request : settings.sounds) {
        Track track;
        std::string why;
        if (LoadTrack(request, &track, &why)) {
            tracks.push_back(std::move(track));
        } else {
            Report("video " + finalDiskPath + " saved without sound " + request.name + ": " + why);
        }
    }
    // The sound is cut at this frame: 1510 ms gives 66591. Without a duration the limit is out of
    // reach and the frames alone set the sound's length.
    const int64_t maxMixFrames = settings.durationMs > 0
                                     ? settings.durationMs * kMixRate / 1000
                                     : std::numeric_limits<int64_t>::max();

    FinalFile output(finalDiskPath);
    std::string why;
    if (!output.Create(*input->streams[videoIndex]->codecpar, fps, &why)) {
        Report(what + why);
        return false;
    }
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (packet == nullptr) {
        Report(what + "out of memory");
        return false;
    }
    // Counts the frames written so far. It is also the next frame's time stamp and fixes its sound
    // span, so it moves only after both have been written.
    int64_t frames = 0;
    std::vector<int16_t> chunk;
    for (;;) {
        rc = av_read_frame(input.get(), packet.get());
        if (rc < 0) {
            // Damage is reported but not fatal: the frames copied so far are still closed into a
            // playable file.
            if (rc != AVERROR_EOF) {
                Report("temporary file " + tempDiskPath + " ends in damage after frame " +
                       std::to_string(frames) + ": " + ErrorText(rc));
            }
            break;
        }
        if (packet->stream_index != videoIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        if (!WholePicture(*packet)) {
            // A cut file plays to its last whole frame.
            Report("temporary file " + tempDiskPath + " damaged at frame " +
                   std::to_string(frames) + ": the video ends there");
            av_packet_unref(packet.get());
            break;
        }
        const bool wrote = output.WriteVideo(packet.get(), frames, &why);
        av_packet_unref(packet.get());
        if (!wrote) {
            Report(what + why);
            return false;
        }
        // The sound of this frame's time, up to the duration.
        const int64_t from = std::min(frames * kMixRate / fps, maxMixFrames);
        // Both ends are computed from the frame number, not by adding up a rounded length, so
        // spans meet without gaps and rounding does not build up. At 24 frames a second frame 0
        // covers 0 to 1837 and frame 1 covers 1837 to 3675. Past the duration both ends equal the
        // limit and no sound is written.
        const int64_t to = std::min((frames + 1) * kMixRate / fps, maxMixFrames);
        if (to > from) {
            chunk.resize(static_cast<size_t>(to - from) * 2);
            MixTracks(tracks, from, static_cast<int>(to - from), chunk.data());
            if (!output.WriteAudio(chunk, from, &why)) {
                Report(what + why);
                return false;
            }
        }
        ++frames;
    }
    if (frames == 0) {
        Report(what + "temporary file " + tempDiskPath + " holds no whole frame");
        return false;
    }
    // Only a notice; the file is still saved. For example, 49 frames at 20 a second last 2450 ms,
    // short of a duration of 2500 ms, and the sound ends with the last frame too.
    if (settings.durationMs > 0 && frames * 1000 / fps < settings.durationMs) {
        Report("video " + finalDiskPath + " holds " + std::to_string(frames) +
               " frames, shorter than its duration of " + std::to_string(settings.durationMs) +
               " ms");
    }
    if (!output.Close(&why)) {
        Report(what + why);
        return false;
    }
    return true;
}

} // namespace plat::video::detail
