#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <functional>
#include <memory>
#include <string>

namespace segue {

// Every FFmpeg handle the tool holds, each freed by its own function when it goes.
struct FfmpegFree {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
    void operator()(AVIOContext* file) const { avio_closep(&file); }
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
    void operator()(SwrContext* resampler) const { swr_free(&resampler); }
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
// An opened input's container (avformat_open_input).
using InputFormatPtr = std::unique_ptr<AVFormatContext, FfmpegFree>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, FfmpegFree>;
using FramePtr = std::unique_ptr<AVFrame, FfmpegFree>;
using PacketPtr = std::unique_ptr<AVPacket, FfmpegFree>;
using IoContextPtr = std::unique_ptr<AVIOContext, FfmpegFree>;
using ScalerPtr = std::unique_ptr<SwsContext, FfmpegFree>;
using ResamplerPtr = std::unique_ptr<SwrContext, FfmpegFree>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, FfmpegFree>;

// An output's container: its file closed, if open, and then the container freed.
struct OutputFormatFree {
    void operator()(AVFormatContext* format) const {
        avio_closep(&format->pb);
        avformat_free_context(format);
    }
};
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatFree>;

// A fresh frame and packet; throw std::bad_alloc when there is no memory for them.
FramePtr allocFrame();
PacketPtr allocPacket();

// A file's container and the decoder of its best stream of one type, opened.
struct OpenedDecoder {
    InputFormatPtr format;
    CodecContextPtr decoder;
    AVStream* stream = nullptr;
    int streamIndex = -1;
};

// The steps of opening a decoder that can fail, each named by the caller in its own words.
enum class DecoderProblem {
    Unopened,      // no container FFmpeg reads
    NoStreamInfo,  // its streams cannot be read
    NoStream,      // no stream of the type
    NoDecoder,     // the stream's codec has no decoder here
    CannotDecode,  // the decoder refuses to open
};

struct DecoderChecks {
    // Throws for the problem; `stream` is the stream chosen where there is one.
    std::function<void(DecoderProblem problem, const AVStream* stream, const AVCodec* codec)> refuse;
    // Once the container is open, before its streams are read; throws to refuse it.
    std::function<void(const AVFormatContext& format)> checkContainer;
    // The chosen stream, before its decoder is made; throws to refuse it.
    std::function<void(const AVStream& stream)> checkStream;
    int threads = 0;  // of the decoder; 0: the codec's default
};

// Opens the file and the decoder of its best stream of `type`, FFmpeg's log as asked.
OpenedDecoder openDecoder(const std::string& path, AVMediaType type, const DecoderChecks& checks);

// A converter of frames of one size and format to another, bilinear, on bands of rows
// side by side, one a core; nullptr when libswscale cannot convert them.
ScalerPtr makeScaler(int fromWidth, int fromHeight, AVPixelFormat from, int toWidth, int toHeight, AVPixelFormat to);

}  // namespace segue
