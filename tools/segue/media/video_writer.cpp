#include "tools/segue/media/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tools/segue/media/audio_track.h"
#include "tools/segue/base/errors.h"
#include "tools/segue/media/ffmpeg.h"
#include "tools/segue/media/ffmpeg_log.h"
#include "tools/segue/media/surface_io.h"
#include "tools/segue/media/webp_animation.h"

namespace segue {

namespace {

std::string lowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::string ffmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void check(int code, const std::string& what) {
    if (code < 0) throw std::runtime_error(what + ": " + ffmpegError(code));
}

// --quality 0..100 onto an encoder's constant-quality scale, where lower is better:
// 100 is the scale's best (0) and 0 its worst.
int constantRateFactor(int quality, int worst) {
    return static_cast<int>(std::lround(worst * (100.0 - quality) / 100.0));
}

}  // namespace

VideoFormat videoFormatFor(const std::string& path) {
    const std::string extension = lowerExtension(path);
    if (extension == ".mp4") return VideoFormat::Mp4;
    if (extension == ".mov") return VideoFormat::Mov;
    if (extension == ".mkv") return VideoFormat::Mkv;
    if (extension == ".webm") return VideoFormat::Webm;
    if (extension == ".webp") return VideoFormat::Webp;
    if (extension == ".gif") {
        throw UsageError("--out " + path +
                         ": GIF is not written (256 colours band every gradient and fade); use .mp4, "
                         ".mov, .mkv, .webm or .webp");
    }
    throw UsageError("--out " + path +
                     ": must end in .mp4, .mov or .mkv (H.264), .webm (VP9) or .webp (animated WebP)");
}

bool needsEvenSides(VideoFormat format) { return format != VideoFormat::Webp; }

bool takesAudio(VideoFormat format) { return format != VideoFormat::Webp; }

EncoderPreset encoderPresetNamed(const std::string& name) {
    if (name == "fast") return EncoderPreset::Fast;
    if (name == "medium") return EncoderPreset::Medium;
    if (name == "slow") return EncoderPreset::Slow;
    throw UsageError("--preset " + name + ": must be fast, medium or slow");
}

int encoderThreads(VideoFormat format) {
    const unsigned most = format == VideoFormat::Webm ? 16 : 4;
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, most));
}

