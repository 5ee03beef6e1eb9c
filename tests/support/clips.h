#pragma once

// Small video clips written with FFmpeg's own libraries, for the tests of clips in a
// slideshow: any size, rate, pixel format, rotation and pixel shape, each frame painted
// by the test.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/segue/media/picture.h"

namespace segue {

struct ClipRecipe {
    uint32_t width = 64;
    uint32_t height = 48;
    int frames = 10;
    int fps = 10;
    // Each frame's presentation time in ms, for a variable rate; empty: frame / fps.
    std::vector<int64_t> timesMs;
    const char* encoder = "ffv1";  // ffv1 (lossless), libx264, libvpx-vp9
    AVPixelFormat pixelFormat = AV_PIX_FMT_BGR0;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;  // the YUV matrix, for YUV formats
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_MPEG;
    double rotationAnticlockwise = 0;  // the display matrix's, as av_display_rotation_set takes it; 0: none
    AVRational pixelShape{1, 1};
    // The frame's picture as RGB at width x height.
    std::function<Picture(int frame)> paint;
    // Sound: a sine of `toneHz` at `toneAmplitude` (of full scale) on every channel, as
    // long as the frames last; a rate of 0 gives none.
    int soundRate = 0;
    int soundChannels = 2;
    double toneHz = 440;
    double toneAmplitude = 0.5;
    double toneFromSeconds = 0;              // silence before it
    const char* soundEncoder = "pcm_s16le";  // or aac for .mp4
    // Written as to a pipe, the container cannot go back to write its length.
    bool unseekable = false;
    // MP4 and MOV: the moov atom, the index of the frames, before them rather than after.
    bool moovFirst = false;
    // The packets of this frame and those after it hold one byte each, which their
    // decoder refuses; -1: none damaged.
    int damagedFrom = -1;
};

inline void clipCheck(int code, const char* what) {
    if (code < 0) throw std::runtime_error(std::string("writing a test clip: ") + what);
}

inline int swsMatrix(AVColorSpace matrix) {
    switch (matrix) {
        case AVCOL_SPC_BT709: return SWS_CS_ITU709;
        case AVCOL_SPC_BT2020_NCL: return SWS_CS_BT2020;
        default: return SWS_CS_ITU601;
    }
}

// Writes the clip to `path` in this process, the container chosen by its extension.
inline void writeClipHere(const std::string& path, const ClipRecipe& recipe) {
    av_log_set_level(AV_LOG_QUIET);
    const bool variable = !recipe.timesMs.empty();
    const AVRational timeBase = variable ? AVRational{1, 1000} : AVRational{1, recipe.fps};
    AVFormatContext* format = nullptr;
    clipCheck(avformat_alloc_output_context2(&format, nullptr, nullptr, path.c_str()), "container");
    const AVCodec* codec = avcodec_find_encoder_by_name(recipe.encoder);
    if (codec == nullptr) throw std::runtime_error(std::string("no encoder ") + recipe.encoder);
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    encoder->width = static_cast<int>(recipe.width);
    encoder->height = static_cast<int>(recipe.height);
    encoder->pix_fmt = recipe.pixelFormat;
    encoder->time_base = timeBase;
    encoder->framerate = AVRational{recipe.fps, 1};
    encoder->sample_aspect_ratio = recipe.pixelShape;
    encoder->colorspace = recipe.matrix;
    encoder->color_trc = recipe.transfer;
    encoder->color_range = recipe.range;
    encoder->gop_size = 5;
    encoder->max_b_frames = 0;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (std::string(recipe.encoder) == "libx264") av_dict_set(&options, "preset", "ultrafast", 0);
    if (std::string(recipe.encoder) == "libvpx-vp9") av_dict_set(&options, "deadline", "realtime", 0);
    if (std::string(recipe.encoder) == "libx265") {
        av_dict_set(&options, "preset", "ultrafast", 0);
        av_dict_set(&options, "x265-params", "log-level=none", 0);
    }
    if (std::string(recipe.encoder) == "libaom-av1") av_dict_set(&options, "cpu-used", "8", 0);
    clipCheck(avcodec_open2(encoder, codec, &options), "encoder");
    av_dict_free(&options);
    clipCheck(avcodec_parameters_from_context(stream->codecpar, encoder), "parameters");
    stream->time_base = timeBase;
    if (!variable) stream->avg_frame_rate = AVRational{recipe.fps, 1};
    stream->sample_aspect_ratio = recipe.pixelShape;
    if (recipe.rotationAnticlockwise != 0) {
        auto* matrix = reinterpret_cast<int32_t*>(av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * 4));
        av_display_rotation_set(matrix, recipe.rotationAnticlockwise);
    }
    AVStream* soundStream = nullptr;
    AVCodecContext* soundEncoder = nullptr;
    if (recipe.soundRate > 0) {
        const AVCodec* soundCodec = avcodec_find_encoder_by_name(recipe.soundEncoder);
        if (soundCodec == nullptr) throw std::runtime_error(std::string("no encoder ") + recipe.soundEncoder);
        soundStream = avformat_new_stream(format, nullptr);
        soundEncoder = avcodec_alloc_context3(soundCodec);
        soundEncoder->sample_rate = recipe.soundRate;
        soundEncoder->sample_fmt = soundCodec->sample_fmts[0];
        av_channel_layout_default(&soundEncoder->ch_layout, recipe.soundChannels);
        soundEncoder->time_base = AVRational{1, recipe.soundRate};
        soundEncoder->bit_rate = 128000;
        if (format->oformat->flags & AVFMT_GLOBALHEADER) soundEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        clipCheck(avcodec_open2(soundEncoder, soundCodec, nullptr), "sound encoder");
        clipCheck(avcodec_parameters_from_context(soundStream->codecpar, soundEncoder), "sound parameters");
        soundStream->time_base = soundEncoder->time_base;
    }
    clipCheck(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), "file");
    if (recipe.unseekable) format->pb->seekable = 0;
    AVDictionary* muxerOptions = nullptr;
    if (recipe.moovFirst) av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
    clipCheck(avformat_write_header(format, &muxerOptions), "header");
    av_dict_free(&muxerOptions);

    SwsContext* toClip =
        sws_getContext(static_cast<int>(recipe.width), static_cast<int>(recipe.height), AV_PIX_FMT_RGB24,
                       static_cast<int>(recipe.width), static_cast<int>(recipe.height), recipe.pixelFormat,
                       SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    const int* coefficients = sws_getCoefficients(swsMatrix(recipe.matrix));
    sws_setColorspaceDetails(toClip, coefficients, 1, coefficients, recipe.range == AVCOL_RANGE_JPEG ? 1 : 0, 0,
                             1 << 16, 1 << 16);
    AVPacket* packet = av_packet_alloc();
    auto timeOf = [&](int frame) -> int64_t { return variable ? recipe.timesMs[static_cast<size_t>(frame)] : frame; };
    auto drain = [&] {
        while (avcodec_receive_packet(encoder, packet) == 0) {
            // Each packet lasts until the next frame's time; the last as long as the one before.
            const int64_t pts = packet->pts;
            int64_t duration = 1;
            if (variable) {
                size_t i = 0;
                while (i < recipe.timesMs.size() && recipe.timesMs[i] != pts) ++i;
                duration = i + 1 < recipe.timesMs.size() ? recipe.timesMs[i + 1] - pts
                           : i > 0                       ? pts - recipe.timesMs[i - 1]
                                                         : 100;
            }
            packet->duration = duration;
            if (recipe.damagedFrom >= 0 && pts >= timeOf(recipe.damagedFrom)) av_shrink_packet(packet, 1);
            av_packet_rescale_ts(packet, timeBase, stream->time_base);
            packet->stream_index = 0;
            clipCheck(av_interleaved_write_frame(format, packet), "packet");
        }
    };
    for (int i = 0; i < recipe.frames; ++i) {
        const Picture picture = recipe.paint(i);
        AVFrame* frame = av_frame_alloc();
        frame->format = recipe.pixelFormat;
        frame->width = static_cast<int>(recipe.width);
        frame->height = static_cast<int>(recipe.height);
        frame->colorspace = recipe.matrix;
        frame->color_range = recipe.range;
        frame->color_trc = recipe.transfer;
        frame->sample_aspect_ratio = recipe.pixelShape;
        clipCheck(av_frame_get_buffer(frame, 0), "frame");
        const uint8_t* planes[1] = {picture.rgb.data()};
        const int strides[1] = {static_cast<int>(recipe.width * 3)};
        sws_scale(toClip, planes, strides, 0, static_cast<int>(recipe.height), frame->data, frame->linesize);
        frame->pts = timeOf(i);
        clipCheck(avcodec_send_frame(encoder, frame), "encode");
        av_frame_free(&frame);
        drain();
    }
    avcodec_send_frame(encoder, nullptr);
    drain();
    if (soundEncoder != nullptr) {
        const double seconds = variable ? (recipe.timesMs.back() + 100) / 1000.0 : double(recipe.frames) / recipe.fps;
        const auto total = static_cast<int64_t>(seconds * recipe.soundRate + 0.5);
        const int size = soundEncoder->frame_size > 0 ? soundEncoder->frame_size : 1024;
        auto drainSound = [&] {
            while (avcodec_receive_packet(soundEncoder, packet) == 0) {
                av_packet_rescale_ts(packet, soundEncoder->time_base, soundStream->time_base);
                packet->stream_index = soundStream->index;
                clipCheck(av_interleaved_write_frame(format, packet), "sound packet");
            }
        };
        for (int64_t at = 0; at < total; at += size) {
            AVFrame* frame = av_frame_alloc();
            frame->format = soundEncoder->sample_fmt;
            frame->sample_rate = recipe.soundRate;
            av_channel_layout_copy(&frame->ch_layout, &soundEncoder->ch_layout);
            frame->nb_samples = static_cast<int>(std::min<int64_t>(size, total - at));
            clipCheck(av_frame_get_buffer(frame, 0), "sound frame");
            for (int i = 0; i < frame->nb_samples; ++i) {
                const bool sounding = double(at + i) >= recipe.toneFromSeconds * recipe.soundRate;
                const double value =
                    sounding
                        ? recipe.toneAmplitude * std::sin(2 * M_PI * recipe.toneHz * double(at + i) / recipe.soundRate)
                        : 0;
                for (int c = 0; c < recipe.soundChannels; ++c) {
                    if (frame->format == AV_SAMPLE_FMT_FLTP) {
                        reinterpret_cast<float*>(frame->data[c])[i] = static_cast<float>(value);
                    } else {
                        reinterpret_cast<int16_t*>(frame->data[0])[i * recipe.soundChannels + c] =
                            static_cast<int16_t>(std::lround(value * 32767));
                    }
                }
            }
            frame->pts = at;
            clipCheck(avcodec_send_frame(soundEncoder, frame), "encode sound");
            av_frame_free(&frame);
            drainSound();
        }
        avcodec_send_frame(soundEncoder, nullptr);
        drainSound();
        avcodec_free_context(&soundEncoder);
    }
    clipCheck(av_write_trailer(format), "trailer");
    sws_freeContext(toClip);
    av_packet_free(&packet);
    avcodec_free_context(&encoder);
    avio_closep(&format->pb);
    avformat_free_context(format);
}

// Writes the clip to `path`, the container chosen by its extension. libx265 leaves
// blocks of its own behind when it is closed, which the leak checker of the sanitizer
// build would blame on the test: its clips are written by a child that ends without it.
inline void writeClip(const std::string& path, const ClipRecipe& recipe) {
    if (std::string(recipe.encoder) != "libx265") return writeClipHere(path, recipe);
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            writeClipHere(path, recipe);
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("writing a test clip with libx265");
}

}  // namespace segue
