#include "tools/segue/media/clip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "tools/segue/base/errors.h"
#include "tools/segue/media/ffmpeg.h"
#include "tools/segue/media/ffmpeg_log.h"
#include "tools/segue/media/resample.h"
#include "tools/segue/media/surface_io.h"

namespace segue {

namespace {

// A clip's frames that come more than this long before its length are a file cut short;
// a variable-rate clip may hold one frame long, but not this long.
constexpr double kMostMissingSeconds = 1.0;
// Decoding threads of each clip; at most two clips are open at once.
constexpr int kDecoderThreads = 8;

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

// FFmpeg reads pictures too, one by one or as animations: those are not clips.
bool readsPictures(const std::string& demuxer) {
    return demuxer == "image2" || demuxer == "gif" ||
           (demuxer.size() > 5 && demuxer.compare(demuxer.size() - 5, 5, "_pipe") == 0);
}

// The demuxer FFmpeg finds for the file's first bytes alone, read as it reads them when
// it opens a file, but without the file's name: FFmpeg's lists of extensions name text
// and sound files as containers' and leave out many clips'. nullptr when none fits.
const AVInputFormat* demuxerByContent(const std::string& path) {
    AVIOContext* opened = nullptr;
    if (avio_open(&opened, path.c_str(), AVIO_FLAG_READ) < 0) return nullptr;
    const IoContextPtr file(opened);
    const AVInputFormat* demuxer = nullptr;
    if (av_probe_input_buffer2(file.get(), &demuxer, "", nullptr, 0, 0) < 0) demuxer = nullptr;
    return demuxer;
}

enum class MoovAtom { Whole, CutShort, Missing };

// Whether an MP4 or MOV file holds the moov atom that indexes its frames, among its
// top-level atoms: whole, begun but cut short by the file's end, or not at all.
MoovAtom moovAtomOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const auto fileSize = static_cast<uint64_t>(std::max<std::streamoff>(0, in.tellg()));
    uint64_t at = 0;
    uint8_t header[16];
    const auto bigEndian = [&header](int from, int bytes) {
        uint64_t value = 0;
        for (int i = from; i < from + bytes; ++i) value = value << 8 | header[i];
        return value;
    };
    while (at + 8 <= fileSize && in.seekg(static_cast<std::streamoff>(at)) &&
           in.read(reinterpret_cast<char*>(header), 8)) {
        uint64_t size = bigEndian(0, 4);
        if (size == 1) {
            if (!in.read(reinterpret_cast<char*>(header + 8), 8)) break;
            size = bigEndian(8, 8);
        } else if (size == 0) {
            size = fileSize - at;  // runs to the end of the file
        }
        if (std::memcmp(header + 4, "moov", 4) == 0)
            return at + size <= fileSize ? MoovAtom::Whole : MoovAtom::CutShort;
        if (size < 8) break;
        at += size;
    }
    return MoovAtom::Missing;
}

// A clip that FFmpeg cannot open, named by what is wrong with it where that is known:
// an MP4 or MOV without its index is a file cut short, or one whose camera or encoder
// never finished it.
[[noreturn]] void throwUnopened(const std::string& path) {
    const AVInputFormat* demuxer = demuxerByContent(path);
    if (demuxer != nullptr && std::string(demuxer->name).rfind("mov", 0) == 0) {
        switch (moovAtomOf(path)) {
            case MoovAtom::Missing: throw UsageError(path + ": no moov atom: the file was cut short or never finished");
            case MoovAtom::CutShort: throw UsageError(path + ": its moov atom is cut short: the file was cut short");
            case MoovAtom::Whole: break;
        }
    }
    throw UsageError(path + ": not a PNG, JPEG, WebP or TIFF picture, nor a video clip FFmpeg reads");
}

// A time span in seconds, empty until it holds a packet.
struct Span {
    double start = std::numeric_limits<double>::infinity();
    double end = -std::numeric_limits<double>::infinity();
};

// How far a clip's packets reach, in seconds from its start: its video's, and the
// whole file's (any stream's).
struct PacketReach {
    double videoSeconds = 0;
    double fileSeconds = 0;
};

// The lengths a container states for its video and for the whole file; 0 where it
// states none.
struct StatedLength {
    double videoSeconds = 0;
    double fileSeconds = 0;
};

// A frame of the stream's rate in its time base, for the packets that do not say how
// long they last; 0 for a stream without a rate.
int64_t frameTicks(const AVStream& stream) {
    const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    return rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), stream.time_base) : 0;
}

