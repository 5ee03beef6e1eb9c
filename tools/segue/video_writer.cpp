/*
 * Writes a run of frames of one size to a video file through one of two backends, chosen by
 * format: FFmpeg's libraries for MP4 and WebM, or a WebP animation. The format comes from the
 * path's extension; after that a caller adds a frame, adds or repeats more, and finishes to
 * complete the file. For FFmpeg, each surface is converted to YUV, numbered and sent to the
 * encoder, and the packets that are ready go straight to the muxer. For WebP, pictures join the
 * animation at times worked out from the frame count. Errors are thrown, as UsageError where the
 * output path is at fault.
 */
#include "tools/segue/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/segue/errors.h"
#include "tools/segue/surface_io.h"
#include "tools/segue/webp_animation.h"

namespace segue {

namespace {

// The result keeps its dot, and a dot before the last slash belongs to a directory: "a/Clip.MP4"
// gives ".mp4", while "out.d/clip" gives "".
std::string lowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot);
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // unsigned parameter.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::string ffmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// FFmpeg's calls report failure as a negative number; zero and positive results pass.
void check(int code, const std::string& what) {
    if (code < 0) throw std::runtime_error(what + ": " + ffmpegError(code));
}

// --quality 0..100 onto an encoder's constant-quality scale, where lower is better:
// 100 is the scale's best (0) and 0 its worst.
int constantRateFactor(int quality, int worst) {
    // Quality 75 gives 51 * 25 / 100 = 12.75, so 13, on a scale whose worst is 51, and 16 on one
    // whose worst is 63.
    return static_cast<int>(std::lround(worst * (100.0 - quality) / 100.0));
}

}  // namespace

VideoFormat videoFormatFor(const std::string& path) {
    const std::string extension = lowerExtension(path);
    if (extension == ".mp4") return VideoFormat::Mp4;
    if (extension == ".webm") return VideoFormat::Webm;
    if (extension == ".webp") return VideoFormat::Webp;
    if (extension == ".gif") {
        throw UsageError("--out " + path + ": GIF is not written (256 colours band every gradient and fade); use .mp4, "
                         ".webm or .webp");
    }
    throw UsageError("--out " + path + ": must end in .mp4 (H.264), .webm (VP9) or .webp (animated WebP)");
}

// MP4 and WebM frames are stored as 4:2:0, with one colour sample for each two by two block of
// pixels.
bool needsEvenSides(VideoFormat format) { return format != VideoFormat::Webp; }

