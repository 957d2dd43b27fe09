/*
 * Turns raw frames into an MJPEG AVI on disk. The calls go Create, Begin, Write for each frame,
 * then Finish. Write flips and converts the frame, hands it to the encoder and lets Drain move
 * finished packets to the file. m_begun is true only between a written header and Finish, and
 * decides whether frames are accepted and whether there is an index to write.
 */
#include <cstdio>
#include <mutex>

#include "platform/video/CaptureDetail.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace plat::video::detail {

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

void QuietLibraryLog() {
    static std::once_flag once;
    // Its warnings (a full-range pixel format named the old way, damaged input it skips)
    // are ours to report as failures or not at all.
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

// Finish can be run on an object in any state, even one never created or already finished, so the
// destructor needs no checks.
CaptureWriter::~CaptureWriter() {
    std::string ignored;
    Finish(&ignored);
}

bool CaptureWriter::Create(const std::string& diskPath, std::string* why) {
    QuietLibraryLog();
    int rc = avformat_alloc_output_context2(&m_format, nullptr, "avi", diskPath.c_str());
    if (rc < 0 || m_format == nullptr) {
        *why = "no AVI writer: " + ErrorText(rc);
        return false;
    }
    rc = avio_open(&m_format->pb, diskPath.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        *why = "cannot create " + diskPath + ": " + ErrorText(rc);
        // With m_format null again, a later Begin is refused.
        avformat_free_context(m_format);
        m_format = nullptr;
        return false;
    }
    return true;
}

// A failure at any step leaves what was allocated to Finish. As m_begun is still false then,
// Finish neither flushes the encoder nor writes an index for a header that was not completed.
bool CaptureWriter::Begin(int framesPerSecond, std::string* why) {
    if (m_format == nullptr || m_begun) {
        *why = "no file to begin";
        return false;
    }
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVStream* stream = avformat_new_stream(m_format, nullptr);
    m_codec = encoder != nullptr ? avcodec_alloc_context3(encoder) : nullptr;
    m_picture = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (stream == nullptr || m_codec == nullptr || m_picture == nullptr || m_packet == nullptr) {
        *why = "no MJPEG encoder";
        return false;
    }
    m_codec->width = kFrameWidth;
    m_codec->height = kFrameHeight;
    m_codec->pix_fmt = AV_PIX_FMT_YUVJ420P;
    m_codec->time_base = AVRational{1, framesPerSecond};
    m_codec->framerate = AVRational{framesPerSecond, 1};
    // A fixed quantiser instead of a bit rate; the worker is the only thread.
    m_codec->flags |= AV_CODEC_FLAG_QSCALE;
    // FF_QP2LAMBDA is 118, so a quantiser of 3 is given as 354 in the encoder's own scale.
    m_codec->global_quality = FF_QP2LAMBDA * kQuantiser;
    m_codec->thread_count = 1;
    // The encoder reads this flag when it opens, so it has to be set before avcodec_open2.
    if ((m_format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    int rc = avcodec_open2(m_codec, encoder, nullptr);
    if (rc < 0) {
        *why = "MJPEG encoder: " + ErrorText(rc);
        return false;
    }
    stream->time_base = m_codec->time_base;
    // Follows avcodec_open2, because opening may fill in fields the stream's header needs.
    rc = avcodec_parameters_from_context(stream->codecpar, m_codec);
    if (rc < 0) {
        *why = "MJPEG stream: " + ErrorText(rc);
        return false;
    }
    m_picture->format = m_codec->pix_fmt;
    m_picture->width = kFrameWidth;
    m_picture->height = kFrameHeight;
    // The buffer's size comes from the format, width and height, which must be set first.
    rc = av_frame_get_buffer(m_picture, 0);
    if (rc < 0) {
        *why = "frame buffer: " + ErrorText(rc);
        return false;
    }
    // The size is the same on both sides: only the pixel format changes.
    m_scaler = sws_getContext(kFrameWidth, kFrameHeight, AV_PIX_FMT_BGRA, kFrameWidth,
                              kFrameHeight, AV_PIX_FMT_YUVJ420P, SWS_BILINEAR, nullptr, nullptr,
                              nullptr);
    if (m_scaler == nullptr) {
        *why = "no colour converter";
        return false;
    }
    // Each frame goes to the file as it comes: a write error shows at its frame, and a
    // crash loses at most the frame under way.
    m_format->flush_packets = 1;
    rc = avformat_write_header(m_format, nullptr);
    if (rc < 0) {
        *why = "writing the header: " + ErrorText(rc);
        return false;
    }
    m_begun = true;
    return true;
}

bool CaptureWriter::Write(const uint8_t* frame, std::string* why) {
    if (!m_begun) {
        *why = "frame before the header";
        return false;
    }
    // The encoder may still hold a reference to the previous picture; this gives the frame a
    // buffer of its own before it is overwritten.
    int rc = av_frame_make_writable(m_picture);
    if (rc < 0) {
        *why = "frame buffer: " + ErrorText(rc);
        return false;
    }
    // Bottom row first: the converter starts at the last row and steps back.
    constexpr int kRowBytes = kFrameWidth * 4;
    // The last row starts 599 x 3200 = 1,916,800 bytes in, and the stride of -3200 steps back from
    // it to the buffer's start.
    const uint8_t* rows[1] = {frame + static_cast<size_t>(kFrameHeight - 1) * kRowBytes};
    const int strides[1] = {-kRowBytes};
    sws_scale(m_scaler, rows, strides, 0, kFrameHeight, m_picture->data, m_picture->linesize);
    // Counted in the codec's time base of one frame, so 0, 1, 2 and so on.
    m_picture->pts = m_frames;
    m_picture->quality = m_codec->global_quality;
    rc = avcodec_send_frame(m_codec, m_picture);
    if (rc < 0) {
        *why = "encoding frame " + std::to_string(m_frames) + ": " + ErrorText(rc);
        return false;
    }
    // Counted before Drain, which names the frame in its error text as m_frames - 1.
    ++m_frames;
    return Drain(why);
}

// Takes packets until the encoder has none ready. EAGAIN means it wants another frame and EOF that
// it has been flushed; both are normal ends.
bool CaptureWriter::Drain(std::string* why) {
    AVStream* stream = m_format->streams[0];
    for (;;) {
        int rc = avcodec_receive_packet(m_codec, m_packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
            return true;
        }
        if (rc < 0) {
            *why = "encoding: " + ErrorText(rc);
            return false;
        }
        av_packet_rescale_ts(m_packet, m_codec->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        rc = av_write_frame(m_format, m_packet);
        // av_write_frame leaves the packet with the caller, so it is released on success and
        // failure alike.
        av_packet_unref(m_packet);
        if (rc < 0) {
            *why = "writing frame " + std::to_string(m_frames - 1) + ": " + ErrorText(rc);
            return false;
        }
    }
}

bool CaptureWriter::Finish(std::string* why) {
    bool ok = true;
    if (m_begun) {
        // Cleared first, so a second Finish writes no second index and a later Write is refused.
        m_begun = false;
        if (avcodec_send_frame(m_codec, nullptr) < 0 || !Drain(why)) {
            ok = false;
        }
        // Written even when flushing failed, as the index is what makes the earlier frames easy to
        // find. The ok tests here and below keep a later error from replacing why.
        const int rc = av_write_trailer(m_format);
        if (rc < 0 && ok) {
            *why = "writing the index: " + ErrorText(rc);
            ok = false;
        }
    }
    if (m_format != nullptr) {
        const int rc = m_format->pb != nullptr ? avio_closep(&m_format->pb) : 0;
        if (rc < 0 && ok) {
            *why = "closing the file: " + ErrorText(rc);
            ok = false;
        }
        avformat_free_context(m_format);
        m_format = nullptr;
    }
    // These calls accept null, so a half-finished Begin is cleaned up here as well.
    // sws_freeContext cannot reset the caller's pointer, hence the assignment after it.
    sws_freeContext(m_scaler);
    m_scaler = nullptr;
    avcodec_free_context(&m_codec);
    av_frame_free(&m_picture);
    av_packet_free(&m_packet);
    return ok;
}

} // namespace plat::video::detail