// The container and the decoder of a clip's best video stream, opened and checked.
struct OpenClip {
    explicit OpenClip(const std::string& path)
        : path(path), opened(openDecoder(path, AVMEDIA_TYPE_VIDEO, checks(path))) {
        format = opened.format.get();
        decoder = opened.decoder.get();
        stream = opened.stream;
        streamIndex = opened.streamIndex;
    }

    static DecoderChecks checks(const std::string& path) {
        DecoderChecks checks;
        checks.refuse = [&path](DecoderProblem problem, const AVStream* stream, const AVCodec* codec) {
            switch (problem) {
                case DecoderProblem::Unopened: throwUnopened(path);
                case DecoderProblem::NoStreamInfo:
                    throw UsageError(path + ": a broken video clip (its streams cannot be read)");
                case DecoderProblem::NoStream: throw UsageError(path + ": a file with no video in it");
                case DecoderProblem::NoDecoder:
                    throw UsageError(path + ": its video (" + avcodec_get_name(stream->codecpar->codec_id) +
                                     ") has no decoder in this FFmpeg");
                case DecoderProblem::CannotDecode:
                    throw UsageError(path + ": its video (" + codec->name + ") cannot be decoded");
            }
        };
        checks.checkContainer = [&path](const AVFormatContext& format) {
            const std::string demuxer = format.iformat->name;
            if (readsPictures(demuxer)) {
                throw UsageError(path +
                                 ": not a PNG, JPEG, WebP or TIFF picture, nor a video clip (FFmpeg reads it as " +
                                 demuxer + " pictures)");
            }
        };
        checks.checkStream = [&path](const AVStream& stream) {
            if (stream.codecpar->width <= 0 || stream.codecpar->height <= 0) {
                throw UsageError(path + ": its video has no size");
            }
            if (uint64_t(stream.codecpar->width) * uint64_t(stream.codecpar->height) > kMaxPicturePixels) {
                throw UsageError(path + ": its frames are too large (" + std::to_string(stream.codecpar->width) + "x" +
                                 std::to_string(stream.codecpar->height) + ")");
            }
        };
        checks.threads = kDecoderThreads;
        return checks;
    }

    // Degrees clockwise the frames are turned to be shown, from the display matrix that
    // phones write, to the nearest quarter turn.
    int rotation() const {
        const auto* matrix =
            reinterpret_cast<const int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
        if (matrix == nullptr) return 0;
        const double anticlockwise = av_display_rotation_get(matrix);
        if (std::isnan(anticlockwise)) return 0;
        const long quarters = std::lround(-anticlockwise / 90.0);
        return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
    }