// A depth of 16 is read as little-endian RGB565, any other as four bytes a pixel: blue, green, red
// and one ignored. Both sides of the conversion have the same size, so nothing is scaled.
FrameConverter::FrameConverter(uint32_t width, uint32_t height, uint32_t bitsPerPixel)
    : width_(width), height_(height), source_(bitsPerPixel == 16 ? AV_PIX_FMT_RGB565LE : AV_PIX_FMT_BGR0) {
    context_ = sws_alloc_context();
    if (context_ == nullptr) throw std::bad_alloc();
    av_opt_set_int(context_, "srcw", width, 0);
    av_opt_set_int(context_, "srch", height, 0);
    av_opt_set_int(context_, "src_format", source_, 0);
    av_opt_set_int(context_, "dstw", width, 0);
    av_opt_set_int(context_, "dsth", height, 0);
    av_opt_set_int(context_, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(context_, "sws_flags", SWS_BILINEAR, 0);
    // Bands of rows converted side by side, one a core.
    av_opt_set_int(context_, "threads", 0, 0);
    // The destructor does not run when a constructor throws, so the context is freed here first.
    if (sws_init_context(context_, nullptr, nullptr) < 0) {
        sws_freeContext(context_);
        throw std::runtime_error("libswscale: cannot convert frames of this size");
    }
    // Full-range RGB in, limited-range BT.709 out: what the file is tagged with.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // The 1 and the first 0 after the tables mean full range in and limited range out. Brightness
    // stays at 0, and contrast and saturation at 1.0, which is 1 << 16 in 16.16 fixed point.
    sws_setColorspaceDetails(context_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
}

FrameConverter::~FrameConverter() { sws_freeContext(context_); }

// Returns a new frame with its own buffers on each call, which the caller must free. Reusing one
// frame would change pixels the encoder may still refer to.
AVFrame* FrameConverter::convert(const MemorySurface& frame) {
    AVFrame* out = av_frame_alloc();
    if (out == nullptr) throw std::bad_alloc();
    out->format = AV_PIX_FMT_YUV420P;
    out->width = static_cast<int>(width_);
    out->height = static_cast<int>(height_);
    out->color_range = AVCOL_RANGE_MPEG;
    out->colorspace = AVCOL_SPC_BT709;
    out->color_primaries = AVCOL_PRI_BT709;
    out->color_trc = AVCOL_TRC_BT709;
    AVFrame* in = av_frame_alloc();
    if (in == nullptr || av_frame_get_buffer(out, 0) < 0) {
        av_frame_free(&in);
        av_frame_free(&out);
        throw std::bad_alloc();
    }
    // The surface's memory as a frame of its own, without a copy.
    in->format = source_;
    in->width = static_cast<int>(width_);
    in->height = static_cast<int>(height_);
    // The cast is there because AVFrame has no const data pointer; the source is only read. The
    // frame holds no buffer reference, so freeing it leaves the surface's memory alone.
    in->data[0] = const_cast<uint8_t*>(frame.pixels());
    in->linesize[0] = static_cast<int>(frame.pitch());
    const int converted = sws_scale_frame(context_, out, in);
    av_frame_free(&in);
    if (converted < 0) {
        // The check below always throws here, so the output frame has to be freed before it.
        av_frame_free(&out);
        check(converted, "libswscale: cannot convert a frame");
    }
    return out;
}

// What both kinds of file offer the writer. repeatFrame counts on an earlier addFrame, and finish
// comes last, once.
class VideoWriter::Backend {
public:
    virtual ~Backend() = default;
    virtual void addFrame(const MemorySurface& frame) = 0;
    virtual void repeatFrame() = 0;
    virtual void finish() = 0;
};

namespace {

// H.264 in MP4 or VP9 in WebM through libavformat and libavcodec.
class EncodedVideo final : public VideoWriter::Backend {
public:
    EncodedVideo(const std::string& path, const VideoSettings& settings)
        : converter_(settings.width, settings.height, settings.bitsPerPixel) {
        // segue reports what goes wrong itself, on one line; the libraries' chatter
        // about their settings is not for the person running it.
        av_log_set_level(AV_LOG_QUIET);
        const bool mp4 = settings.format == VideoFormat::Mp4;
        const char* encoderName = mp4 ? "libx264" : "libvpx-vp9";
        const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
        if (codec == nullptr) throw std::runtime_error(std::string("this FFmpeg has no ") + encoderName + " encoder");
        check(avformat_alloc_output_context2(&format_, nullptr, mp4 ? "mp4" : "webm", path.c_str()),
              "libavformat");
        stream_ = avformat_new_stream(format_, nullptr);
        encoder_ = avcodec_alloc_context3(codec);
        if (stream_ == nullptr || encoder_ == nullptr) throw std::bad_alloc();

        const int fps = static_cast<int>(settings.fps);
        encoder_->width = static_cast<int>(settings.width);
        encoder_->height = static_cast<int>(settings.height);
        encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick is one frame, so a frame's timestamp is simply its number.
        encoder_->time_base = AVRational{1, fps};
        encoder_->framerate = AVRational{fps, 1};
        encoder_->color_range = AVCOL_RANGE_MPEG;
        encoder_->colorspace = AVCOL_SPC_BT709;
        encoder_->color_primaries = AVCOL_PRI_BT709;
        encoder_->color_trc = AVCOL_TRC_BT709;
        // Containers with this flag keep the codec's headers once, outside the packets. The
        // encoder must know before it is opened.
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        AVDictionary* options = nullptr;
        if (mp4) {
            av_dict_set_int(&options, "crf", constantRateFactor(settings.quality, 51), 0);
        } else {
            // Constant quality alone (no bitrate cap), rows encoded in parallel, at the
            // speed libvpx suggests for files made on the spot.
            encoder_->bit_rate = 0;
            av_dict_set_int(&options, "crf", constantRateFactor(settings.quality, 63), 0);
            av_dict_set(&options, "row-mt", "1", 0);
            av_dict_set(&options, "deadline", "good", 0);
            av_dict_set(&options, "cpu-used", "4", 0);
        }
        // Opening leaves the options it did not recognise in the dictionary, which is freed before
        // the check so that a throw does not leak it.
        const int opened = avcodec_open2(encoder_, codec, &options);
        av_dict_free(&options);
        check(opened, std::string("cannot start ") + encoderName);
        // Copied after opening, since that is when the encoder fills in its headers.
        check(avcodec_parameters_from_context(stream_->codecpar, encoder_), "libavcodec");
        // Only a hint: writing the header may put the muxer's own time base here, which is why
        // writePackets rescales.
        stream_->time_base = encoder_->time_base;
        stream_->avg_frame_rate = encoder_->framerate;

        if (avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
            throw UsageError("--out: " + path + " cannot be written");
        }
        AVDictionary* muxing = nullptr;
        // Moves the index to the front when the file is ended, so that playback can begin before
        // the whole file has arrived.
        if (mp4) av_dict_set(&muxing, "movflags", "+faststart", 0);
        const int written = avformat_write_header(format_, &muxing);
        av_dict_free(&muxing);
        check(written, "cannot start the file");
        packet_ = av_packet_alloc();
        if (packet_ == nullptr) throw std::bad_alloc();
    }

    ~EncodedVideo() override {
        av_frame_free(&last_);
        av_packet_free(&packet_);
        avcodec_free_context(&encoder_);
        if (format_ != nullptr) avio_closep(&format_->pb);
        avformat_free_context(format_);
    }

    void addFrame(const MemorySurface& frame) override {
        // Drops this object's reference alone; an encoder still using the frame holds its own.
        av_frame_free(&last_);
        last_ = converter_.convert(frame);
        send(last_);
    }

    // The encoder may keep a reference to a frame it was sent; the pixels are never
    // changed afterwards, so a held picture is sent again as it is.
    void repeatFrame() override { send(last_); }

    void finish() override {
        // A null frame tells the encoder that no more will come, so that it gives up the packets
        // it held back. They must be written before the trailer.
        check(avcodec_send_frame(encoder_, nullptr), "cannot flush the encoder");
        writePackets();
        check(av_write_trailer(format_), "cannot end the file");
        // Closing writes out what is still buffered, so a full disk may show only here. It also
        // clears the pointer, which makes the destructor's close do nothing.
        check(avio_closep(&format_->pb), "cannot close the file");
    }

private:
    void send(AVFrame* frame) {
        frame->pts = nextPts_++;
        check(avcodec_send_frame(encoder_, frame), "cannot encode a frame");
        writePackets();
    }

    // Takes packets until the encoder wants more input (EAGAIN) or is fully flushed (EOF).
    // Emptying it after every send keeps it ready for the next frame; getting no packet at all is
    // normal, as encoders look ahead.
    void writePackets() {
        for (;;) {
            const int received = avcodec_receive_packet(encoder_, packet_);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            check(received, "cannot encode a frame");
            // From ticks of 1/30 s to a stream counting milliseconds, timestamp 3 becomes 100.
            av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            // The muxer takes over the packet's data and leaves it blank, ready for the next
            // receive.
            check(av_interleaved_write_frame(format_, packet_), "cannot write the file");
        }
    }

    FrameConverter converter_;
    AVFormatContext* format_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* encoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* last_ = nullptr;
    // Counts repeated frames too, so a held picture takes up its full time.
    int64_t nextPts_ = 0;
};

// The animated WebP that `segue preview` writes. libwebp assembles the file only at the
// end, so its encoded frames (not the pictures) stay in memory until then.
class WebpVideo final : public VideoWriter::Backend {
public:
    WebpVideo(const std::string& path, const VideoSettings& settings)
        : path_(path), fps_(settings.fps), animation_(settings.width, settings.height) {}

    void addFrame(const MemorySurface& frame) override {
        // Before the increment the count is this frame's index; in finish it is the total, and so
        // the end time.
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
        // A failed open, write or close each leaves the stream in a failed state, so one test
        // after closing covers all three.
        if (!out) throw UsageError("--out: " + path_ + " cannot be written (disk full?)");
    }

private:
    // Worked out from the frame number instead of adding up rounded lengths, so rounding never
    // builds up: at 30 frames a second the starts are 0, 33, 66 and 100 ms.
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

// Defined here, after Backend, because the owning pointer needs the complete type to delete it.
VideoWriter::~VideoWriter() = default;

void VideoWriter::addFrame(const MemorySurface& frame) { backend_->addFrame(frame); }

void VideoWriter::repeatFrame() { backend_->repeatFrame(); }

void VideoWriter::finish() { backend_->finish(); }

}  // namespace segue
