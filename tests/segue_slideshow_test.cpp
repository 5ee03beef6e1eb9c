/*
 * Runs segue's slideshow command as a separate process, decodes what it wrote with FFmpeg or
 * libwebp, and calls the functions behind the command directly where no video is needed. Expected
 * frames come from segue render, from the built-in pictures or from colours worked out by hand. A
 * transition paints over its own earlier frames, so a frame in mid-transition can only be compared
 * after the same times have been drawn in the same order. The command-line tests write their
 * inputs through path(), call run() or start(), and then look at the exit code, the printed text
 * and the output folder. Helpers at the head of each section make the inputs or read the results
 * for the tests below them.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <tiffio.h>
#include <webp/demux.h>
#include <webp/encode.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/memory_surface.h"
#include "support/photos.h"
#include "support/segue_runs.h"
#include "tools/segue/media/builtin_pictures.h"
#include "tools/segue/media/colour.h"
#include "tools/segue/effects/names.h"
#include "tools/segue/effects/parameters.h"
#include "tools/segue/effects/transition.h"
#include "tools/segue/base/errors.h"
#include "tools/segue/media/picture.h"
#include "tools/segue/slideshow/item_list.h"
#include "tools/segue/slideshow/slideshow.h"
#include "tools/segue/slideshow/slideshow_frames.h"
#include "tools/segue/media/surface_io.h"

namespace segue {
namespace {

namespace fs = std::filesystem;

// Peak signal-to-noise ratio in decibels over all colour bytes; higher means closer. If every byte
// is off by 5, the mean square is 25 and the result 10 * log10(65025 / 25), about 34.2. Equal
// pictures would divide by zero, so they give 99. The loop runs over the size of a alone: b must
// hold at least as many bytes, and a must not be empty, or the mean is 0 / 0.
double psnr(const Picture& a, const Picture& b) {
    double squares = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        const double difference = static_cast<double>(a.rgb[i]) - static_cast<double>(b.rgb[i]);
        squares += difference * difference;
    }
    const double mean = squares / static_cast<double>(a.rgb.size());
    return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

// The sound of a file: its codec, the seconds its decoded samples last, and how loud it
// is (root mean square) in the middle and over its last 50 ms.
struct ReadAudio {
    // The name of the decoder FFmpeg picked, which the sound tests compare with SoundCase's codec.
    // It stays empty when the file cannot be opened or has no audio stream.
    std::string codec;
    double seconds = 0;
    // Both loudness values are on a scale where a full-swing sample is 1, and both stay 0 when the
    // sound is too short to hold two separate 50 ms windows.
    double middleLoudness = 0;
    double endLoudness = 0;
};

// Demuxes the file, decodes its best audio stream to the end and measures the first channel only.
// A file that does not open or carries no sound gives a default ReadAudio, so the caller's
// comparison of the codec fails rather than the helper.
ReadAudio readAudio(const std::string& file) {
    ReadAudio audio;
    AVFormatContext* format = nullptr;
    // On failure avformat_open_input leaves no context behind, so this return has nothing to
    // close; the one further down has.
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return audio;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) {
        avformat_close_input(&format);
        return audio;
    }
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    audio.codec = codec->name;
    std::vector<float> left;  // the first channel, as floats
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Empties the decoder of the frames it has ready. One packet may yield no frame or several, so
    // this loops until the decoder asks for more input or reports its end. It captures by
    // reference because it adds to left and to audio.seconds across calls.
    auto take = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            const auto sampleFormat = static_cast<AVSampleFormat>(frame->format);
            const bool planar = av_sample_fmt_is_planar(sampleFormat) != 0;
            const int channels = frame->ch_layout.nb_channels;
            for (int i = 0; i < frame->nb_samples; ++i) {
                // Planar sound keeps the first channel alone in data[0], while interleaved sound
                // mixes the channels there: in stereo, sample 3 of the first channel is at index
                // 6.
                const int at = planar ? i : i * channels;
                // Float samples are taken as they are. Whatever is not float is read as signed
                // 16-bit and divided by 32768, so both kinds end up between -1 and 1; a decoder
                // giving a third sample type would need its own branch here.
                left.push_back(sampleFormat == AV_SAMPLE_FMT_FLTP || sampleFormat == AV_SAMPLE_FMT_FLT
                                   ? reinterpret_cast<const float*>(frame->data[0])[at]
                                   : reinterpret_cast<const int16_t*>(frame->data[0])[at] / 32768.0f);
            }
            // nb_samples counts samples per channel, so stereo is not counted twice: 1024 samples
            // at 48000 Hz add 0.0213 s whatever the channel count.
            audio.seconds += static_cast<double>(frame->nb_samples) / frame->sample_rate;
        }
    };
    // Packets of the video stream are read too and passed over. The packet must be unreferenced on
    // every round, sent or not, or its buffer leaks; draining after each send keeps the decoder
    // ready to accept the next packet.
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        take();
    }
    // A null packet tells the decoder that the input is over, so it releases the frames it was
    // holding back. Without this and the last drain, the end of the sound would be missing from
    // both seconds and endLoudness.
    avcodec_send_packet(decoder, nullptr);
    take();
    // Root mean square of count samples starting at from. The range is cut at the end of the
    // samples, and a count of 0 divides by 1, so it gives 0 and not a division by zero.
    const auto loudness = [&left](size_t from, size_t count) {
        double squares = 0;
        for (size_t i = from; i < from + count && i < left.size(); ++i) squares += double{left[i]} * left[i];
        return std::sqrt(squares / static_cast<double>(std::max<size_t>(count, 1)));
    };
    // A twentieth of a second, or 50 ms, in samples: 2400 at 48000 Hz.
    const size_t window = static_cast<size_t>(decoder->sample_rate / 20);
    // With more than two windows of samples, the middle window and the last one both lie inside
    // the data and neither subtraction below can go under zero.
    if (left.size() > 2 * window) {
        // The window is centred: of 62400 samples (1.3 s at 48000 Hz) it covers 30000 to 32399.
        audio.middleLoudness = loudness(left.size() / 2 - window / 2, window);
        audio.endLoudness = loudness(left.size() - window, window);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return audio;
}

// A picture of one colour.
Picture solid(uint32_t width, uint32_t height, testing::Rgb colour) {
    Picture picture{width, height, {}};
    // Widened to size_t before multiplying, so the pixel count is not worked out in 32 bits.
    for (size_t i = 0; i < size_t{width} * height; ++i)
        picture.rgb.insert(picture.rgb.end(), {colour.r, colour.g, colour.b});
    return picture;
}

// Rows are packed without padding, three bytes a pixel: in a 96-wide picture, column 2 of row 32
// starts at byte (32 * 96 + 2) * 3 = 9222. Nothing checks the range, so x and y must lie inside
// the picture; callers assert the frame's size or know it from their own command line.
testing::Rgb pixelAt(const Picture& picture, uint32_t x, uint32_t y) {
    const uint8_t* p = picture.rgb.data() + (size_t{y} * picture.width + x) * 3;
    return {p[0], p[1], p[2]};
}

// Compares channel by channel, so a difference of 12 in all three still passes. The tolerance is
// for colours that went through a lossy encoder and its colour conversion and come back a few
// levels off.
bool near(const testing::Rgb& a, const testing::Rgb& b, int tolerance = 12) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// A colour as r,g,b for failure messages, and for naming a colour that matches none of the known
// ones.
std::string text(const testing::Rgb& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// ---- The files written ------------------------------------------------------------

struct VideoCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and made of
    // letters, digits and underscores.
    const char* what;
    const char* extension;
    // Compared as a prefix, since FFmpeg names a demuxer by a list of formats that may go on after
    // this text.
    const char* container;
    const char* codec;
    // Kept as text because it goes into two command lines, the slideshow's and segue render's: the
    // frames only match when both draw at the same depth.
    const char* bpp;
    double minPsnr;  // of a frame mid-transition against segue render's
    // GoogleTest finds this by argument-dependent lookup and prints the case by its name in place
    // of a dump of its bytes.
    friend void PrintTo(const VideoCase& c, std::ostream* out) { *out << c.what; }
};

// Adds a parameter to the shared fixture. The leading :: picks GoogleTest's own namespace;
// testing:: without it is used in these tests for helpers such as Rgb and encodeJpeg.
class SegueSlideshowVideo : public SegueSlideshow, public ::testing::WithParamInterface<VideoCase> {};

// Three pictures, half a second each, the two flips between them at 10 frames a second:
// 3 x 5 held frames and 2 x 10 drawn ones.
TEST_P(SegueSlideshowVideo, HoldsTheAskedShapeAndTheFramesSegueRenderDraws) {
    const VideoCase& c = GetParam();
    writePictures(96, 64);
    const std::string video = path(std::string("out/show.") + c.extension);
    // Neither --effect nor --duration is given, so the comparison below also pins the defaults:
    // flip_black, lasting 1000 ms.
    const Outcome outcome = run("slideshow " + path("out.png") + " " + path("in.png") + " " + path("out.png") +
                                " --size 96x64 --hold 0.5 --fps 10 --bpp " + c.bpp + " --out " + video);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_EQ(outcome.errors, "");  // standard error is no terminal: no progress

    // The tenth frame: 500 ms into the first flip, the frames before it drawn first.
    const ReadVideo read = readVideo(video, 5 + 5);
    EXPECT_EQ(read.container.find(c.container), 0u) << read.container;
    EXPECT_EQ(read.codec, c.codec);
    EXPECT_EQ(read.width, 96);
    EXPECT_EQ(read.height, 64);
    // Compares the fractions by value, so a rate stored as 20/2 would still equal 10/1.
    EXPECT_EQ(av_cmp_q(read.frameRate, AVRational{10, 1}), 0) << read.frameRate.num << "/" << read.frameRate.den;
    EXPECT_EQ(read.frames, 35);
    // The tolerance is half of a 100 ms frame and a little over, so one whole frame too many or
    // too few fails.
    EXPECT_NEAR(read.durationSeconds, 3.5, 0.051);
    // The file must state its range and matrix. A player left to guess could convert the same
    // samples to other colours.
    EXPECT_EQ(read.range, AVCOL_RANGE_MPEG);
    EXPECT_EQ(read.matrix, AVCOL_SPC_BT709);

    // The times step by 100 ms, as the slideshow's frames do at 10 a second, and end at the frame
    // compared. Leaving out the earlier ones would draw the flip at 500 ms onto the untouched
    // outgoing picture.
    ASSERT_EQ(run("render flip_black --from " + path("out.png") + " --to " + path("in.png") + " --size 96x64 --bpp " +
                  c.bpp + " --param1 1000 --param2 0 --at 0,100,200,300,400,500 --out " + path("rendered.png"))
                  .exitCode,
              0);
    // Stops here when no frame was read, since psnr takes its size from this picture and cannot
    // work on an empty one.
    ASSERT_EQ(read.chosenFrame.width, 96u);
    EXPECT_GT(psnr(read.chosenFrame, readPicture(path("rendered.png"))), c.minPsnr);
}

// One row per file type, with 16-bit drawing tried once. The limit of 33 dB allows a root mean
// square error of about 5.7 levels out of 255.
INSTANTIATE_TEST_SUITE_P(Formats, SegueSlideshowVideo,
                         ::testing::Values(VideoCase{"mp4_32", "mp4", "mov,mp4", "h264", "32", 33},
                                           VideoCase{"mp4_16", "mp4", "mov,mp4", "h264", "16", 33},
                                           VideoCase{"mov_32", "mov", "mov,mp4", "h264", "32", 33},
                                           VideoCase{"mkv_32", "mkv", "matroska,webm", "h264", "32", 33},
                                           VideoCase{"webm_32", "webm", "matroska,webm", "vp9", "32", 33}),
                         [](const auto& info) { return std::string(info.param.what); });

// --quality trades size for fidelity in both video formats.
TEST_F(SegueSlideshow, LowerQualityMakesSmallerFilesFurtherFromTheFrames) {
    writePictures(96, 64);
    for (const std::string extension : {"mp4", "webm"}) {
        SCOPED_TRACE(extension);
        std::vector<uintmax_t> sizes;
        std::vector<double> fidelity;
        // The order matters below: index 0 of sizes and fidelity belongs to quality 20 and index 1
        // to quality 90.
        for (const char* quality : {"20", "90"}) {
            const std::string video = path("out/q" + std::string(quality) + "." + extension);
            const Outcome outcome =
                run("slideshow " + path("out.png") + " " + path("in.png") +
                    " --effect split --size 96x64 --hold 0.2 --fps 10 --quality " + quality + " --out " + video);
            ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
            sizes.push_back(fs::file_size(video));
            // Frame 0 is the first picture held still, so it can be compared with the built-in
            // outgoing picture directly, with no transition to reproduce.
            fidelity.push_back(psnr(readVideo(video, 0).chosenFrame, builtinOutgoingPicture(96, 64)));
        }
        EXPECT_LT(sizes[0], sizes[1]);
        EXPECT_LT(fidelity[0], fidelity[1]);
    }
}

// One frame of an animated WebP: when it stops showing, and its colour bytes (alpha left out).
struct ShownFrame {
    // The frame shows from the end of the one before it, or from 0 for the first, up to but not
    // including this time.
    int endMs;
    std::vector<uint8_t> rgb;
};

// Every frame of the animated WebP at path, in order; none when it cannot be decoded.
std::vector<ShownFrame> webpFrames(const std::string& path) {
    const std::vector<uint8_t> bytes = readFileBytes(path);
    // Only points at the bytes, so the vector must outlive the decoder made from it.
    const WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    // Fills in every option, so it must come before the colour mode is set or it would overwrite
    // it.
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    std::vector<ShownFrame> frames;
    // Nothing was allocated in this case, so there is no decoder to delete.
    if (decoder == nullptr) return frames;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    uint8_t* rgba = nullptr;
    int endMs = 0;
    // Each call gives the whole canvas as it then looks, not just the changed part. The buffer
    // belongs to the decoder and is reused by the next call, hence the copy. A frame that fails to
    // decode ends the loop, with the frames before it kept.
    while (WebPAnimDecoderHasMoreFrames(decoder) && WebPAnimDecoderGetNext(decoder, &rgba, &endMs)) {
        ShownFrame frame{endMs, {}};
        for (size_t i = 0; i < size_t{info.canvas_width} * info.canvas_height * 4; ++i) {
            // Every fourth byte is alpha. Dropping it leaves the same layout as Picture::rgb, so
            // the two can be compared as vectors.
            if (i % 4 != 3) frame.rgb.push_back(rgba[i]);
        }
        frames.push_back(std::move(frame));
    }
    WebPAnimDecoderDelete(decoder);
    return frames;
}

// The animated WebP is lossless: the frame mid-transition is segue render's to the bit,
// and the animation lasts the whole slideshow.
TEST_F(SegueSlideshow, WebpHoldsSegueRendersFramesExactly) {
    writePictures(48, 32);
    const Outcome outcome =
        run("slideshow " + path("out.png") + " " + path("in.png") +
            " --effect clock --duration 600 --size 48x32 --hold 0.25 --fps 20 --out " + path("out/show.webp"));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    // The slideshow names no depth, so this also relies on 32 bits being its default. param1 is
    // the duration and must equal the 600 given above; the times follow the 50 ms steps of 20
    // frames a second.
    ASSERT_EQ(run("render clock --from " + path("out.png") + " --to " + path("in.png") +
                  " --size 48x32 --bpp 32 --param1 600 --param2 0 --at 0,50,100,150,200,250,300 --out " +
                  path("rendered.png"))
                  .exitCode,
              0);
    const std::vector<ShownFrame> frames = webpFrames(path("out/show.webp"));
    ASSERT_FALSE(frames.empty());
    const Picture rendered = readPicture(path("rendered.png"));
    // Frames are looked up by time and not by index, because a hold may be stored as one long
    // frame or as several. If no frame ended at 600 ms, the loop would compare nothing, and this
    // flag turns that into a failure.
    bool seen = false;
    for (const ShownFrame& frame : frames) {
        // Held 250 ms, then a frame every 50 ms: 300 ms into the clock shows from 550 ms to 600.
        if (frame.endMs == 600) {
            EXPECT_EQ(frame.rgb, rendered.rgb);
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(frames.back().endMs, 250 + 600 + 250);
}

// With a curve, each transition shows at t the frame segue render draws in order at the
// eased times up to e(t): the curve is set on every transition, the second as the first.
TEST_F(SegueSlideshow, EasedTransitionsShowTheFramesAtTheEasedTimes) {
    // Three pictures give two transitions with the pictures swapped, so a curve set on the first
    // transition alone would fail on the second.
    writePictures(48, 32);
    for (const std::string curve : {"ease-in-out", "steps(4,jump-start)", "cubic-bezier(0.1,0.7,1,0.1)"}) {
        SCOPED_TRACE(curve);
        const Outcome outcome =
            run("slideshow " + path("out.png") + " " + path("in.png") + " " + path("out.png") +
                " --effect clock --duration 600 --size 48x32 --hold 0.25 --fps 20 --quiet --easing " + curve +
                " --out " + path("out/show.webp"));
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
        const std::vector<ShownFrame> frames = webpFrames(path("out/show.webp"));
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back().endMs, 3 * 250 + 2 * 600) << "the curve changes which frames, not how long";
        std::string eased;
        // Stops before 600: at that moment the next picture's hold has begun. That leaves 12
        // times, 0 to 550, each checked in both transitions.
        for (uint32_t t = 0; t < 600; t += 50) {
            uint32_t at = 0;
            ASSERT_EQ(segue_easing_time(curve.c_str(), 600, t, &at), SEGUE_OK);
            // The list grows by one time a round, so each render replays the transition from its
            // start to the frame wanted. A steps curve gives the same eased time several rounds
            // running, and those repeats stay in the list.
            eased += (t == 0 ? "" : ",") + std::to_string(at);
            for (const bool second : {false, true}) {
                // The slideshow runs out, in, out: the second transition goes from in back to out.
                const std::string from = path(second ? "in.png" : "out.png");
                const std::string to = path(second ? "out.png" : "in.png");
                ASSERT_EQ(run("render clock --from " + from + " --to " + to +
                              " --size 48x32 --bpp 32 --param1 600 --param2 0 --at " + eased + " --out " +
                              path("rendered.png"))
                              .exitCode,
                          0);
                // Held 250 ms, 600 ms of the first transition, held 250 ms, the second.
                const int shownAt = (second ? 250 + 600 + 250 : 250) + static_cast<int>(t);
                // The first frame that ends after the moment is the one on show then. For t = 50
                // in the first transition the moment is 300 ms: a frame ending at 300 is already
                // over, and the one ending at 350 is found. This also works when equal frames were
                // joined into a longer one.
                const auto frame =
                    std::find_if(frames.begin(), frames.end(), [&](const auto& f) { return f.endMs > shownAt; });
                // Must stop the test here, since the next line dereferences the iterator.
                ASSERT_NE(frame, frames.end());
                EXPECT_EQ(frame->rgb, readPicture(path("rendered.png")).rgb)
                    << (second ? "second" : "first") << " transition at t " << t << ", eased times " << eased;
            }
        }
    }
}

// The frames are drawn on --threads threads, the video is the same byte for byte.
TEST_F(SegueSlideshow, ThreadsChangeNothingInTheVideo) {
    writePictures(96, 64);
    // The lossless format leaves a wrongly drawn pixel nowhere to hide. With three pictures there
    // are two transitions, and cycle gives them the first two effects of the table.
    const std::string common = "slideshow " + path("out.png") + " " + path("in.png") + " " + path("out.png") +
                               " --effect cycle --size 96x64 --hold 0.1 --fps 20 --quiet --out ";
    ASSERT_EQ(run(common + path("out/one.webp") + " --threads 1").exitCode, 0);
    const Outcome three = run(common + path("out/three.webp") + " --threads 3");
    ASSERT_EQ(three.exitCode, 0) << three.errors;
    EXPECT_EQ(readFileBytes(path("out/three.webp")), readFileBytes(path("out/one.webp")));
}

// One picture is a still of --hold seconds; pictures of any shape cover the frame.
TEST_F(SegueSlideshow, OnePictureIsAStillAndAnyShapeCoversTheFrame) {
    // Neither picture has the shape of the frames asked for below, one being far taller and the
    // other far wider, so both must be fitted.
    writeFileAtomically(path("tall.png"), encodePng(builtinOutgoingPicture(30, 90)));
    writeFileAtomically(path("wide.png"), encodePng(builtinIncomingPicture(200, 40)));
    Outcome outcome =
        run("slideshow " + path("tall.png") + " --size 64x48 --hold 1.5 --fps 10 --out " + path("out/still.mp4"));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    ReadVideo read = readVideo(path("out/still.mp4"), 0);
    // 1.5 s at 10 frames a second, with no transition because there is no second picture.
    EXPECT_EQ(read.frames, 15);
    EXPECT_NEAR(read.durationSeconds, 1.5, 0.051);

    outcome =
        run("slideshow " + path("wide.png") + " " + path("tall.png") +
            " --effect split --duration 300 --size 48x64 --hold 0.2 --fps 10 --bpp 16 --out " + path("out/two.mp4"));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    read = readVideo(path("out/two.mp4"), 0);
    EXPECT_EQ(read.width, 48);
    EXPECT_EQ(read.height, 64);
    // Each hold of 0.2 s is 2 frames and the 300 ms split between them is 3.
    EXPECT_EQ(read.frames, 2 + 3 + 2);
}

// The plug-in's parameters a slideshow's settings stand for, packed as a host packs them.
struct PackedParams {
    // The duration for every effect but ripple, which packs other values here.
    uint32_t param1;
    // What it means depends on the effect: the slope for split and the distance for the flips.
    // Clock is left at its default, and ripple packs keep_expanding here together with the frame's
    // size.
    uint32_t param2;
};

// A setting as the slideshow was given it, if it was.
std::optional<uint32_t> given(const TransitionSettings& t, const std::string& name) {
    // Absent and zero are different answers: keep_expanding given as "0" returns 0, while a
    // setting not given returns nothing and lets the caller choose its default. The text must be a
    // number, or std::stoul throws.
    const auto found = t.parameters.named.find(name);
    if (found == t.parameters.named.end()) return std::nullopt;
    return static_cast<uint32_t>(std::stoul(found->second));
}

// Works out by hand the two numbers a plug-in host would pass for these settings. Split with
// duration 700 and slope 300 gives 700 and 300; clock with the same settings gives 700 and its own
// default. Settings the effect does not read are passed over, which lets the test below give all
// of them to all effects.
PackedParams packedParams(const std::string& effect, uint32_t width, uint32_t height, const TransitionSettings& t) {
    // Ripple has no duration setting, so a given one is ignored here, and keep_expanding counts as
    // on unless it is given as 0.
    if (effect == "ripple") {
        return {segueRippleParam1(0, 0), segueRippleParam2(width, height, given(t, "keep_expanding").value_or(1))};
    }
    PackedParams defaults{};
    // Starts from the library's own defaults for this effect and size, so a setting that was not
    // given keeps the value a plug-in would use.
    packedDefaults(effectNamed(effect), width, height, defaults.param1, defaults.param2);
    // The empty optional for clock makes value_or fall back to the default. The last branch takes
    // every remaining name, which means the two flips.
    const std::optional<uint32_t> second = effect == "split"   ? given(t, "slope")
                                           : effect == "clock" ? std::optional<uint32_t>{}
                                                               : given(t, "distance");
    return {given(t, "duration").value_or(defaults.param1), second.value_or(defaults.param2)};
}

// Each transition's frames as the slideshow draws them, 16 and 32 bits, with the
// effects' own settings and with every setting given, against the frames a plug-in
// call with the same packed parameters draws (through the library, which the library's
// own tests hold to the plug-ins' frame loop) over the same pictures and times.
TEST(SlideshowFrames, EveryEffectDrawsWhatTheFrameLoopDraws) {
    constexpr uint32_t kWidth = 37;  // odd: 16-bit rows are padded
    constexpr uint32_t kHeight = 23;
    // The first case leaves all settings out. The second gives every setting to every effect,
    // including ones that effect does not read.
    const std::vector<TransitionSettings> settingsCases = {
        TransitionSettings{},
        TransitionSettings{
            .parameters = {
                .named = {{"duration", "700"}, {"distance", "250"}, {"slope", "300"}, {"keep_expanding", "0"}}}}};
    for (const TransitionSettings& settings : settingsCases) {
        for (const uint32_t bpp : {16u, 32u}) {
            for (const std::string& effect : effectNames()) {
                SCOPED_TRACE(effect + " at " + std::to_string(bpp) +
                             (given(settings, "duration") ? ", all settings given" : ", its own settings"));
                MemorySurface from(kWidth, kHeight, bpp);
                MemorySurface to(kWidth, kHeight, bpp);
                pictureIntoSurface(builtinOutgoingPicture(kWidth, kHeight), from);
                pictureIntoSurface(builtinIncomingPicture(kWidth, kHeight), to);
                SlideshowTransition transition(effect, kWidth, kHeight, bpp, settings);
                // Asked of the transition rather than assumed, because it depends on the effect
                // and on the settings.
                const uint32_t duration = transition.durationMs();
                // Ripple lasts 4000 ms even in the case that gives a duration of 700; the other
                // effects must take the 700.
                EXPECT_EQ(duration, effect == "ripple" ? 4000u : given(settings, "duration").value_or(duration));
                // In rising order, as a slideshow would draw them, and ending at the last
                // millisecond inside the transition. For 700 ms they are 0, 140, 233, 350 and 699.
                const std::vector<uint32_t> times = {0, duration / 5, duration / 3, duration / 2, duration - 1};

                MemorySurface work(kWidth, kHeight, bpp);
                // The reference draws over this one surface time after time, so it must begin as
                // the outgoing picture. An effect that changes only part of the frame would
                // otherwise show whatever the memory held.
                work.memory() = from.memory();
                const PackedParams packed = packedParams(effect, kWidth, kHeight, settings);
                segue_params params;
                // Must succeed before params is used to build the reference transition.
                ASSERT_EQ(segue_params_from_packed(effectNamed(effect), packed.param1, packed.param2, &params),
                          SEGUE_OK);
                // The pitch is passed along because rows of this odd width may be longer than
                // their pixels.
                Transition plugin(params, segue_format{kWidth, kHeight, bpp, work.pitch()});
                std::vector<std::vector<uint8_t>> expected;
                for (const uint32_t time : times) {
                    plugin.draw(time, from.pixels(), to.pixels(), work.pixels());
                    // Copied after each draw, since the next one paints over the same memory.
                    expected.push_back(work.memory());
                }

                // start hands over both pictures and must come before the first drawFrame. The
                // times below are then drawn in the same order as for the reference, and the whole
                // surface memory is compared.
                transition.start(from, to);
                for (size_t i = 0; i < times.size(); ++i)
                    EXPECT_EQ(transition.drawFrame(times[i]).memory(), expected[i]) << "at " << times[i] << " ms";
            }
        }
    }
}

TEST(SlideshowEffects, CycleTakesEachInTurnAndRandomFollowsTheSeed) {
    // Every effect in the table's order, then round again.
    const std::vector<std::string> names = effectNames();
    std::vector<std::string> inTurn;
    // Two more than the table holds, so the last two entries show the return to the beginning.
    for (size_t i = 0; i < names.size() + 2; ++i) inTurn.push_back(names[i % names.size()]);
    EXPECT_EQ(slideshowEffects("cycle", inTurn.size(), 0), inTurn);
    // The seed fixes the sequence, so the checks below give the same answer on every run. That 40
    // draws include every effect is a property of this seed, not a promise of random; if the
    // generator or the table changes, another seed may be needed.
    const std::vector<std::string> random = slideshowEffects("random", 40, 7);
    EXPECT_EQ(random, slideshowEffects("random", 40, 7));
    EXPECT_NE(random, slideshowEffects("random", 40, 8));
    for (const std::string& name : effectNames())
        EXPECT_NE(std::find(random.begin(), random.end(), name), random.end()) << name;
    // A single name is repeated as often as there are transitions.
    EXPECT_EQ(slideshowEffects("clock", 2, 0), (std::vector<std::string>{"clock", "clock"}));
}

// The list wraps when there are more transitions than names, and a name written twice has two
// places in the round: ripple, flip_white, ripple and then ripple again as the round restarts. The
// seed plays no part in a list.
TEST(SlideshowEffects, AListIsTakenInTurnAndEveryNameChecked) {
    EXPECT_EQ(slideshowEffects("clock,split", 5, 0),
              (std::vector<std::string>{"clock", "split", "clock", "split", "clock"}));
    EXPECT_EQ(slideshowEffects("ripple,flip_white,ripple", 4, 9),
              (std::vector<std::string>{"ripple", "flip_white", "ripple", "ripple"}));
    // An unknown name, an empty entry at the end, start or middle, and cycle, which is a word for
    // the whole option and not an effect to be listed. Three transitions are asked for, yet a bad
    // name anywhere in the list must throw.
    for (const char* bad : {"clock,fade", "clock,", ",clock", "clock,,split", "cycle,clock"}) {
        EXPECT_THROW(slideshowEffects(bad, 3, 0), UsageError) << bad;
    }
}

// Each pair is compared both ways, since sorting needs a strict order. The pairs cover case that
// is ignored (IMG1 before img2), a leading zero (02 before 3), a name that is the start of another
// (img before img1) and digits in several places, as in dates.
TEST(SlideshowPictures, NaturalOrderCountsDigitRunsAsNumbers) {
    const std::vector<std::pair<std::string, std::string>> ordered = {
        {"img2.png", "img10.png"}, {"img9.jpg", "img10.jpg"}, {"IMG1.png", "img2.png"},          {"a.png", "b.png"},
        {"img02.png", "img3.png"}, {"img.png", "img1.png"},   {"2021-3-1.jpg", "2021-12-1.jpg"}, {"x1y2", "x1y10"}};
    for (const auto& [before, after] : ordered) {
        EXPECT_TRUE(naturalLess(before, after)) << before << " < " << after;
        EXPECT_FALSE(naturalLess(after, before)) << after << " < " << before;
    }
}

// A list's text read with a stand-in for the file system: what each line stands for,
// and each fault named by the list and the line.
TEST(SlideshowPictures, ListTextIsReadLineByLineWithoutTheFileSystem) {
    const std::vector<std::string> files = {"/p/a.png", "/p/my pic.png", "/p/#1.png", "/p/b = c.png", "/abs.mkv"};
    // Paths are normalised before the lookup, so /p/./#1.png counts as the file /p/#1.png.
    const PathExists exists = [&files](const std::string& path) {
        return std::find(files.begin(), files.end(), fs::path(path).lexically_normal().string()) != files.end();
    };
    const std::string text =
        "# evening\r\n\n \t\n\t# indented\na.png\nmy pic.png hold = 2\n./#1.png effect= clock\n"
        "\"#1.png\" easing = \"steps(2, end)\" duration =300\nb = c.png\n/abs.mkv in=1 out =2";
    const std::vector<ListedItem> items = readListText(text, "show.txt", "/p", exists);
    ASSERT_EQ(items.size(), 6u);
    // Joins an item's path, settings and origin into one string, so that one comparison covers
    // them all. Without settings the middle part is empty, which leaves two spaces in a row.
    const auto settings = [](const ListedItem& item) {
        std::string all;
        for (const ItemSetting& setting : item.settings) all += "[" + setting.key + "|" + setting.value + "]";
        return item.path + " " + all + " " + item.line;
    };
    EXPECT_EQ(settings(items[0]), "/p/a.png  show.txt:5");
    EXPECT_EQ(settings(items[1]), "/p/my pic.png [hold|2] show.txt:6");
    // The path is kept as it was joined, with its ./ still in it; only the lookup above
    // normalises.
    EXPECT_EQ(settings(items[2]), "/p/./#1.png [effect|clock] show.txt:7");
    EXPECT_EQ(settings(items[3]), "/p/#1.png [easing|steps(2, end)][duration|300] show.txt:8");
    // The whole line is tried as a file name before it is split at =, or this would be read as a
    // setting named b.
    EXPECT_EQ(settings(items[4]), "/p/b = c.png  show.txt:9") << "a line that names a file as it stands";
    EXPECT_EQ(settings(items[5]), "/abs.mkv [in|1][out|2] show.txt:10");
    EXPECT_TRUE(readListText("# only a comment\n\n", "show.txt", "/p", exists).empty());
    // Each list with the exact message it must give; an empty message means the list is accepted.
    // A # starts a comment only at the start of a line, so after a path it becomes part of the
    // name. The last list is built with its length of 11, as a string made from the literal alone
    // would end at the NUL byte.
    const std::pair<std::string, std::string> refused[] = {
        {"a.png\n# the sea.png", ""},
        {"a.png\ngone.png hold=1", "show.txt:2: /p/gone.png: no such file or folder"},
        {"a.png # the sea", "show.txt:1: /p/a.png # the sea: no such file or folder"},
        {"\"a.png hold=1", "show.txt:1: a quote is not closed"},
        {"\"a.png\" loud", "show.txt:1: loud: not a setting (key=value) after the quoted path"},
        {"\"\" hold=1", "show.txt:1: \"\" is no path"},
        {std::string("a.png\0x.png", 11), "show.txt:1: not text (a NUL byte)"},
    };
    for (const auto& [list, problem] : refused) {
        // Stays empty when nothing is thrown, which is what the first list expects. An exception
        // of another type is not caught here and fails the test.
        std::string thrown;
        try {
            readListText(list, "show.txt", "/p", exists);
        } catch (const UsageError& error) {
            thrown = error.what();
        }
        EXPECT_EQ(thrown, problem) << list;
    }
}

// All seeds are fixed, so the inequalities cannot fail by chance from one run to the next.
TEST(SlideshowPictures, ShuffleFollowsTheSeedAndKeepsEveryPicture) {
    std::vector<std::string> pictures;
    for (int i = 0; i < 12; ++i) pictures.push_back("p" + std::to_string(i));
    const std::vector<std::string> three = shuffledPictures(pictures, 3);
    EXPECT_EQ(three, shuffledPictures(pictures, 3));
    EXPECT_NE(three, shuffledPictures(pictures, 4));
    EXPECT_NE(three, pictures);
    // Sorting both sides compares the contents without the order. The expected list needs sorting
    // too, since as text p10 comes before p2.
    std::vector<std::string> sorted = three;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> expected = pictures;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
}

// Hex digits and names are accepted in either case. The refused texts each break one rule: a digit
// too few, a digit too many, a letter that is no hex digit, an unknown name, no text at all and a
// prefix other than #.
TEST(SlideshowBackground, ColoursByHexOrName) {
    EXPECT_EQ(parseColour("#1A2b3C"), (Colour{0x1a, 0x2b, 0x3c}));
    EXPECT_EQ(parseColour("White"), (Colour{255, 255, 255}));
    EXPECT_EQ(parseColour("gray"), parseColour("grey"));
    for (const char* bad : {"#12345", "#1234567", "#12345g", "mauve", "", "0x112233"}) {
        EXPECT_THROW(parseColour(bad), UsageError) << bad;
    }
}

// ---- Fit, background, order ----------------------------------------------------------

struct FitCase {
    const char* what;
    // A function and not the bytes themselves, so a picture is encoded when its test runs and not
    // when the suite is registered.
    std::function<std::vector<uint8_t>()> make;
    // Added to the common command line of the test. Empty of --fit, it leaves the default, which
    // is to cover the frame.
    std::string options;
    // Points keep a few pixels away from where picture and background meet, because scaling and
    // the video's coarser colour resolution blur that edge.
    std::vector<std::pair<std::array<uint32_t, 2>, testing::Rgb>> points;  // in a 96 x 64 frame
    friend void PrintTo(const FitCase& c, std::ostream* out) { *out << c.what; }
};

class SegueSlideshowFit : public SegueSlideshow, public ::testing::WithParamInterface<FitCase> {};

TEST_P(SegueSlideshowFit, ShowsThePictureOnTheBackgroundWhereItLeavesRoom) {
    const FitCase& c = GetParam();
    writeFileAtomically(path("picture.png"), c.make());
    // One picture for 0.1 s at 10 frames a second is a video of a single frame, at top quality so
    // that its colours come back nearly unchanged.
    const Outcome outcome =
        run("slideshow " + path("picture.png") + " --size 96x64 --hold 0.1 --fps 10 --quality 100 " + c.options +
            " --out " + path("out/show.mp4"));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    const ReadVideo read = readVideo(path("out/show.mp4"), 0);
    // The points below are for a frame of this width, and pixelAt does not check its range.
    ASSERT_EQ(read.chosenFrame.width, 96u);
    for (const auto& [at, want] : c.points) {
        const testing::Rgb got = pixelAt(read.chosenFrame, at[0], at[1]);
        EXPECT_TRUE(near(got, want)) << "at " << at[0] << "," << at[1] << ": " << text(got) << ", not " << text(want);
    }
}

constexpr testing::Rgb kWhiteRgb{255, 255, 255}, kBlueRgb{0, 0, 255}, kMagentaRgb{255, 0, 255};

// To contain a picture is to scale it by the smaller of the two ratios. For 20 x 60 in 96 x 64
// that is 64 / 60, giving a width of 21.3, kept as 21; for 120 x 30 it is 96 / 120, giving a
// height of 24 with 20 rows free above and below.
INSTANTIATE_TEST_SUITE_P(Fits, SegueSlideshowFit,
                         ::testing::Values(
                             // A portrait 20 x 60 is 21 x 64 in the frame, columns 37 to 58.
                             FitCase{"contain_portrait_pillarboxed",
                                     [] { return encodePng(solid(20, 60, kWhiteRgb)); },
                                     "--fit contain --background #0000FF",
                                     {{{2, 32}, kBlueRgb},
                                      {{34, 10}, kBlueRgb},
                                      {{61, 50}, kBlueRgb},
                                      {{93, 32}, kBlueRgb},
                                      {{48, 2}, kWhiteRgb},
                                      {{48, 61}, kWhiteRgb}}},
                             // A landscape 120 x 30 is 96 x 24, rows 20 to 43.
                             FitCase{"contain_landscape_letterboxed",
                                     [] { return encodePng(solid(120, 30, kWhiteRgb)); },
                                     "--fit contain --background magenta",
                                     {{{48, 2}, kMagentaRgb},
                                      {{10, 17}, kMagentaRgb},
                                      {{80, 46}, kMagentaRgb},
                                      {{48, 61}, kMagentaRgb},
                                      {{2, 32}, kWhiteRgb},
                                      {{93, 32}, kWhiteRgb}}},
                             FitCase{"contain_black_by_default",
                                     [] { return encodePng(solid(20, 60, kWhiteRgb)); },
                                     "--fit contain",
                                     {{{2, 32}, {0, 0, 0}}, {{48, 32}, kWhiteRgb}}},
                             FitCase{"cover_fills_the_frame",
                                     [] { return encodePng(solid(20, 60, kWhiteRgb)); },
                                     "--background blue",
                                     {{{2, 32}, kWhiteRgb}, {{93, 2}, kWhiteRgb}, {{48, 61}, kWhiteRgb}}},
                             // Red opaque, green transparent, black half covered, blue a quarter, over white.
                             FitCase{"transparency_over_the_background",
                                     [] {
                                         // Over white, a channel c with alpha a becomes (c * a +
                                         // 255 * (255 - a)) / 255. Black at 128 gives 127. Blue at
                                         // 64 gives 191 for red and green and 64 + 191 = 255 for
                                         // blue.
                                         return testing::encodePngAs(testing::quadrants(96, 64, 4,
                                                                                        {{255, 0, 0, 255},
                                                                                         {0, 255, 0, 0},
                                                                                         {0, 0, 0, 128},
                                                                                         {0, 0, 255, 64}}),
                                                                     96, 64, PNG_FORMAT_RGBA);
                                     },
                                     "--background white",
                                     {{{24, 16}, {255, 0, 0}},
                                      {{72, 16}, kWhiteRgb},
                                      {{24, 48}, {127, 127, 127}},
                                      {{72, 48}, {191, 191, 255}}}}),
                         [](const auto& info) { return std::string(info.param.what); });

// Pictures of one colour each, and the order their holds appear in a video made with
// one frame of split between each two.
class SegueSlideshowOrder : public SegueSlideshow {
protected:
    // Any two of these differ by 255 in at least one channel, so near can match a frame to one of
    // them at most. Their order is also the order in which the shuffle test passes the pictures.
    const std::vector<std::pair<std::string, testing::Rgb>> colours_ = {
        {"red", {255, 0, 0}},       {"green", {0, 255, 0}}, {"blue", {0, 0, 255}},
        {"white", {255, 255, 255}}, {"black", {0, 0, 0}},   {"yellow", {255, 255, 0}}};

    // Writes PNG bytes whatever the file's name ends in. A colour that is not in the table writes
    // no file at all.
    void writeColour(const std::string& file, const std::string& colour) const {
        for (const auto& [name, rgb] : colours_)
            if (name == colour) writeFileAtomically(path(file), encodePng(solid(32, 24, rgb)));
    }

    // The colours shown, in order, or the run's errors.
    std::vector<std::string> shown(const std::string& pictures, const std::string& more = "") const {
        // One frame for each hold and one for each split, so frames alternate between a still
        // picture and a transition: four pictures give 7 frames, with the holds at 0, 2, 4 and 6.
        const Outcome outcome = run("slideshow " + pictures +
                                    " --size 32x24 --hold 0.1 --fps 10 --effect split "
                                    "--duration 100 --quality 100 " +
                                    more + " --out " + path("out/show.mp4"));
        // Returned as the only entry, so a failed run shows its message in the caller's comparison
        // of colour names.
        if (outcome.exitCode != 0) return {outcome.errors};
        const ReadVideo read = readVideo(path("out/show.mp4"), -1, true);
        std::vector<std::string> names;
        // Steps over the odd frames, which are the transitions.
        for (size_t i = 0; i < read.allFrames.size(); i += 2) {
            // The middle of the 32 x 24 frame.
            const testing::Rgb got = pixelAt(read.allFrames[i], 16, 12);
            // Kept when no colour is near, so the failure message tells which colour was really
            // seen.
            std::string name = "?" + text(got);
            for (const auto& [colour, rgb] : colours_)
                if (near(got, rgb)) name = colour;
            names.push_back(name);
        }
        return names;
    }
};

// Sorted by number and without regard to case, the folder gives IMG1, img2, img10: blue, green,
// red. The file named before the folder on the command line keeps its place in front.
TEST_F(SegueSlideshowOrder, AFolderGivesItsPicturesInNaturalOrder) {
    fs::create_directories(folder_ / "pics");
    writeColour("pics/img10.png", "red");
    // PNG data under a .jpg name: the name only decides whether a folder's file is taken, and the
    // contents decide how it is read.
    writeColour("pics/img2.jpg", "green");
    writeColour("pics/IMG1.png", "blue");
    writeColour("pics/img3.txt", "white");                  // not a picture by its name
    fs::create_directories(folder_ / "pics" / "img0.png");  // a folder, not a picture
    writeColour("first.png", "yellow");
    EXPECT_EQ(shown(path("first.png") + " " + path("pics")),
              (std::vector<std::string>{"yellow", "blue", "green", "red"}));
}

// Paths in the list are relative to the list's own folder, not to where segue runs. b.png is
// listed twice and must be shown twice.
TEST_F(SegueSlideshowOrder, AListGivesItsPathsInItsOrder) {
    fs::create_directories(folder_ / "lists" / "more");
    writeColour("lists/b.png", "red");
    writeColour("lists/more/a.png", "green");
    writeColour("c.png", "blue");
    // Relative paths from the list's folder, an absolute one, a blank line, Windows line ends.
    writeFileAtomically(path("lists/show.txt"), [&] {
        // The literal mixes both kinds of line end and stops without one, so the last b.png also
        // checks that an unfinished last line is read.
        const std::string list = "more/a.png\r\n\nb.png\n" + path("c.png") + "\nb.png";
        return std::vector<uint8_t>(list.begin(), list.end());
    }());
    EXPECT_EQ(shown("@" + path("lists/show.txt")), (std::vector<std::string>{"green", "red", "blue", "red"}));
}

TEST_F(SegueSlideshowOrder, ShuffleShowsTheOrderItsSeedDraws) {
    std::vector<std::string> files;
    std::string arguments;
    for (const auto& [name, rgb] : colours_) {
        writeColour(name + ".png", name);
        // Holds the colour's name while the command line gets the full path. The two orders below
        // can only agree if the shuffle depends on the seed and the number of pictures and not on
        // their text.
        files.push_back(name);
        arguments += path(name + ".png") + " ";
    }
    const std::vector<std::string> seven = shown(arguments, "--shuffle --seed 7");
    EXPECT_EQ(seven, shuffledPictures(files, 7));
    EXPECT_EQ(shown(arguments, "--shuffle --seed 7"), seven);
    EXPECT_EQ(shown(arguments, "--shuffle --seed 8"), shuffledPictures(files, 8));
    // Without --shuffle the pictures keep the order of the command line.
    EXPECT_EQ(shown(arguments), files);
}

// ---- Sound -----------------------------------------------------------------------------

struct SoundCase {
    const char* extension;
    // What readAudio reports for the file: AAC in .mp4 and .mov, Opus in .mkv and .webm.
    const char* codec;
    friend void PrintTo(const SoundCase& c, std::ostream* out) { *out << c.extension; }
};

class SegueSlideshowSound : public SegueSlideshow, public ::testing::WithParamInterface<SoundCase> {};

// A 3 s track under a 1.3 s slideshow: cut to the video's length and faded out over the
// last hold (0.5 s, shorter than a second).
TEST_P(SegueSlideshowSound, TrackIsCutToTheVideoAndFadedOut) {
    writePictures(64, 48);
    writeSineWav(path("sine.wav"), 3);
    const std::string video = path(std::string("out/show.") + GetParam().extension);
    const Outcome outcome = run("slideshow " + path("out.png") + " " + path("in.png") +
                                " --size 64x48 --hold 0.5 --fps 10 --effect split --duration 300 --audio " +
                                path("sine.wav") + " --out " + video);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    // 5 held frames, 3 of split and 5 held: 1.3 s, so the sound must stop there as well.
    EXPECT_EQ(readVideo(video, 0).frames, 13);
    const ReadAudio audio = readAudio(video);
    EXPECT_EQ(audio.codec, GetParam().codec);
    // An encoder works in blocks, so the length can be off by about one of them: 1024 AAC samples
    // at 44100 Hz last 23 ms.
    EXPECT_NEAR(audio.seconds, 1.3, 0.03);
    // 12000 / 32768 is 0.366, and dividing by the root of 2 gives 0.259; 3 dB less is 0.183, still
    // above the limit. The middle window is around 0.65 s, before the fade begins at 0.8 s.
    EXPECT_GT(audio.middleLoudness, 0.15);  // 12000 / 32768 / sqrt 2, and 3 dB less spread over two channels
    // The last 50 ms are the final tenth of the 0.5 s fade. If the fade were linear, the gain
    // there would fall from 0.1 to 0, a loudness of about 0.06 of the full level.
    EXPECT_LT(audio.endLoudness, audio.middleLoudness * 0.15);
}

INSTANTIATE_TEST_SUITE_P(Formats, SegueSlideshowSound,
                         ::testing::Values(SoundCase{"mp4", "aac"}, SoundCase{"mov", "aac"}, SoundCase{"mkv", "opus"},
                                           SoundCase{"webm", "opus"}),
                         [](const auto& info) { return std::string(info.param.extension); });

// --hold auto shares out what the transitions leave of the track: 25 frames at 10 a
// second, 2 x 3 of them transitions, 19 held (7, 6, 6), and the plan says so first.
TEST_F(SegueSlideshow, HoldAutoLastsAsLongAsTheTrack) {
    writePictures(64, 48);
    writeSineWav(path("sine.wav"), 2.5);
    const Outcome outcome = run("slideshow " + path("out.png") + " " + path("in.png") + " " + path("out.png") +
                                " --size 64x48 --hold auto --fps 10 --effect clock,split --duration 300 --audio " +
                                path("sine.wav") + " --out " + path("out/show.webm"));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    // The plan line comes first and the finished file's path second. The effects were named on the
    // command line, so the plan does not repeat them, unlike the plan for random below.
    EXPECT_EQ(outcome.output,
              path("out/show.webm") + ": 3 pictures, 2.50 s, 25 frames at 10 fps\n" + path("out/show.webm") + "\n");
    const ReadVideo read = readVideo(path("out/show.webm"), 0);
    EXPECT_EQ(read.frames, 25);
    // The holds are rounded to whole frames, yet their sum fills the track exactly, so no sound is
    // cut or missing.
    EXPECT_NEAR(readAudio(path("out/show.webm")).seconds, 2.5, 0.03);
}

// --dry-run checks everything and prints the plan, the effects random drew included,
// and writes nothing.
TEST_F(SegueSlideshow, DryRunPrintsThePlanAndWritesNothing) {
    writePictures(64, 48);
    const Outcome outcome = run("slideshow " + repeated(path("out.png") + " " + path("in.png"), 2) +
                                " --size 64x48 --hold 1 --fps 10 --effect random --seed 11 --duration 500 --dry-run "
                                "--out " +
                                path("out/show.mp4"));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    // Four pictures have three transitions between them. The same function with the same seed
    // gives the effects the command must have drawn.
    const std::vector<std::string> effects = slideshowEffects("random", 3, 11);
    // The holds: four pictures, one second each, at 10 frames a second.
    uint64_t frames = 40;
    std::string names;
    for (const std::string& effect : effects) {
        // Ripple keeps its own 4000 ms, or 40 frames, and the other effects take the 500 ms asked
        // for, or 5 frames. A duration given with random is accepted although ripple, if drawn,
        // does not read it.
        frames += effect == "ripple" ? 40 : 5;
        names += (names.empty() ? " " : ", ") + effect;
    }
    char length[32];
    std::snprintf(length, sizeof length, "%.2f s", static_cast<double>(frames) / 10);
    // The line about the plan is the whole output: the second line, with the path of a written
    // file, must not appear.
    EXPECT_EQ(outcome.output, path("out/show.mp4") + ": 4 pictures, " + length + ", " + std::to_string(frames) +
                                  " frames at 10 fps; effects" + names + "\n");
    EXPECT_EQ(outputFolder(), std::vector<std::string>{});
    // One of a thing is counted in the singular.
    const Outcome one = run("slideshow " + path("out.png") + " --size 64x48 --hold 0.1 --fps 10 --dry-run --out " +
                            path("out/one.mp4"));
    EXPECT_EQ(one.output, path("out/one.mp4") + ": 1 picture, 0.10 s, 1 frame at 10 fps\n");
}

// A .webp is lossless unless --quality is given: then its frames are lossy VP8.
TEST_F(SegueSlideshow, WebpIsLossyOnlyWithAQuality) {
    writePictures(64, 48);
    // An empty string leaves the option out of the command.
    for (const std::string quality : {"", "--quality 40"}) {
        SCOPED_TRACE(quality);
        const Outcome outcome =
            run("slideshow " + path("out.png") + " " + path("in.png") +
                " --size 64x48 --hold 0.2 --fps 10 --effect split " + quality + " --out " + path("out/show.webp"));
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
        const std::vector<uint8_t> bytes = readFileBytes(path("out/show.webp"));
        // Built from the whole range, so the zero bytes in a WebP file do not end the string
        // early.
        const std::string contents(bytes.begin(), bytes.end());
        // These are the four-letter names of the chunks that hold lossless and lossy image data.
        // The space in the second is part of its name: VP8 alone would also match VP8L.
        EXPECT_EQ(contents.find("VP8L") != std::string::npos, quality.empty());
        EXPECT_EQ(contents.find("VP8 ") != std::string::npos, !quality.empty());
    }
}

// ---- Photos ---------------------------------------------------------------------------

using testing::Rgb;
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

// A photo made by the test and how it must look in the frame: its four quadrants'
// colours, top left, top right, bottom left, bottom right, once upright and laid on black.
struct PhotoCase {
    const char* what;
    // Called anew in each test, so the tests share no bytes.
    std::function<std::vector<uint8_t>()> make;
    uint32_t width;  // the frame: the picture's upright size, or half of it
    uint32_t height;
    std::array<Rgb, 4> shown;
    friend void PrintTo(const PhotoCase& c, std::ostream* out) { *out << c.what; }
};

// Stored 64 x 32, red, green, blue and white quadrants, with the orientation in Exif, in
// either byte order.
std::function<std::vector<uint8_t>()> orientedJpeg(int orientation) {
    // The orientation is captured by value, because the returned function is called long after
    // this one has ended.
    return [orientation] {
        testing::JpegLayout layout;
        // Even orientations are written little-endian and odd ones big-endian, so the eight cases
        // use both byte orders without doubling their number.
        layout.exif = testing::exifWithOrientation(orientation, orientation % 2 == 0 ? EXIF_BYTE_ORDER_INTEL
                                                                                     : EXIF_BYTE_ORDER_MOTOROLA);
        return testing::encodeJpeg(testing::quadrants(64, 32, 3,
                                                      {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}),
                                   64, 32, layout);
    };
}

// Cyan, magenta and yellow ink and half black, each alone, stored as print software stores
// them: plain CMYK, or with an Adobe marker, inverted (0 is full ink), as CMYK or YCCK.
std::function<std::vector<uint8_t>()> inkJpeg(J_COLOR_SPACE stored, bool adobe) {
    return [stored, adobe] {
        // One ink a quadrant, in the order cyan, magenta, yellow, black, with 255 as full ink.
        std::vector<std::vector<uint8_t>> inks = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 128}};
        // With the marker the values are stored inverted: full cyan goes from 255, 0, 0, 0 to 0,
        // 255, 255, 255. A reader that ignored the marker would show the wrong colours, while one
        // that heeds it gives the same result for all three ink photos.
        if (adobe)
            for (std::vector<uint8_t>& ink : inks)
                for (uint8_t& value : ink) value = static_cast<uint8_t>(255 - value);
        testing::JpegLayout layout;
        // The pixels are handed over as CMYK in every case; when the stored form is YCCK, the JPEG
        // library converts them while encoding.
        layout.input = JCS_CMYK;
        layout.stored = stored;
        layout.adobeMarker = adobe;
        return testing::encodeJpeg(testing::quadrants(64, 32, 4, inks), 64, 32, layout);
    };
}

// 128 x 64 with alpha: red opaque, green half covered, white a quarter, and in the bottom
// right columns of transparent red and opaque white, which average to grey only when
// each pixel is laid on black before the picture is halved.
std::vector<uint8_t> transparentRgbaPng() {
    std::vector<uint8_t> pixels =
        testing::quadrants(128, 64, 4, {{255, 0, 0, 255}, {0, 255, 0, 128}, {255, 255, 255, 64}, {0, 0, 0, 0}});
    // Overwrites the bottom right quadrant, which was filled with zeros above, with one-pixel
    // columns.
    for (uint32_t y = 32; y < 64; ++y) {
        for (uint32_t x = 64; x < 128; ++x) {
            // Even columns are red with alpha 0 and odd ones opaque white. Laid on black first, a
            // pair is 0 and 255 and averages to grey 128. Averaged first, it would be 255, 128,
            // 128 at half alpha, which over black is about 128, 64, 64: a visible red tint.
            const uint8_t pixel[4] = {255, static_cast<uint8_t>(x % 2 ? 255 : 0), static_cast<uint8_t>(x % 2 ? 255 : 0),
                                      static_cast<uint8_t>(x % 2 ? 255 : 0)};
            std::copy(pixel, pixel + 4, pixels.begin() + (static_cast<long>(y) * 128 + x) * 4);
        }
    }
    return testing::encodePngAs(pixels, 128, 64, PNG_FORMAT_RGBA);
}

// A palette with transparency (tRNS): red, a fully transparent blue, half-covered white, green.
std::vector<uint8_t> transparentPalettePng() {
    // Four entries of red, green, blue and alpha. The pixels below are one byte each, the number
    // of an entry, so each quadrant shows one of them.
    const std::vector<uint8_t> colormap = {255, 0, 0, 255, 0, 0, 255, 0, 255, 255, 255, 128, 0, 255, 0, 255};
    return testing::encodePngAs(testing::quadrants(64, 32, 1, {{0}, {1}, {2}, {3}}), 64, 32,
                                PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP, colormap);
}

// Grey and alpha: white, white fully transparent, grey 200 half covered, black.
std::vector<uint8_t> transparentGreyPng() {
    // Over black the third quadrant is 200 * 128 / 255, about 100.
    return testing::encodePngAs(testing::quadrants(64, 32, 2, {{255, 255}, {255, 0}, {200, 128}, {0, 255}}), 64, 32,
                                PNG_FORMAT_GA);
}

// Red opaque, green half covered, white a quarter and a transparent quadrant, as a
// lossless WebP.
std::vector<uint8_t> transparentWebp() {
    const std::vector<uint8_t> pixels =
        testing::quadrants(64, 32, 4, {{255, 0, 0, 255}, {0, 255, 0, 128}, {255, 255, 255, 64}, {0, 0, 255, 0}});
    uint8_t* encoded = nullptr;
    // The stride is in bytes, 64 pixels of 4. Lossless encoding may change the colour under fully
    // transparent pixels, which does no harm here because they come out black anyway.
    const size_t size = WebPEncodeLosslessRGBA(pixels.data(), 64, 32, 64 * 4, &encoded);
    std::vector<uint8_t> bytes(encoded, encoded + size);
    // The buffer was allocated by libwebp and has to be given back to it, once its bytes have been
    // copied.
    WebPFree(encoded);
    return bytes;
}

// A 64 x 32 TIFF, LZW-compressed in strips of 8 rows, RGB or RGB with (unassociated)
// alpha, with an orientation tag.
std::vector<uint8_t> tiffOf(const std::vector<uint8_t>& pixels, uint16_t channels, uint16_t orientation) {
    // A writable array and not a pointer to a literal, since mkstemp replaces the six X characters
    // in place. The descriptor it opens is closed at once, and TIFFOpen opens the file again by
    // its name.
    char name[] = "/tmp/segue-slideshow-tiff-XXXXXX";
    const int descriptor = ::mkstemp(name);
    ::close(descriptor);
    TIFF* tiff = TIFFOpen(name, "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 64);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 32);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // 32 rows in strips of 8 make four strips, each compressed on its own.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    // Says that the fourth channel is alpha and that the colours are not multiplied by it already.
    // Without the tag the meaning of the extra channel would be left open.
    if (channels == 4) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // The library may alter the buffer it is given, so each row is copied and the caller's pixels
    // stay as they were.
    std::vector<uint8_t> row(64 * channels);
    for (uint32_t y = 0; y < 32; ++y) {
        std::copy(pixels.begin() + y * row.size(), pixels.begin() + (y + 1) * row.size(), row.begin());
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    // Writes out the last strip and the directory, so it must come before the file is read back.
    TIFFClose(tiff);
    std::vector<uint8_t> bytes = readFileBytes(name);
    ::unlink(name);
    return bytes;
}

// The stored first row belongs on the right-hand side, which is orientation 6 in Exif. Turned a
// quarter clockwise, red and green over blue and white become blue and red over white and green,
// and 64 x 32 becomes 32 x 64.
std::vector<uint8_t> orientedTiff() {
    return tiffOf(testing::quadrants(64, 32, 3, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}), 3,
                  ORIENTATION_RIGHTTOP);
}

std::vector<uint8_t> transparentTiff() {
    return tiffOf(testing::quadrants(64, 32, 4,
                                     {{255, 0, 0, 255}, {0, 255, 0, 128}, {255, 255, 255, 64}, {0, 0, 255, 0}}),
                  4, ORIENTATION_TOPLEFT);
}

class SegueSlideshowPhoto : public SegueSlideshow, public ::testing::WithParamInterface<PhotoCase> {};

// Each photo alone, held for one frame of a nearly lossless .mp4, read back with FFmpeg.
TEST_P(SegueSlideshowPhoto, IsShownUprightInRgbOverBlack) {
    const PhotoCase& c = GetParam();
    // The name has no extension, so the kind of picture can only be told from its bytes.
    writeFileAtomically(path("photo"), c.make());
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    const Outcome outcome = run("slideshow " + path("photo") + " --size " + size +
                                " --hold 0.1 --fps 10 --quality 100 --out " + path("out/show.mp4"));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    const ReadVideo read = readVideo(path("out/show.mp4"), 0);
    ASSERT_EQ(read.chosenFrame.width, c.width);
    ASSERT_EQ(read.chosenFrame.height, c.height);
    const char* corners[] = {"top left", "top right", "bottom left", "bottom right"};
    for (size_t q = 0; q < 4; ++q) {
        // The middle of each quadrant, well away from the edges where colours blur: columns 16 and
        // 48 in a width of 64, and 8 and 24 in a width of 32.
        const uint32_t x = c.width / 4 * (q % 2 == 0 ? 1 : 3);
        const uint32_t y = c.height / 4 * (q < 2 ? 1 : 3);
        const uint8_t* got = read.chosenFrame.rgb.data() + (size_t{y} * c.width + x) * 3;
        const Rgb& want = c.shown[q];
        EXPECT_NEAR(got[0], want.r, 10) << corners[q];
        EXPECT_NEAR(got[1], want.g, 10) << corners[q];
        EXPECT_NEAR(got[2], want.b, 10) << corners[q];
    }
}

// Read from its bytes, each photo is what its file gives; the largest picture taken is
// the reader's to lower, and a picture one pixel past it is refused before decoding.
TEST_P(SegueSlideshowPhoto, DecodesFromItsBytesAsFromItsFileWithinTheLimitGiven) {
    const std::vector<uint8_t> bytes = GetParam().make();
    writeFileAtomically(path("photo"), bytes);
    // A background other than black, to show that both ways of reading lay transparent pixels on
    // the colour they are given.
    const Colour grey{128, 128, 128};
    const Picture fromFile = readPicture(path("photo"), grey);
    // Turning a picture swaps its sides but not their product, so one limit holds for all
    // orientations.
    const uint64_t pixels = uint64_t{fromFile.width} * fromFile.height;
    // The limit is exactly the picture's size and must still be accepted: 2048 pixels for 64 x 32.
    const Picture fromBytes = decodePicture("photo", bytes, grey, pixels);
    EXPECT_EQ(fromBytes.width, fromFile.width);
    EXPECT_EQ(fromBytes.height, fromFile.height);
    EXPECT_EQ(fromBytes.rgb, fromFile.rgb);
    // The check alone must report the size of the upright picture, as decoding does, so
    // orientations 5 to 8 come out as 32 x 64.
    const PictureSize checked = checkPictureBytes("photo", bytes, pixels);
    EXPECT_EQ(checked.width, fromFile.width);
    EXPECT_EQ(checked.height, fromFile.height);
    // Both ways in must refuse one pixel less, 2047 for 64 x 32, with a message that names the
    // picture and the limit.
    for (const bool decode : {true, false}) {
        try {
            if (decode)
                decodePicture("photo", bytes, grey, pixels - 1);
            else
                checkPictureBytes("photo", bytes, pixels - 1);
            // Reached only if nothing was thrown. It records the failure without ending the test,
            // so the other way in is still tried.
            ADD_FAILURE() << "a picture past the limit was taken";
        } catch (const UsageError& error) {
            const std::string message = error.what();
            // Searching backwards from position 0 can match at the start only, so this tests for a
            // prefix.
            EXPECT_EQ(message.rfind("photo: ", 0), 0u) << message;
            EXPECT_NE(message.find(std::to_string(pixels - 1) + " pixels"), std::string::npos) << message;
        }
    }
}

// Each row runs both tests above. Half-covered green over black is 255 * 128 / 255 = 128, and
// white at alpha 64 is 64. Where a file's colours are not turned, its four corners are simply the
// quadrants in the order they were written.
INSTANTIATE_TEST_SUITE_P(
    Photos, SegueSlideshowPhoto,
    ::testing::Values(
        PhotoCase{"orientation_1_as_stored", orientedJpeg(1), 64, 32, {kRed, kGreen, kBlue, kWhite}},
        PhotoCase{"orientation_2_mirrored", orientedJpeg(2), 64, 32, {kGreen, kRed, kWhite, kBlue}},
        PhotoCase{"orientation_3_half_turn", orientedJpeg(3), 64, 32, {kWhite, kBlue, kGreen, kRed}},
        PhotoCase{"orientation_4_flipped", orientedJpeg(4), 64, 32, {kBlue, kWhite, kRed, kGreen}},
        PhotoCase{"orientation_5_transposed", orientedJpeg(5), 32, 64, {kRed, kBlue, kGreen, kWhite}},
        PhotoCase{"orientation_6_quarter_clockwise", orientedJpeg(6), 32, 64, {kBlue, kRed, kWhite, kGreen}},
        PhotoCase{"orientation_7_transverse", orientedJpeg(7), 32, 64, {kWhite, kGreen, kBlue, kRed}},
        PhotoCase{"orientation_8_quarter_anticlockwise", orientedJpeg(8), 32, 64, {kGreen, kWhite, kRed, kBlue}},
        PhotoCase{"cmyk_plain",
                  inkJpeg(JCS_CMYK, false),
                  64,
                  32,
                  {Rgb{0, 255, 255}, Rgb{255, 0, 255}, Rgb{255, 255, 0}, Rgb{127, 127, 127}}},
        PhotoCase{"cmyk_adobe_inverted",
                  inkJpeg(JCS_CMYK, true),
                  64,
                  32,
                  {Rgb{0, 255, 255}, Rgb{255, 0, 255}, Rgb{255, 255, 0}, Rgb{127, 127, 127}}},
        PhotoCase{"ycck_adobe_inverted",
                  inkJpeg(JCS_YCCK, true),
                  64,
                  32,
                  {Rgb{0, 255, 255}, Rgb{255, 0, 255}, Rgb{255, 255, 0}, Rgb{127, 127, 127}}},
        PhotoCase{
            "png_rgba_halved", transparentRgbaPng, 64, 32, {kRed, Rgb{0, 128, 0}, Rgb{64, 64, 64}, Rgb{128, 128, 128}}},
        PhotoCase{"png_palette_trns", transparentPalettePng, 64, 32, {kRed, kBlack, Rgb{128, 128, 128}, kGreen}},
        PhotoCase{"png_grey_alpha", transparentGreyPng, 64, 32, {kWhite, kBlack, Rgb{100, 100, 100}, kBlack}},
        PhotoCase{"webp_lossless_rgba", transparentWebp, 64, 32, {kRed, Rgb{0, 128, 0}, Rgb{64, 64, 64}, kBlack}},
        PhotoCase{"tiff_orientation_6_quarter_clockwise", orientedTiff, 32, 64, {kBlue, kRed, kWhite, kGreen}},
        PhotoCase{"tiff_rgba_unassociated", transparentTiff, 64, 32, {kRed, Rgb{0, 128, 0}, Rgb{64, 64, 64}, kBlack}}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- Refusals -----------------------------------------------------------------------

struct BadSlideshow {
    const char* what;
    std::string arguments;  // GOOD, TEXT, MISSING stand for pictures; OUT for the output folder
    // Text the error message must contain; it is often the part that names the file, the option or
    // the line at fault.
    const char* mentions;
    // Where this is false, the run must fail before it prints anything to standard output.
    bool planned = false;  // found after the plan line was printed
    friend void PrintTo(const BadSlideshow& bad, std::ostream* out) { *out << bad.what; }
};

class SegueSlideshowRefuses : public SegueSlideshow, public ::testing::WithParamInterface<BadSlideshow> {};

// Makes every kind of broken input first and then runs the one command of the case, so a row in
// the table needs nothing but its arguments.
TEST_P(SegueSlideshowRefuses, ExitsWithTwoAndOneLineAndLeavesNothing) {
    writePictures(32, 24);
    // Plain text under picture names: the contents have to be looked at to refuse them.
    writeFileAtomically(path("notes.png"), {'h', 'e', 'l', 'l', 'o', '\n'});
    writeFileAtomically(path("notes.jpg"), {'h', 'e', 'l', 'l', 'o', '\n'});
    const std::vector<uint8_t> jpeg = testing::encodeJpeg(builtinOutgoingPicture(32, 24).rgb, 32, 24, {});
    // The first two thirds, which leaves the file without an end-of-image marker, so a look at the
    // bytes can find the fault without decoding.
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() * 2 / 3));
    writeFileAtomically(path("cut.jpg"), cut);
    // Cut short but closed with an end-of-image marker: only decoding finds it.
    cut.insert(cut.end(), {0xFF, 0xD9});
    writeFileAtomically(path("closed.jpg"), cut);
    const std::vector<uint8_t> tiff =
        tiffOf(testing::quadrants(64, 32, 3, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 0}}), 3, ORIENTATION_TOPLEFT);
    // The TIFF library puts the directory after the pixel data, so half the file has a header that
    // points past its end.
    writeFileAtomically(path("cut.tif"),
                        std::vector<uint8_t>(tiff.begin(), tiff.begin() + static_cast<long>(tiff.size() / 2)));
    writeSineWav(path("sound.wav"), 0.2);
    fs::create_directories(path("empty"));
    // The missing picture is on the second line, which is why its message must say half.txt:2.
    // Names in a list are looked up from the list's folder, where out.png lies.
    const std::string halfList = "out.png\ngone.png\n";
    writeFileAtomically(path("half.txt"), std::vector<uint8_t>(halfList.begin(), halfList.end()));
    const std::string closedList = "out.png\nclosed.jpg\n";
    writeFileAtomically(path("closed.txt"), std::vector<uint8_t>(closedList.begin(), closedList.end()));
    std::string arguments = "slideshow " + GetParam().arguments;
    // Defaults are added only for options the case leaves out, so a case about one of them keeps
    // its own value and no option is given twice.
    if (arguments.find("--fps") == std::string::npos) arguments += " --fps 10";
    if (arguments.find("--size") == std::string::npos) arguments += " --size 32x24";
    if (arguments.find("--hold") == std::string::npos) arguments += " --hold 0.1";
    // The order matters. A name that contains another comes first: with CUT replaced before
    // CUTTIFF, the letters TIFF would be left hanging on a path. FIFTY comes before GOOD because
    // it turns into 49 of them, which makes fifty pictures with the faulty one after it.
    arguments = withPlaceholders(arguments, {{"GONELIST", path("gone.txt")},
                                             {"HALFLIST", path("half.txt")},
                                             {"CLOSEDLIST", path("closed.txt")},
                                             {"GONEAUDIO", path("gone.wav")},
                                             {"SOUND", path("sound.wav")},
                                             {"EMPTYDIR", path("empty")},
                                             {"CUTTIFF", path("cut.tif")},
                                             {"FIFTY", repeated("GOOD", 49)},
                                             {"GOOD", path("out.png")},
                                             {"TEXTJPG", path("notes.jpg")},
                                             {"CUT", path("cut.jpg")},
                                             {"CLOSED", path("closed.jpg")},
                                             {"TEXT", path("notes.png")},
                                             {"MISSING", path("gone.png")},
                                             {"OUT", path("out")},
                                             {"FILE", path("out.png")}});
    const Outcome outcome = run(arguments);
    expectRefused(outcome, GetParam().mentions);
    // The cases marked as planned print their plan before the fault turns up in decoding, so only
    // the others must have an empty output.
    if (!GetParam().planned) EXPECT_EQ(outcome.output, "");
}

// Each row pairs the arguments with words the message must hold. In the row with a track too
// short, SOUND lasts 0.2 s, or 2 frames at 10 a second, while the two transitions between three
// pictures already need more. The row with no frames holds a single picture for 0 s.
INSTANTIATE_TEST_SUITE_P(
    BadInput, SegueSlideshowRefuses,
    ::testing::Values(
        // Found before the first frame, however late in the list.
        BadSlideshow{"picture not a picture", "GOOD GOOD TEXT --out OUT/a.mp4", "notes.png"},
        BadSlideshow{"picture missing", "GOOD MISSING --out OUT/a.mp4", "gone.png"},
        BadSlideshow{"text named .jpg late in a long list", "FIFTY TEXTJPG --out OUT/a.mp4",
                     "notes.jpg: not a PNG, JPEG, WebP or TIFF"},
        BadSlideshow{"JPEG cut short late in a long list", "FIFTY CUT --out OUT/a.mp4",
                     "cut.jpg: the JPEG data ends early"},
        // Found only when its pixels are decoded, after frames were written.
        BadSlideshow{"JPEG cut short and closed", "FIFTY CLOSED --out OUT/a.mp4", "closed.jpg: broken JPEG", true},
        BadSlideshow{"JPEG cut short and closed in a list", "@CLOSEDLIST --out OUT/a.mp4", "closed.txt:2: ", true},
        // Settings no transition of the effect reads, and numbers of the wrong kind.
        BadSlideshow{"duration of the ripple", "GOOD GOOD --effect ripple --duration 500 --out OUT/a.mp4",
                     "--duration: ripple takes no such setting"},
        BadSlideshow{"distance without a flip", "GOOD GOOD --effect clock --distance 50 --out OUT/a.mp4",
                     "--distance: clock takes no such setting"},
        BadSlideshow{"slope without the split", "GOOD GOOD --effect flip_black --slope 50 --out OUT/a.mp4",
                     "--slope: flip_black takes no such setting (only split takes it)"},
        BadSlideshow{"distance without a flip, named by both",
                     "GOOD GOOD --effect ripple --distance 50 --out OUT/a.mp4",
                     "(only flip_black and flip_white take it)"},
        BadSlideshow{"keep-expanding without the ripple",
                     "GOOD GOOD --effect split --no-keep-expanding --out OUT/a.mp4",
                     "keep-expanding: split takes no such setting"},
        BadSlideshow{"seed without random", "GOOD GOOD --effect cycle --seed 4 --out OUT/a.mp4",
                     "--seed: only --effect random"},
        BadSlideshow{"fractional frame rate", "GOOD GOOD --out OUT/a.mp4 --fps 2.5",
                     "--fps: must be a whole number from 1 to 120"},
        BadSlideshow{"duration past the limit", "GOOD GOOD --duration 60001 --out OUT/a.mp4", "1 to 60000"},
        BadSlideshow{"hold not a number", "GOOD GOOD --hold soon --out OUT/a.mp4", "seconds from 0 to 3600"},
        BadSlideshow{"unknown extension", "GOOD GOOD --out OUT/a.avi", "a.avi"},
        BadSlideshow{"gif", "GOOD GOOD --out OUT/a.gif", "GIF"},
        BadSlideshow{"folder missing", "GOOD GOOD --out OUT/none/a.mp4", "cannot be written"},
        BadSlideshow{"folder is a file", "GOOD GOOD --out FILE/a.webm", "cannot be written"},
        // The output is checked before any input is read: a list's missing item comes second.
        BadSlideshow{"folder missing before a missing item", "@HALFLIST --out OUT/none/a.mp4",
                     "/out/none/a.mp4: cannot be written (no folder "},
        BadSlideshow{"format unknown before a missing item", "@HALFLIST --out OUT/a.avi", "a.avi"},
        BadSlideshow{"missing item named by its list and line", "@HALFLIST --out OUT/a.mp4", "half.txt:2: "},
        BadSlideshow{"odd size", "GOOD --out OUT/a.mp4 --size 33x24", "even"},
        BadSlideshow{"unknown effect", "GOOD GOOD --effect fade --out OUT/a.mp4", "fade"},
        BadSlideshow{"misspelt effect", "GOOD GOOD --effect clock,splt --out OUT/a.mp4", "; did you mean split?"},
        BadSlideshow{"misspelt curve", "GOOD GOOD --easing ease_in_out --out OUT/a.mp4", "did you mean ease-in-out?"},
        BadSlideshow{"slope", "GOOD GOOD --slope 3 --out OUT/a.mp4", "--slope"},
        BadSlideshow{"no frames", "GOOD --hold 0 --out OUT/a.webm", "no frames"},
        BadSlideshow{"TIFF cut short late in a long list", "FIFTY CUTTIFF --out OUT/a.mp4",
                     "cut.tif: the TIFF data ends early"},
        BadSlideshow{"hold auto without audio", "GOOD GOOD --hold auto --out OUT/a.mp4", "--hold auto: needs --audio"},
        BadSlideshow{"hold auto with a track too short", "GOOD GOOD GOOD --hold auto --audio SOUND --out OUT/a.mp4",
                     "too short"},
        BadSlideshow{"audio with webp", "GOOD GOOD --audio SOUND --out OUT/a.webp", "carries no sound"},
        BadSlideshow{"audio missing", "GOOD GOOD --audio GONEAUDIO --out OUT/a.mp4", "gone.wav"},
        BadSlideshow{"audio not sound", "GOOD GOOD --audio GOOD --out OUT/a.mp4", "--audio"},
        BadSlideshow{"unknown preset", "GOOD GOOD --preset quick --out OUT/a.mp4", "--preset quick"},
        BadSlideshow{"unknown fit", "GOOD GOOD --fit stretch --out OUT/a.mp4", "--fit stretch"},
        BadSlideshow{"unknown colour", "GOOD GOOD --fit contain --background mauve --out OUT/a.mp4",
                     "--background mauve"},
        BadSlideshow{"list missing", "GOOD @GONELIST --out OUT/a.mp4", "gone.txt: the list cannot be opened"},
        BadSlideshow{"folder without pictures", "GOOD EMPTYDIR --out OUT/a.mp4", "holds no PNG, JPEG, WebP or TIFF"},
        BadSlideshow{"unknown effect in a list", "GOOD GOOD --effect clock,fade --out OUT/a.mp4", "fade is none of"},
        BadSlideshow{"slope with no split in the list", "GOOD GOOD --effect clock,ripple --slope 50 --out OUT/a.mp4",
                     "--slope: clock,ripple takes no such setting"}),
    NameByWhat());

// ---- Interruption and memory --------------------------------------------------------

// Ctrl-C, a kill and a closed terminal each end the run by that signal, mid-run (in a
// picture's hold), and leave no file.
TEST_F(SegueSlideshow, InterruptedRunEndsBySignalAndLeavesNoFile) {
    writePictures(320, 240);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        // Two holds of 60 s give far more frames than can be written before the signal arrives.
        const pid_t child = start("slideshow " + path("out.png") + " " + path("in.png") +
                                  " --size 320x240 --hold 60 --effect clock --out " + path("out/show.mp4"));
        // Wait for the temporary file, so the signal lands mid-run.
        for (int i = 0; i < 500 && outputFolder().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The loop above gives up after 500 waits of 10 ms, about 5 s, so this separates a run
        // that never began from one that timed out.
        ASSERT_FALSE(outputFolder().empty());
        // Lets the run get past creating the file and into drawing and encoding.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(child, signal);
        const Outcome outcome = finish(child);
        // The process must die of the signal itself and not exit with a code of its own, so that a
        // shell or script which started it can tell it was interrupted.
        EXPECT_EQ(outcome.signal, signal) << outcome.errors;
        EXPECT_EQ(outputFolder(), std::vector<std::string>{});
    }
}

// Under nohup the terminal closing does not end a run: a signal ignored when segue
// started stays ignored, and the slideshow is finished and written.
TEST_F(SegueSlideshow, SignalIgnoredAtStartStaysIgnored) {
    writePictures(320, 240);
    for (const int signal : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        // The last argument names the signal the child is to ignore from its start.
        const pid_t child = start("slideshow " + path("out.png") + " " + path("in.png") +
                                      " --size 320x240 --hold 3 --effect clock --out " + path("out/show.mp4"),
                                  signal);
        // The signal is sent only once the run has its temporary file, when an ordinary run would
        // be ended by it.
        ASSERT_TRUE(awaitTemporary());
        ::kill(child, signal);
        const Outcome outcome = finish(child);
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
        EXPECT_EQ(outputFolder(), std::vector<std::string>{"show.mp4"});
        // No rate is given, so 3 s of hold are 90 frames at the default of 30 a second, and the
        // clock's own duration adds 45, or 1.5 s. The full count shows that nothing was cut short.
        EXPECT_EQ(readVideo(path("out/show.mp4"), 0).frames, 2 * 90 + 45);
        // Leaves the folder empty for the next signal, whose checks count what is in it.
        fs::remove(path("out/show.mp4"));
    }
}

// A process id that has just ended.
pid_t endedProcess() {
    // The child leaves through _exit, which skips the exit handlers and output buffers it copied
    // from the test program. Waiting for it matters as well: until it is reaped, an ended process
    // still holds its id and would look alive.
    const pid_t child = ::fork();
    if (child == 0) _exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// What a run finds beside its target: temporaries of runs that ended are removed, and
// nothing else, however alike its name.
TEST_F(SegueSlideshow, StaleTemporariesGoAndLiveOnesStay) {
    writePictures(32, 24);
    const std::string dead = std::to_string(endedProcess());
    const std::string alive = std::to_string(::getpid());
    struct Leftover {
        std::string name;
        // The lock is held through a descriptor this test keeps open.
        bool locked;  // by this test, as a run on another machine holding it would
        bool stays;
    };
    // Only the first may go: its process has ended, nobody holds a lock on it and its name fits
    // the target exactly. Each of the others breaks one condition: locked, process still alive,
    // another target, extra text after the name, and no process id in it.
    const std::vector<Leftover> leftovers = {
        {".show.mp4.tmp-" + dead + "-0123abcd", false, false},
        {".show.mp4.tmp-" + dead + "-89abcdef", true, true},
        {".show.mp4.tmp-" + alive + "-00000000", false, true},
        {".other.mp4.tmp-" + dead + "-0123abcd", false, true},
        {".show.mp4.tmp-" + dead + "-0123abcd.keep", false, true},
        {".show.mp4.tmp-notes", false, true},
    };
    std::vector<int> locks;
    std::vector<std::string> expected = {"show.mp4"};
    for (const Leftover& leftover : leftovers) {
        const std::string file = path("out/" + leftover.name);
        // The descriptor stays open in locks, because closing it would drop the lock before the
        // run looks at the file.
        const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(descriptor, 0);
        if (leftover.locked) {
            ASSERT_EQ(::flock(descriptor, LOCK_EX), 0);
        }
        locks.push_back(descriptor);
        if (leftover.stays) expected.push_back(leftover.name);
    }
    // The folder's listing is compared in sorted order.
    std::sort(expected.begin(), expected.end());
    const Outcome outcome =
        run("slideshow " + path("out.png") + " --size 32x24 --hold 0.1 --fps 10 --out " + path("out/show.mp4"));
    // After the run and before the first assertion, so the descriptors are closed even when the
    // run failed.
    for (const int descriptor : locks) ::close(descriptor);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_EQ(outputFolder(), expected);
}

// A run killed outright leaves its temporary; the next run for the same target removes
// it, but never the temporary of a run still going.
TEST_F(SegueSlideshow, KilledRunsTemporaryIsRemovedByTheNextRun) {
    writePictures(320, 240);
    const std::string longRun = "slideshow " + path("out.png") + " " + path("in.png") +
                                " --size 320x240 --hold 60 --effect clock --out " + path("out/show.mp4");
    const std::string shortRun =
        "slideshow " + path("out.png") + " --size 32x24 --hold 0.1 --fps 10 --out " + path("out/show.mp4");
    // Killed with SIGKILL below, which a process cannot catch, so it has no chance to remove its
    // file.
    const pid_t killed = start(longRun);
    ASSERT_TRUE(awaitTemporary());
    ::kill(killed, SIGKILL);
    EXPECT_EQ(finish(killed).signal, SIGKILL);
    const std::vector<std::string> left = outputFolder();
    // Exactly one file is left, so any other name seen later belongs to a newer run.
    ASSERT_EQ(left.size(), 1u);

    // The next run removes it as it makes its own.
    const pid_t live = start(longRun);
    std::vector<std::string> liveTemporary;
    // Waits up to about 10 s for the listing to change from the dead run's file to another one. An
    // empty folder is the moment between removing the old file and making the new one, and the
    // loop waits through it.
    for (int i = 0; i < 1000 && (liveTemporary.empty() || liveTemporary == left); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        liveTemporary = outputFolder();
    }
    // One file and not two: the old one is gone and the new run's is there.
    ASSERT_EQ(liveTemporary.size(), 1u);
    EXPECT_NE(liveTemporary, left);

    // And the one after, finishing first, leaves that run's alone.
    const Outcome outcome = run(shortRun);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    // The short run has finished and put its video at the target, while the live run's temporary
    // for the same target is still beside it.
    std::vector<std::string> expected = {liveTemporary[0], "show.mp4"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(outputFolder(), expected);
    ::kill(live, SIGTERM);
    EXPECT_EQ(finish(live).signal, SIGTERM);
    // The live run removes its own temporary as it ends, and the video the short run wrote at the
    // same target stays.
    EXPECT_EQ(outputFolder(), std::vector<std::string>{"show.mp4"});
}

// Pictures are loaded one at a time and frames go to the encoder as they are drawn: a
// slideshow five times longer holds no more memory. Both are long enough to fill the
// encoder's look-ahead, which holds a fixed number of frames.
TEST_F(SegueSlideshow, PeakMemoryDoesNotGrowWithThePictures) {
    // The pictures are large and the frames small, so holding on to pictures would show clearly:
    // each takes 640 * 480 * 3 bytes, about 0.9 MB, and the long show has 120 more of them than
    // the short one.
    writePictures(640, 480);
    // Built with AddressSanitizer, segue would hold every freed block for a while.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    // Copied into a string, because changing the variable may invalidate the pointer that getenv
    // returned. After this the pointer is only compared with null, to know whether the variable
    // was set at all.
    const std::string saved = sanitizerOptions != nullptr ? sanitizerOptions : "";
    ::setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "quarantine_size_mb=0").c_str(), 1);
    // At 10 frames a second each hold is one frame and each clock two.
    const std::string options = "--size 160x96 --hold 0.1 --fps 10 --effect clock --duration 200 --out ";
    const Outcome shortShow =
        run("slideshow " + repeated(path("out.png") + " " + path("in.png"), 15) + options + path("out/short.mp4"));
    const Outcome longShow =
        run("slideshow " + repeated(path("out.png") + " " + path("in.png"), 75) + options + path("out/long.mp4"));
    // Put back before the first assertion, which could leave the test early and let the changed
    // setting reach later tests. A variable that was not set before is removed rather than left
    // empty.
    sanitizerOptions != nullptr ? ::setenv("ASAN_OPTIONS", saved.c_str(), 1) : ::unsetenv("ASAN_OPTIONS");
    ASSERT_EQ(shortShow.exitCode, 0) << shortShow.errors;
    ASSERT_EQ(longShow.exitCode, 0) << longShow.errors;
    // 75 pairs are 150 pictures with 149 transitions between them, 448 frames in all, which shows
    // that the long run really did the work its memory is judged by.
    EXPECT_EQ(readVideo(path("out/long.mp4"), 0).frames, 150 * 1 + 149 * 2);
    // The 300 frames more of 160 x 96 would be 18 MB at 32 bits.
    EXPECT_LT(longShow.peakKilobytes, shortShow.peakKilobytes + 4096)
        << shortShow.peakKilobytes << " kB against " << longShow.peakKilobytes << " kB";
}

}  // namespace
}  // namespace segue