    // How far the packets reach, read through once, demuxing only: the video stream's
    // from its start, and the file's from its earliest packet to the end of the last of
    // any stream. A packet that does not say how long it lasts lasts a frame of its
    // stream's rate.
    PacketReach readPacketReach() {
        const PacketPtr packetHandle = allocPacket();
        AVPacket* packet = packetHandle.get();
        std::vector<Span> spans(format->nb_streams);
        while (av_read_frame(format, packet) >= 0) {
            const int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            // Streams of MPEG-TS and PS may first appear mid-file.
            if (at != AV_NOPTS_VALUE && packet->stream_index >= 0 &&
                static_cast<unsigned>(packet->stream_index) < format->nb_streams) {
                if (spans.size() < format->nb_streams) spans.resize(format->nb_streams);
                const AVStream& of = *format->streams[packet->stream_index];
                const int64_t lasts = packet->duration > 0 ? packet->duration : frameTicks(of);
                const double tick = av_q2d(of.time_base);
                Span& span = spans[static_cast<size_t>(packet->stream_index)];
                span.start = std::min(span.start, static_cast<double>(at) * tick);
                span.end = std::max(span.end, static_cast<double>(at + lasts) * tick);
            }
            av_packet_unref(packet);
        }
        PacketReach reach;
        const Span& video = spans[static_cast<size_t>(streamIndex)];
        if (video.end > video.start) {
            const double start = stream->start_time != AV_NOPTS_VALUE
                                     ? static_cast<double>(stream->start_time) * av_q2d(stream->time_base)
                                     : video.start;
            reach.videoSeconds = video.end - std::min(start, video.start);
        }
        Span file;
        for (const Span& span : spans) {
            file.start = std::min(file.start, span.start);
            file.end = std::max(file.end, span.end);
        }
        if (file.end > file.start) {
            const double start = format->start_time != AV_NOPTS_VALUE
                                     ? static_cast<double>(format->start_time) / AV_TIME_BASE
                                     : file.start;
            reach.fileSeconds = file.end - std::min(start, file.start);
        }
        return reach;
    }

    // The length the container states in its header or index, whatever the file holds:
    // an AVI counts its video's frames (FFmpeg measures an AVI without an index from its
    // packets, so its durations are no statement); MP4 and MOV give their moov's
    // durations, Matroska and WebM their segment's. Nothing for a length FFmpeg found
    // from the last packets' times (MPEG-TS and PS state none) or guessed from the bit
    // rate.
    StatedLength statedLength() const {
        StatedLength stated;
        if (std::string(format->iformat->name) == "avi") {
            // Each of an AVI's video frames lasts one tick of its stream's time base.
            if (stream->nb_frames > 0)
                stated.videoSeconds = static_cast<double>(stream->nb_frames) * av_q2d(stream->time_base);
            return stated;
        }
        if (format->duration_estimation_method != AVFMT_DURATION_FROM_STREAM) return stated;
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
            stated.videoSeconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        }
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
            stated.fileSeconds = static_cast<double>(format->duration) / AV_TIME_BASE;
        }
        return stated;
    }

    // The stream's length from the container, or as far as its packets reach when it
    // does not say.
    double durationSeconds(const PacketReach& reach) const {
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
            return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        }
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
            return static_cast<double>(format->duration) / AV_TIME_BASE;
        }
        return reach.videoSeconds;
    }

    std::string path;
    OpenedDecoder opened;
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    AVStream* stream = nullptr;
    int streamIndex = -1;
};

// The width a frame is shown at, its pixels' shape applied: wider for wide pixels.
uint32_t shownWidth(uint32_t width, AVRational pixelShape) {
    if (pixelShape.num <= 0 || pixelShape.den <= 0) return width;
    return static_cast<uint32_t>(std::max<int64_t>(1, av_rescale(width, pixelShape.num, pixelShape.den)));
}

bool swapsSides(int rotation) { return rotation == 90 || rotation == 270; }

// The Exif orientation that turns the stored frame by the rotation.
int orientationOf(int rotation) {
    switch (rotation) {
        case 90: return 6;
        case 180: return 3;
        case 270: return 8;
        default: return 1;
    }
}

// libswscale's matrix for the frame's colours; unsaid, HD sizes are BT.709 and smaller
// ones BT.601, as players assume.
int swsMatrixOf(const AVFrame& frame) {
    switch (frame.colorspace) {
        case AVCOL_SPC_BT709: return SWS_CS_ITU709;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
        case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
        case AVCOL_SPC_FCC: return SWS_CS_FCC;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
        default: return frame.height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

bool fullRange(const AVFrame& frame) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    return frame.color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}

// A converter of frames like `frame` to `format` at width x height, on bands of rows
// side by side, one a core. HDR (PQ or HLG) is taken as it is stored, through its own
// matrix, without tone mapping.
ScalerPtr frameScaler(const AVFrame& frame, AVPixelFormat format, uint32_t width, uint32_t height) {
    ScalerPtr scaler = makeScaler(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                  static_cast<int>(width), static_cast<int>(height), format);
    if (scaler == nullptr) return nullptr;
    sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(swsMatrixOf(frame)), fullRange(frame) ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    return scaler;
}

// Refuses a clip whose container states a length well beyond what its packets reach:
// a file cut short, however its header reads.
void checkComplete(const std::string& path, const PacketReach& reach, const StatedLength& stated) {
    const auto refuse = [&path](double holds, double says) {
        throw UsageError(path + ": the file is cut short: it holds " + secondsText(holds) + " of the " +
                         secondsText(says) + " it says it lasts");
    };
    if (stated.videoSeconds > reach.videoSeconds + kMostMissingSeconds) refuse(reach.videoSeconds, stated.videoSeconds);
    if (stated.fileSeconds > reach.fileSeconds + kMostMissingSeconds) refuse(reach.fileSeconds, stated.fileSeconds);
}

}  // namespace