FrameConverter::FrameConverter(uint32_t width, uint32_t height, uint32_t bitsPerPixel, bool toBgr0)
    : width_(width),
      height_(height),
      source_(bitsPerPixel == 16 ? AV_PIX_FMT_RGB565LE : AV_PIX_FMT_BGR0),
      target_(toBgr0 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_YUV420P) {
    context_ = makeScaler(static_cast<int>(width), static_cast<int>(height), static_cast<AVPixelFormat>(source_),
                          static_cast<int>(width), static_cast<int>(height), static_cast<AVPixelFormat>(target_));
    if (context_ == nullptr) throw std::runtime_error("libswscale: cannot convert frames of this size");
    // Full-range RGB in, limited-range BT.709 out: what the file is tagged with.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    if (target_ == AV_PIX_FMT_YUV420P)
        sws_setColorspaceDetails(context_.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
}

FramePtr FrameConverter::convert(ConstFrameView frame) {
    FramePtr out = allocFrame();
    out->format = target_;
    out->width = static_cast<int>(width_);
    out->height = static_cast<int>(height_);
    const bool rgb = target_ == AV_PIX_FMT_BGR0;
    out->color_range = rgb ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    out->colorspace = rgb ? AVCOL_SPC_RGB : AVCOL_SPC_BT709;
    out->color_primaries = AVCOL_PRI_BT709;
    out->color_trc = rgb ? AVCOL_TRC_IEC61966_2_1 : AVCOL_TRC_BT709;
    const FramePtr in = allocFrame();
    if (av_frame_get_buffer(out.get(), 0) < 0) throw std::bad_alloc();
    // The surface's memory as a frame of its own, without a copy.
    in->format = source_;
    in->width = static_cast<int>(width_);
    in->height = static_cast<int>(height_);
    in->data[0] = const_cast<uint8_t*>(frame.pixels());
    in->linesize[0] = static_cast<int>(frame.pitch());
    check(sws_scale_frame(context_.get(), out.get(), in.get()), "libswscale: cannot convert a frame");
    return out;
}

class VideoWriter::Backend {
public:
    virtual ~Backend() = default;
    virtual void addFrame(ConstFrameView frame) = 0;
    virtual void repeatFrame() = 0;
    virtual bool takesDecoded(const AVFrame&) const { return false; }
    virtual void addDecodedFrame(const AVFrame&) { throw std::logic_error("this video takes no decoded frames"); }
    virtual void finish() = 0;
};

namespace {

const char* containerName(VideoFormat format) {
    switch (format) {
        case VideoFormat::Mov: return "mov";
        case VideoFormat::Mkv: return "matroska";
        case VideoFormat::Webm: return "webm";
        default: return "mp4";
    }
}

// x264's own presets, from the one that keeps up with a live source to the one that
// squeezes hardest.
const char* x264Preset(EncoderPreset preset) {
    switch (preset) {
        case EncoderPreset::Fast: return "veryfast";
        case EncoderPreset::Slow: return "slow";
        default: return "medium";
    }
}

// FFV1 keeps every byte of bgr0 frames, on slices coded side by side, each with a
// checksum so a damaged file says where.
void setLossless(AVCodecContext* encoder, AVDictionary** options) {
    encoder->pix_fmt = AV_PIX_FMT_BGR0;
    encoder->color_range = AVCOL_RANGE_JPEG;
    encoder->colorspace = AVCOL_SPC_RGB;
    encoder->color_trc = AVCOL_TRC_IEC61966_2_1;
    encoder->level = 3;
    encoder->gop_size = 1;
    av_dict_set(options, "slices", "16", 0);
    av_dict_set(options, "slicecrc", "1", 0);
}

// H.264 (MP4, MOV, MKV), VP9 (WebM) or lossless FFV1 (MKV) through libavformat and
// libavcodec, with a soundtrack (AAC in MP4 and MOV, Opus in MKV and WebM, FLAC beside
// FFV1) when one is given.
class EncodedVideo final : public VideoWriter::Backend {
public:
    EncodedVideo(const std::string& path, const VideoSettings& settings)
        : converter_(settings.width, settings.height, settings.bitsPerPixel, settings.lossless), settings_(settings) {
        applyFfmpegLog();
        const bool vp9 = settings.format == VideoFormat::Webm;
        const char* encoderName = settings.lossless ? "ffv1" : vp9 ? "libvpx-vp9" : "libx264";
        const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
        if (codec == nullptr) throw std::runtime_error(std::string("this FFmpeg has no ") + encoderName + " encoder");
        AVFormatContext* format = nullptr;
        check(avformat_alloc_output_context2(&format, nullptr, containerName(settings.format), path.c_str()),
              "libavformat");
        format_.reset(format);
        stream_ = avformat_new_stream(format_.get(), nullptr);
        encoder_.reset(avcodec_alloc_context3(codec));
        if (stream_ == nullptr || encoder_ == nullptr) throw std::bad_alloc();

        const int fps = static_cast<int>(settings.fps);
        encoder_->width = static_cast<int>(settings.width);
        encoder_->height = static_cast<int>(settings.height);
        encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder_->time_base = AVRational{1, fps};
        encoder_->framerate = AVRational{fps, 1};
        encoder_->color_range = AVCOL_RANGE_MPEG;
        encoder_->colorspace = AVCOL_SPC_BT709;
        encoder_->color_primaries = AVCOL_PRI_BT709;
        encoder_->color_trc = AVCOL_TRC_BT709;
        encoder_->thread_count = encoderThreads(settings.format);
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        const int quality = settings.quality.value_or(kDefaultQuality);
        AVDictionary* options = nullptr;
        if (settings.lossless) {
            setLossless(encoder_.get(), &options);
        } else if (!vp9) {
            av_dict_set_int(&options, "crf", constantRateFactor(quality, 51), 0);
            av_dict_set(&options, "preset", x264Preset(settings.preset), 0);
            // x264 keeps every frame of its look-ahead (40 at medium, 60 at slow) in
            // its own padded planes, some 8.5 MB a frame at 1080p, and more for each
            // frame thread. 22 frames, decided on the encoding thread, keep what the
            // frame types and the macroblock tree gain within 0.4 dB at 1080p for some
            // 200 MB less; the fast preset looks only 10 ahead anyway.
            av_dict_set(&options, "x264-params",
                        settings.preset == EncoderPreset::Fast ? "sync-lookahead=0"
                                                               : "rc-lookahead=22:sync-lookahead=0",
                        0);
        } else {
            // Constant quality alone (no bitrate cap), rows encoded in parallel, at a
            // speed libvpx offers: its real-time mode, or good quality at two speeds.
            encoder_->bit_rate = 0;
            av_dict_set_int(&options, "crf", constantRateFactor(quality, 63), 0);
            av_dict_set(&options, "row-mt", "1", 0);
            av_dict_set(&options, "deadline", settings.preset == EncoderPreset::Fast ? "realtime" : "good", 0);
            av_dict_set(&options, "cpu-used",
                        settings.preset == EncoderPreset::Fast     ? "8"
                        : settings.preset == EncoderPreset::Medium ? "4"
                                                                   : "2",
                        0);
        }
        const int opened = avcodec_open2(encoder_.get(), codec, &options);
        av_dict_free(&options);
        check(opened, std::string("cannot start ") + encoderName);
        check(avcodec_parameters_from_context(stream_->codecpar, encoder_.get()), "libavcodec");
        stream_->time_base = encoder_->time_base;
        stream_->avg_frame_rate = encoder_->framerate;
        if (settings.sound) startAudio(settings);

        if (avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
            throw UsageError("--out: " + path + " cannot be written");
        }
        AVDictionary* muxing = nullptr;
        if (settings.format == VideoFormat::Mp4 || settings.format == VideoFormat::Mov) {
            av_dict_set(&muxing, "movflags", "+faststart", 0);
        }
        const int written = avformat_write_header(format_.get(), &muxing);
        av_dict_free(&muxing);
        check(written, "cannot start the file");
        packet_ = allocPacket();
    }

    void addFrame(ConstFrameView frame) override {
        last_ = converter_.convert(frame);
        send(last_.get());
    }

    // The encoder may keep a reference to a frame it was sent; the pixels are never
    // changed afterwards, so a held picture is sent again as it is.
    void repeatFrame() override { send(last_.get()); }

    bool takesDecoded(const AVFrame& frame) const override {
        // An untagged matrix is BT.709 from 720 rows up, as clips are converted.
        const bool bt709 = frame.colorspace == AVCOL_SPC_BT709 ||
                           (frame.colorspace == AVCOL_SPC_UNSPECIFIED && frame.height >= 720);
        const bool primaries = frame.color_primaries == AVCOL_PRI_BT709 ||
                               frame.color_primaries == AVCOL_PRI_UNSPECIFIED;
        const bool transfer = frame.color_trc == AVCOL_TRC_BT709 || frame.color_trc == AVCOL_TRC_UNSPECIFIED;
        return !settings_.lossless && frame.format == AV_PIX_FMT_YUV420P &&
               frame.width == static_cast<int>(settings_.width) && frame.height == static_cast<int>(settings_.height) &&
               frame.color_range != AVCOL_RANGE_JPEG && bt709 && primaries && transfer;
    }

    // A reference to the decoded pixels, without what the decoder said of its frame
    // type and side data: the encoder chooses its own frame types.
    void addDecodedFrame(const AVFrame& frame) override {
        last_.reset(av_frame_clone(&frame));
        if (last_ == nullptr) throw std::bad_alloc();
        while (last_->nb_side_data > 0) av_frame_remove_side_data(last_.get(), last_->side_data[0]->type);
        last_->pict_type = AV_PICTURE_TYPE_NONE;
        last_->key_frame = 0;
        last_->color_range = AVCOL_RANGE_MPEG;
        last_->colorspace = AVCOL_SPC_BT709;
        last_->color_primaries = AVCOL_PRI_BT709;
        last_->color_trc = AVCOL_TRC_BT709;
        last_->sample_aspect_ratio = AVRational{1, 1};
        send(last_.get());
    }

    void finish() override {
        check(avcodec_send_frame(encoder_.get(), nullptr), "cannot flush the encoder");
        writePackets(encoder_.get(), stream_);
        if (audioEncoder_ != nullptr) {
            encodeAudioUntil(audioSamples_, true);
            check(avcodec_send_frame(audioEncoder_.get(), nullptr), "cannot flush the sound encoder");
            writePackets(audioEncoder_.get(), audioStream_);
        }
        check(av_write_trailer(format_.get()), "cannot end the file");
        check(avio_closep(&format_->pb), "cannot close the file");
    }

private:
    static constexpr int kSampleRate = 48000;

    // The sound's encoder and stream: AAC beside H.264 in MP4 and MOV, Opus otherwise,
    // in stereo at 48 kHz, the track resampled to what the encoder takes.
    void startAudio(const VideoSettings& settings) {
        const bool aac = settings.format == VideoFormat::Mp4 || settings.format == VideoFormat::Mov;
        const char* encoderName = settings.lossless ? "flac" : aac ? "aac" : "libopus";
        const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
        if (codec == nullptr) throw std::runtime_error(std::string("this FFmpeg has no ") + encoderName + " encoder");
        track_ = settings.sound;
        audioStream_ = avformat_new_stream(format_.get(), nullptr);
        audioEncoder_.reset(avcodec_alloc_context3(codec));
        if (audioStream_ == nullptr || audioEncoder_ == nullptr) throw std::bad_alloc();
        audioEncoder_->sample_rate = kSampleRate;
        audioEncoder_->sample_fmt = settings.lossless ? AV_SAMPLE_FMT_S16
                                    : aac             ? AV_SAMPLE_FMT_FLTP
                                                      : AV_SAMPLE_FMT_FLT;
        const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&audioEncoder_->ch_layout, &stereo);
        if (!settings.lossless) audioEncoder_->bit_rate = aac ? 192000 : 128000;
        audioEncoder_->time_base = AVRational{1, kSampleRate};
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) audioEncoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(audioEncoder_.get(), codec, nullptr), std::string("cannot start ") + encoderName);
        check(avcodec_parameters_from_context(audioStream_->codecpar, audioEncoder_.get()), "libavcodec");
        audioStream_->time_base = audioEncoder_->time_base;
        track_->convertTo(kSampleRate, audioEncoder_->sample_fmt);
        audioSamples_ = static_cast<int64_t>(settings.frames) * kSampleRate / settings.fps;
        fadeSamples_ = std::clamp<int64_t>(std::llround(settings.fadeSeconds * kSampleRate), 1,
                                           std::max<int64_t>(audioSamples_, 1));
        frameSamples_ = audioEncoder_->frame_size > 0 ? audioEncoder_->frame_size : 1024;
        sound_ = allocFrame();
        // Matroska takes the encoder's priming samples (Opus's 312) as coming before the
        // first timestamp and shifts every stream by them where they do not; counted in,
        // the sound and the pictures start together. MP4 says so in its edit list.
        const bool matroska = settings.format == VideoFormat::Mkv || settings.format == VideoFormat::Webm;
        primingOffset_ = matroska ? audioEncoder_->initial_padding : 0;
    }

    // Encodes the sound up to sample `until` in whole encoder frames, and at the end the
    // part frame left over; samples past the track's end are silence, and the last
    // `fadeSamples_` fade out to nothing.
    void encodeAudioUntil(int64_t until, bool last) {
        until = std::min(until, audioSamples_);
        while (audioDone_ < until) {
            const int count = static_cast<int>(std::min<int64_t>(frameSamples_, until - audioDone_));
            if (count < frameSamples_ && !last) return;
            av_frame_unref(sound_.get());
            sound_->format = audioEncoder_->sample_fmt;
            sound_->sample_rate = kSampleRate;
            check(av_channel_layout_copy(&sound_->ch_layout, &audioEncoder_->ch_layout), "libavutil");
            // A small last frame only where the encoder takes one; otherwise silence pads it.
            const bool small = (audioEncoder_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
            sound_->nb_samples = small ? count : frameSamples_;
            check(av_frame_get_buffer(sound_.get(), 0), "libavutil");
            const int read = track_->read(sound_.get(), count);
            av_samples_set_silence(sound_->data, read, sound_->nb_samples - read, 2, audioEncoder_->sample_fmt);
            fadeOut(sound_.get(), count);
            sound_->pts = audioDone_ + primingOffset_;
            audioDone_ += count;
            check(avcodec_send_frame(audioEncoder_.get(), sound_.get()), "cannot encode the sound");
            writePackets(audioEncoder_.get(), audioStream_);
        }
    }

    // Scales the frame's first `count` samples along the fade at the end: floats, or
    // 16-bit samples for FLAC.
    void fadeOut(AVFrame* frame, int count) const {
        const int64_t fadeStart = audioSamples_ - fadeSamples_;
        const auto format = static_cast<AVSampleFormat>(frame->format);
        const bool planar = av_sample_fmt_is_planar(format) != 0;
        for (int i = 0; i < count; ++i) {
            const int64_t at = audioDone_ + i;
            if (at < fadeStart) continue;
            const auto gain = static_cast<float>(audioSamples_ - at) / static_cast<float>(fadeSamples_);
            for (int channel = 0; channel < 2; ++channel) {
                const size_t index = planar ? static_cast<size_t>(i) : static_cast<size_t>(i) * 2 + channel;
                uint8_t* plane = frame->data[planar ? channel : 0];
                if (format == AV_SAMPLE_FMT_S16) {
                    int16_t* sample = reinterpret_cast<int16_t*>(plane) + index;
                    *sample = static_cast<int16_t>(std::lround(*sample * gain));
                } else {
                    reinterpret_cast<float*>(plane)[index] *= gain;
                }
            }
        }
    }

    void send(AVFrame* frame) {
        frame->pts = nextPts_++;
        check(avcodec_send_frame(encoder_.get(), frame), "cannot encode a frame");
        writePackets(encoder_.get(), stream_);
        // The sound keeps pace with the pictures, so the muxer interleaves both as they come.
        if (audioEncoder_ != nullptr) encodeAudioUntil(nextPts_ * kSampleRate / settings_.fps, false);
    }

    void writePackets(AVCodecContext* encoder, AVStream* stream) {
        for (;;) {
            const int received = avcodec_receive_packet(encoder, packet_.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            check(received, "cannot encode a frame");
            av_packet_rescale_ts(packet_.get(), encoder->time_base, stream->time_base);
            packet_->stream_index = stream->index;
            check(av_interleaved_write_frame(format_.get(), packet_.get()), "cannot write the file");
        }
    }

    FrameConverter converter_;
    VideoSettings settings_;
    OutputFormatPtr format_;
    AVStream* stream_ = nullptr;
    CodecContextPtr encoder_;
    PacketPtr packet_;
    FramePtr last_;
    int64_t nextPts_ = 0;

    std::shared_ptr<SoundSource> track_;
    AVStream* audioStream_ = nullptr;
    CodecContextPtr audioEncoder_;
    FramePtr sound_;
    int64_t audioSamples_ = 0;  // the whole video's length
    int64_t fadeSamples_ = 1;
    int64_t audioDone_ = 0;
    int64_t primingOffset_ = 0;  // added to the sound's timestamps
    int frameSamples_ = 1024;
};

// The animated WebP that `segue preview` writes, or a lossy one at a quality. libwebp assembles the file only at the
// end, so its encoded frames (not the pictures) stay in memory until then.
class WebpVideo final : public VideoWriter::Backend {
public:
    WebpVideo(const std::string& path, const VideoSettings& settings)
        : path_(path), fps_(settings.fps), animation_(settings.width, settings.height, settings.quality) {}

    void addFrame(ConstFrameView frame) override {
        animation_.addFrame(surfaceToPicture(frame), startMs(frames_));
        ++frames_;
    }

    // A frame shown for several frame times is one frame of the animation.
    void repeatFrame() override { ++frames_; }

    void finish() override {
        const std::vector<uint8_t> bytes = animation_.finish(startMs(frames_));
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) throw UsageError("--out: " + path_ + " cannot be written (disk full?)");
    }

private:
    int startMs(uint64_t frame) const { return static_cast<int>(frame * 1000 / fps_); }

    std::string path_;
    uint32_t fps_;
    WebpAnimation animation_;
    uint64_t frames_ = 0;
};

}  // namespace

VideoWriter::VideoWriter(const std::string& path, const VideoSettings& settings) {
    if (settings.format == VideoFormat::Webp) {
        backend_ = std::make_unique<WebpVideo>(path, settings);
    } else {
        backend_ = std::make_unique<EncodedVideo>(path, settings);
    }
}

VideoWriter::~VideoWriter() = default;

void VideoWriter::addFrame(ConstFrameView frame) { backend_->addFrame(frame); }

void VideoWriter::repeatFrame() { backend_->repeatFrame(); }

bool VideoWriter::takesDecoded(const AVFrame& frame) const { return backend_->takesDecoded(frame); }

void VideoWriter::addDecodedFrame(const AVFrame& frame) { backend_->addDecodedFrame(frame); }

void VideoWriter::finish() { backend_->finish(); }

}  // namespace segue
