/*
 * Decodes one file's sound and hands it out as stereo samples in the form an encoder asks for.
 * read() pulls packets through the decoder and the resampler into a queue until that holds enough,
 * then takes its samples from there. All of this lives in State, which is opened on construction
 * and which durationSeconds() may close and open again. So ask for the length first, then call
 * convertTo(), and read() last, since reading needs the queue that convertTo() makes.
 */
#include "tools/segue/media/audio_track.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "tools/segue/base/errors.h"
#include "tools/segue/media/ffmpeg.h"

namespace segue {

// One opening of the file: the container, the decoder of its sound, and, once asked
// for, the conversion and the samples converted but not yet read.
struct AudioTrack::State {
    State(const std::string& path, const std::string& name) : path(path), name(name) { open(); }

    void open() {
        std::error_code error;
        // Checked before FFmpeg sees the path, so that a folder gets its own message. If the check
        // itself fails it counts as no folder, and openDecoder() reports the problem.
        if (std::filesystem::is_directory(path, error)) throw UsageError(name + ": is a folder, not a file");
        DecoderChecks checks;
        checks.refuse = [this](DecoderProblem problem, const AVStream*, const AVCodec*) {
            switch (problem) {
                case DecoderProblem::Unopened:
                    throw UsageError(name + ": cannot be read as sound (missing, or not a format FFmpeg reads)");
                case DecoderProblem::NoStreamInfo: throw UsageError(name + ": cannot be read as sound");
                case DecoderProblem::NoStream:
                case DecoderProblem::NoDecoder: throw UsageError(name + ": has no sound this FFmpeg decodes");
                case DecoderProblem::CannotDecode: throw UsageError(name + ": its sound cannot be decoded");
            }
        };
        OpenedDecoder opened = openDecoder(path, AVMEDIA_TYPE_AUDIO, checks);
        format = std::move(opened.format);
        decoder = std::move(opened.decoder);
        streamIndex = opened.streamIndex;
        // Cleared here because a reopened file has to be decoded again from its first packet.
        ended = false;
    }

    void close() {
        fifo.reset();
        resampler.reset();
        decoder.reset();
        format.reset();
    }

    // Decodes the next packet of sound, or at the end what the decoder and the
    // resampler still hold; hands each decoded frame to `take`.
    template <typename Take>
    void decodeMore(Take take) {
        for (;;) {
            const int got = av_read_frame(format.get(), packet.get());
            if (got < 0) {
                // A null packet tells the decoder that no more input comes, so receive() then gets
                // the frames it still held. The resampler's remainder is flushed by read().
                avcodec_send_packet(decoder.get(), nullptr);
                receive(take);
                ended = true;
                return;
            }
            // Noted before the unref below, which resets the packet's fields, its stream index
            // among them.
            const bool ours = packet->stream_index == streamIndex;
            // A damaged packet is skipped, as players skip it.
            if (ours) avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (ours) {
                receive(take);
                // One packet of this stream per call, which may give no frame or several; callers
                // loop until they have enough or `ended` is set.
                return;
            }
        }
    }

    template <typename Take>
    void receive(Take take) {
        while (avcodec_receive_frame(decoder.get(), decoded.get()) == 0) {
            // The resampler needs to know which channel is which, so a bare channel count is given
            // FFmpeg's default layout: 2 channels become stereo. The count is saved first because
            // the uninit clears it.
            if (decoded->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
                const int channels = decoded->ch_layout.nb_channels;
                av_channel_layout_uninit(&decoded->ch_layout);
                av_channel_layout_default(&decoded->ch_layout, channels);
            }
            take(decoded.get());
            av_frame_unref(decoded.get());
        }
    }