ClipInfo probeClip(const std::string& path) {
    OpenClip clip(path);
    ClipInfo info;
    info.rotation = clip.rotation();
    const AVCodecParameters& codec = *clip.stream->codecpar;
    const uint32_t width =
        shownWidth(static_cast<uint32_t>(codec.width), av_guess_sample_aspect_ratio(clip.format, clip.stream, nullptr));
    const auto height = static_cast<uint32_t>(codec.height);
    info.width = swapsSides(info.rotation) ? height : width;
    info.height = swapsSides(info.rotation) ? width : height;
    AVRational rate = clip.stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = clip.stream->r_frame_rate;
    info.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    const PacketReach reach = clip.readPacketReach();
    checkComplete(path, reach, clip.statedLength());
    info.durationSeconds = clip.durationSeconds(reach);
    if (!(info.durationSeconds > 0)) throw UsageError(path + ": a video clip of no length");
    const AVCodec* soundCodec = nullptr;
    const int sound = av_find_best_stream(clip.format, AVMEDIA_TYPE_AUDIO, -1, clip.streamIndex, &soundCodec, 0);
    info.hasSound = sound >= 0 && soundCodec != nullptr;
    if (info.hasSound) {
        const AVStream* audio = clip.format->streams[sound];
        const auto startOf = [](const AVStream* stream) {
            return stream->start_time == AV_NOPTS_VALUE
                       ? 0.0
                       : static_cast<double>(stream->start_time) * av_q2d(stream->time_base);
        };
        info.soundLeadSeconds = startOf(audio) - startOf(clip.stream);
    }
    return info;
}

bool holdsVideoClip(const std::string& path) {
    applyFfmpegLog();
    const AVInputFormat* demuxer = demuxerByContent(path);
    if (demuxer == nullptr || readsPictures(demuxer->name)) return false;
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), demuxer, nullptr) < 0) return false;
    const InputFormatPtr file(opened);
    AVFormatContext* format = file.get();
    // MPEG-TS and PS name their streams only as their packets come.
    if (format->nb_streams == 0 || (format->ctx_flags & AVFMTCTX_NOHEADER) != 0)
        avformat_find_stream_info(format, nullptr);
    bool video = false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream& stream = *format->streams[i];
        if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
            video = true;
        }
    }
    return video;
}

// The open clip, the frame shown and the next one decoded, and the conversion of the
// frames into the slideshow's.
struct ClipFrames::Decoder {
    Decoder(const std::string& path, const ClipInfo& info, const FrameFit& fit, double inSeconds)
        : clip(path), fit(fit), rotation(info.rotation), lengthSeconds(info.durationSeconds) {
        if (inSeconds > 0) seekTo(inSeconds);
    }

    // Starts from the key frame at or before `seconds` of the clip, its frames' times
    // counted from the stream's start so that the trim falls where it says.
    void seekTo(double seconds) {
        const AVStream& stream = *clip.stream;
        const int64_t start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
        inTicks = static_cast<int64_t>(std::llround(seconds / av_q2d(stream.time_base)));
        firstPts = start;
        if (av_seek_frame(clip.format, clip.streamIndex, start + inTicks, AVSEEK_FLAG_BACKWARD) < 0) {
            throw UsageError(clip.path + ": cannot be played from " + secondsText(seconds) +
                             " (in=): it does not seek");
        }
    }

