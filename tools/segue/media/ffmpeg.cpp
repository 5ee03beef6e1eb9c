/*
 * Opens a media file up to a decoder ready for packets, and makes the frames, packets and scalers
 * used around it. openDecoder reports what it finds wrong with a file through the caller's
 * DecoderChecks, while failed allocations throw std::bad_alloc. What it has opened so far is held
 * by the result, so a throw at any step releases it.
 */
#include "tools/segue/media/ffmpeg.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <new>
#include <stdexcept>

#include "tools/segue/media/ffmpeg_log.h"

namespace segue {

namespace {

// The callback is expected to throw. If it returns, the logic_error stops openDecoder from going
// on with a null context or a negative stream index.
[[noreturn]] void refuse(const DecoderChecks& checks, DecoderProblem problem, const AVStream* stream,
                         const AVCodec* codec) {
    checks.refuse(problem, stream, codec);
    throw std::logic_error("a decoder's problem went unreported");
}

}  // namespace

FramePtr allocFrame() {
    FramePtr frame(av_frame_alloc());
    if (frame == nullptr) throw std::bad_alloc();
    return frame;
}

PacketPtr allocPacket() {
    PacketPtr packet(av_packet_alloc());
    if (packet == nullptr) throw std::bad_alloc();
    return packet;
}

OpenedDecoder openDecoder(const std::string& path, AVMediaType type, const DecoderChecks& checks) {
    applyFfmpegLog();
    OpenedDecoder opened;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        refuse(checks, DecoderProblem::Unopened, nullptr, nullptr);
    // Owned only from here: when opening fails, FFmpeg leaves no context to free.
    opened.format.reset(format);
    // Runs before the stream search, which reads packets and may decode some, so a container can
    // be turned down before that work.
    if (checks.checkContainer) checks.checkContainer(*format);
    if (avformat_find_stream_info(format, nullptr) < 0) refuse(checks, DecoderProblem::NoStreamInfo, nullptr, nullptr);
    const AVCodec* codec = nullptr;
    const int found = av_find_best_stream(format, type, -1, -1, &codec, 0);
    if (found == AVERROR_STREAM_NOT_FOUND) refuse(checks, DecoderProblem::NoStream, nullptr, nullptr);
    // Asked for a decoder, the search passes over streams that have none, so it is repeated
    // without one to find a stream to report.
    if (found < 0 || codec == nullptr) {
        // A stream whose codec has no decoder here: the best one, named for the message.
        const int best = found >= 0 ? found : av_find_best_stream(format, type, -1, -1, nullptr, 0);
        if (best < 0) refuse(checks, DecoderProblem::NoStream, nullptr, nullptr);
        refuse(checks, DecoderProblem::NoDecoder, format->streams[best], nullptr);
    }
    opened.streamIndex = found;
    // Points into the format context, so it is valid only as long as opened.format is.
    opened.stream = format->streams[found];
    if (checks.checkStream) checks.checkStream(*opened.stream);
    opened.decoder.reset(avcodec_alloc_context3(codec));
    if (opened.decoder == nullptr) throw std::bad_alloc();
    if (avcodec_parameters_to_context(opened.decoder.get(), opened.stream->codecpar) < 0) throw std::bad_alloc();
    // Has to be set before avcodec_open2, which starts the threads; 0 or less keeps FFmpeg's
    // default.
    if (checks.threads > 0) opened.decoder->thread_count = checks.threads;
    if (avcodec_open2(opened.decoder.get(), codec, nullptr) < 0)
        refuse(checks, DecoderProblem::CannotDecode, opened.stream, codec);
    return opened;
}

// Returns null on any failure, so callers must check. Options are set one by one because the
// thread count has to be in place before sws_init_context; 0 lets FFmpeg choose it.
ScalerPtr makeScaler(int fromWidth, int fromHeight, AVPixelFormat from, int toWidth, int toHeight, AVPixelFormat to) {
    ScalerPtr scaler(sws_alloc_context());
    if (scaler == nullptr) return nullptr;
    av_opt_set_int(scaler.get(), "srcw", fromWidth, 0);
    av_opt_set_int(scaler.get(), "srch", fromHeight, 0);
    av_opt_set_int(scaler.get(), "src_format", from, 0);
    av_opt_set_int(scaler.get(), "dstw", toWidth, 0);
    av_opt_set_int(scaler.get(), "dsth", toHeight, 0);
    av_opt_set_int(scaler.get(), "dst_format", to, 0);
    av_opt_set_int(scaler.get(), "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(scaler.get(), "threads", 0, 0);
    if (sws_init_context(scaler.get(), nullptr, nullptr) < 0) return nullptr;
    return scaler;
}

}  // namespace segue