    // Resamples a decoded frame (or, with none, what the resampler holds back) into the
    // queue of converted samples.
    void convert(const AVFrame* in) {
        // The unref drops the last output's buffers and its properties, so format, rate and layout
        // are set anew each time. With no buffers in the frame, swr_convert_frame() allocates them
        // to fit.
        av_frame_unref(converted.get());
        converted->format = sampleFormat;
        converted->sample_rate = sampleRate;
        const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&converted->ch_layout, &stereo);
        // The first decoded frame configures the resampler, so if none ever came there is nothing
        // to flush.
        if (in == nullptr && !swr_is_initialized(resampler.get())) return;
        const int result = swr_convert_frame(resampler.get(), converted.get(), in);
        if (result < 0) throw std::runtime_error(name + ": its sound cannot be resampled");
        // The resampler may keep a short input back and give no samples yet. The queue grows as it
        // is written to, so a failure here is one of memory.
        if (converted->nb_samples > 0 &&
            av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(converted->data), converted->nb_samples) < 0) {
            throw std::bad_alloc();
        }
    }

    std::string path;
    std::string name;  // how errors name the file
    InputFormatPtr format;
    CodecContextPtr decoder;
    int streamIndex = -1;
    PacketPtr packet = allocPacket();
    FramePtr decoded = allocFrame();
    FramePtr converted = allocFrame();
    ResamplerPtr resampler;
    AudioFifoPtr fifo;
    int sampleRate = 0;
    int sampleFormat = AV_SAMPLE_FMT_NONE;
    bool ended = false;
};

AudioTrack::AudioTrack(const std::string& path) : AudioTrack(path, "--audio " + path) {}

AudioTrack::AudioTrack(const std::string& path, const std::string& name)
    : state_(std::make_unique<State>(path, name)) {}

AudioTrack::~AudioTrack() = default;

double AudioTrack::durationSeconds() {
    State& s = *state_;
    const AVStream* stream = s.format->streams[s.streamIndex];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        // Counted in ticks of the stream's time base: 441000 ticks of 1/44100 s are 10 s.
        return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    }
    if (s.format->duration != AV_NOPTS_VALUE && s.format->duration > 0) {
        return static_cast<double>(s.format->duration) / AV_TIME_BASE;
    }
    // Neither says: count the samples, then start again from the top.
    double seconds = 0;
    while (!s.ended) {
        s.decodeMore([&seconds](const AVFrame* frame) {
            seconds += static_cast<double>(frame->nb_samples) / frame->sample_rate;
        });
    }
    // This also drops the resampler and the queue, which is why convertTo() has to come after this
    // method.
    s.close();
    s.open();
    return seconds;
}

void AudioTrack::convertTo(int sampleRate, int sampleFormat) {
    State& s = *state_;
    s.sampleRate = sampleRate;
    s.sampleFormat = sampleFormat;
    // Left without settings: swr_convert_frame() takes them from the first frame in and the frame
    // that convert() prepares.
    s.resampler.reset(swr_alloc());
    // Two channels, as convert() asks for stereo; room for one sample is enough to start with,
    // since writes enlarge it.
    s.fifo.reset(av_audio_fifo_alloc(static_cast<AVSampleFormat>(sampleFormat), 2, 1));
    if (s.resampler == nullptr || s.fifo == nullptr) throw std::bad_alloc();
}

int AudioTrack::read(AVFrame* frame, int count) {
    State& s = *state_;
    while (av_audio_fifo_size(s.fifo.get()) < count && !s.ended) {
        s.decodeMore([&s](const AVFrame* decoded) { s.convert(decoded); });
        // Runs once, in the pass that reaches the end, because the loop stops when `ended` is set.
        // Without it the samples the resampler holds back would be lost from the end of the track.
        if (s.ended) s.convert(nullptr);
    }
    // With 1500 samples left and 1024 asked for each time, calls return 1024, then 476, then 0.
    const int available = std::min(count, av_audio_fifo_size(s.fifo.get()));
    if (available > 0 &&
        av_audio_fifo_read(s.fifo.get(), reinterpret_cast<void**>(frame->data), available) < available) {
        throw std::runtime_error(s.name + ": cannot queue its samples");
    }
    return available;
}

}  // namespace segue