    [[noreturn]] void fail(const std::string& why) const {
        throw UsageError(clip.path + ": " + why + ", after " + secondsText(lastSeconds) + " of its " +
                         secondsText(lengthSeconds));
    }

    // Decodes the clip's next frame into `next`; false at its end.
    bool decodeNext() {
        for (;;) {
            const int received = avcodec_receive_frame(clip.decoder, next.get());
            if (received == 0) return true;
            if (received == AVERROR_EOF) return false;
            if (received != AVERROR(EAGAIN)) fail("a frame cannot be decoded");
            const int read = av_read_frame(clip.format, packet.get());
            if (read == AVERROR_EOF) {
                avcodec_send_packet(clip.decoder, nullptr);
                continue;
            }
            if (read < 0) fail("the file cannot be read further");
            if (packet->stream_index == clip.streamIndex) {
                const int sent = avcodec_send_packet(clip.decoder, packet.get());
                av_packet_unref(packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN)) fail("a frame cannot be decoded");
            } else {
                av_packet_unref(packet.get());
            }
        }
    }

    // The frame's presentation time in the stream's time base, counted from where the
    // clip starts playing (its first frame, or in= of the stream's start); a frame
    // without one follows the one before.
    int64_t timeOf(const AVFrame& frame) {
        const int64_t pts = frame.best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) return lastPts;
        if (firstPts == AV_NOPTS_VALUE) firstPts = pts;
        return pts - firstPts - inTicks;
    }

    // Moves the frames on until `shown` is the last at or before output frame `index`;
    // true when it is another frame than before.
    bool advance(uint64_t index, uint32_t fps) {
        bool moved = false;
        if (!started) {
            started = true;
            if (!decodeNext()) fail("no frame can be decoded");
            hasNext = true;
        }
        const AVRational timeBase = clip.stream->time_base;
        while (hasNext) {
            const int64_t at = timeOf(*next);
            // The first frame is shown from the start, whatever its time.
            if (shownAny &&
                av_compare_ts(at, timeBase, static_cast<int64_t>(index), AVRational{1, static_cast<int>(fps)}) > 0) {
                break;
            }
            av_frame_unref(shown.get());
            av_frame_move_ref(shown.get(), next.get());
            lastPts = std::max(lastPts, at);
            lastSeconds = static_cast<double>(lastPts) * av_q2d(timeBase);
            shownAny = true;
            moved = true;
            hasNext = decodeNext();
        }
        const double wanted = static_cast<double>(index) / fps;
        if (!hasNext && wanted > lastSeconds + kMostMissingSeconds)
            fail("its frames end early (the file is cut short)");
        return moved;
    }

    // The shown frame converted by libswscale to `format` at width x height, in a frame
    // of its own whose rows libswscale may overrun as its vector code does; each row is
    // then handed to `row(y, pixels)`.
    template <typename Row>
    void convert(AVPixelFormat format, uint32_t width, uint32_t height, Row row) {
        const int key[] = {
            shown->width, shown->height,     shown->format,     static_cast<int>(width), static_cast<int>(height),
            format,       shown->colorspace, shown->color_range};
        if (scaler == nullptr || !std::equal(std::begin(key), std::end(key), scalerKey)) {
            scaler = frameScaler(*shown, format, width, height);
            if (scaler == nullptr) fail("its frames cannot be converted");
            std::copy(std::begin(key), std::end(key), scalerKey);
        }
        if (converted == nullptr || converted->format != format || converted->width != static_cast<int>(width) ||
            converted->height != static_cast<int>(height)) {
            converted = allocFrame();
            converted->format = format;
            converted->width = static_cast<int>(width);
            converted->height = static_cast<int>(height);
            if (av_frame_get_buffer(converted.get(), 0) < 0) throw std::bad_alloc();
        }
        if (sws_scale_frame(scaler.get(), converted.get(), shown.get()) < 0) fail("a frame cannot be converted");
        for (uint32_t y = 0; y < height; ++y)
            row(y, converted->data[0] + static_cast<ptrdiff_t>(y) * converted->linesize[0]);
    }

    // The shown frame fitted into the surface as a picture is: turned upright, scaled to
    // cover or fit the frame, and laid out on its pixels. A 32-bit frame of the
    // surface's size that needs no turning goes straight into the surface.
    void fitInto(FrameBuffer& surface) {
        const uint32_t width = shownWidth(static_cast<uint32_t>(shown->width),
                                          av_guess_sample_aspect_ratio(clip.format, clip.stream, shown.get()));
        const auto height = static_cast<uint32_t>(shown->height);
        if (surface.bitsPerPixel() == 32 && rotation == 0 && width == surface.width() && height == surface.height() &&
            static_cast<uint32_t>(shown->width) == width) {
            // Byte 3 of a surface's pixel is always 0xFF, as pictures are laid out:
            // libswscale writes it from YUV, but copies it from RGB.
            const AVPixFmtDescriptor* source = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(shown->format));
            const bool opaque = source != nullptr && (source->flags & AV_PIX_FMT_FLAG_RGB) == 0;
            convert(AV_PIX_FMT_BGR0, width, height, [&surface, width, opaque](uint32_t y, const uint8_t* pixels) {
                uint8_t* row = surface.row(y);
                std::memcpy(row, pixels, size_t{width} * 4);
                if (!opaque)
                    for (uint32_t x = 0; x < width; ++x) row[x * 4 + 3] = 0xFF;
            });
            return;
        }
        Picture picture{width, height, std::vector<uint8_t>(size_t{width} * height * 3)};
        convert(AV_PIX_FMT_RGB24, width, height, [&picture, width](uint32_t y, const uint8_t* pixels) {
            std::memcpy(picture.rgb.data() + size_t{y} * width * 3, pixels, size_t{width} * 3);
        });
        picture = uprightPicture(std::move(picture), orientationOf(rotation));
        pictureIntoSurface(fit.contain ? containPicture(picture, fit.width, fit.height, fit.background)
                                       : coverPicture(picture, fit.width, fit.height),
                           surface);
    }

    OpenClip clip;
    FrameFit fit;
    int rotation = 0;
    double lengthSeconds = 0;
    PacketPtr packet = allocPacket();
    FramePtr shown = allocFrame();
    FramePtr next = allocFrame();
    bool started = false;
    bool hasNext = false;
    bool shownAny = false;
    int64_t firstPts = AV_NOPTS_VALUE;  // the time origin: the first frame's, or the stream's start for a trim
    int64_t inTicks = 0;                // where the clip starts playing, in its time base
    int64_t lastPts = 0;
    double lastSeconds = 0;
    ScalerPtr scaler;
    int scalerKey[8] = {};  // what the scaler was made for
    FramePtr converted;
};

ClipFrames::ClipFrames(const std::string& path, const ClipInfo& info, const FrameFit& fit, double inSeconds)
    : decoder_(std::make_unique<Decoder>(path, info, fit, inSeconds)),
      shown_(fit.width, fit.height, fit.bitsPerPixel) {}

ClipFrames::~ClipFrames() = default;

void ClipFrames::advance(uint64_t index, uint32_t fps) {
    changed_ = decoder_->advance(index, fps);
    if (changed_) fitted_ = false;
}

const FrameBuffer& ClipFrames::frame() {
    if (!fitted_) decoder_->fitInto(shown_);
    fitted_ = true;
    return shown_;
}

const AVFrame* ClipFrames::decodedAsShown() const {
    const AVFrame& shown = *decoder_->shown;
    const AVRational shape =
        av_guess_sample_aspect_ratio(decoder_->clip.format, decoder_->clip.stream, decoder_->shown.get());
    const bool square = shape.num == 0 || shape.num == shape.den;
    const bool sized = shown.width == static_cast<int>(shown_.width()) &&
                       shown.height == static_cast<int>(shown_.height());
    return decoder_->rotation == 0 && square && sized ? &shown : nullptr;
}

}  // namespace segue
