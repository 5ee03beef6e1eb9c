#pragma once

// Runs of the segue command as a child process, and the videos it writes read back
// through FFmpeg's own libraries: shared by the slideshow tests and the clip tests.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/segue/media/builtin_pictures.h"
#include "tools/segue/media/picture.h"

namespace segue {

namespace fs = std::filesystem;

inline std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> all;
    for (std::string word; in >> word;) all.push_back(word);
    return all;
}

// How a run of segue ended, and the most memory it held at once.
struct Outcome {
    int exitCode = -1;  // -1 when a signal ended it
    int signal = 0;
    std::string errors;
    std::string output;
    long peakKilobytes = 0;
};

class SegueSlideshow : public ::testing::Test {
protected:
    void SetUp() override {
        // A parameterised test's name holds a '/': one folder, not two, so that all of it goes.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder_ = fs::temp_directory_path() / ("segue-slideshow-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "out");
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    // Starts segue with the words of `arguments`, its standard error into a file, and
    // with `ignored` ignored as nohup ignores SIGHUP.
    pid_t start(const std::string& arguments, int ignored = 0) const {
        std::vector<std::string> argumentWords = words(arguments);
        const std::string errorsPath = path("stderr.txt");
        const std::string outputPath = path("stdout.txt");
        const pid_t child = ::fork();
        if (child == 0) {
            if (ignored != 0) ::signal(ignored, SIG_IGN);
            std::vector<char*> argv{const_cast<char*>(SEGUE_PATH)};
            for (std::string& word : argumentWords) argv.push_back(word.data());
            argv.push_back(nullptr);
            if (!std::freopen(errorsPath.c_str(), "w", stderr) || !std::freopen(outputPath.c_str(), "w", stdout))
                _exit(127);
            ::execv(SEGUE_PATH, argv.data());
            _exit(127);
        }
        return child;
    }

    Outcome finish(pid_t child) const {
        int status = 0;
        struct rusage usage = {};
        ::wait4(child, &status, 0, &usage);
        Outcome outcome;
        if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
        outcome.errors = fileText(path("stderr.txt"));
        outcome.output = fileText(path("stdout.txt"));
        outcome.peakKilobytes = usage.ru_maxrss;
        return outcome;
    }

    Outcome run(const std::string& arguments) const { return finish(start(arguments)); }

    // The built-in pictures at a size, as PNG files out.png and in.png.
    void writePictures(uint32_t width, uint32_t height) const {
        writeFileAtomically(path("out.png"), encodePng(builtinOutgoingPicture(width, height)));
        writeFileAtomically(path("in.png"), encodePng(builtinIncomingPicture(width, height)));
    }

    // What the output folder holds, temporary files included, in order of name.
    std::vector<std::string> outputFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_ / "out")) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A refusal: exit code 2, one line of error that mentions what was wrong, and nothing
    // left in the output folder.
    void expectRefused(const Outcome& outcome, const std::string& mentions) const {
        EXPECT_EQ(outcome.exitCode, 2) << outcome.errors;
        EXPECT_NE(outcome.errors.find(mentions), std::string::npos) << outcome.errors;
        EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
        EXPECT_EQ(outputFolder(), std::vector<std::string>{});
    }

    // Waits for a run's temporary file to appear in the output folder.
    bool awaitTemporary() const {
        for (int i = 0; i < 1000; ++i) {
            for (const std::string& name : outputFolder())
                if (name.find(".tmp-") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    fs::path folder_;
};

// arguments with each placeholder replaced by its text, the placeholders in the order
// given (one that holds another comes first: "FIFTY" expands to "GOOD ..." before "GOOD").
inline std::string withPlaceholders(std::string arguments,
                                    const std::vector<std::pair<std::string, std::string>>& texts) {
    for (const auto& [key, value] : texts) {
        for (size_t at = arguments.find(key); at != std::string::npos; at = arguments.find(key))
            arguments.replace(at, key.size(), value);
    }
    return arguments;
}

// A table case's test name: its `what` with every character but letters and digits as '_'.
struct NameByWhat {
    template <typename Info>
    std::string operator()(const Info& info) const {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    }
};

inline std::string repeated(const std::string& word, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += word + " ";
    return all;
}

// ---- Reading a video back ---------------------------------------------------------

struct ReadVideo {
    std::string container;
    std::string codec;
    int width = 0;
    int height = 0;
    AVRational frameRate{0, 1};
    int64_t frames = 0;
    double durationSeconds = 0;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    Picture chosenFrame;             // as RGB, full range
    std::vector<Picture> allFrames;  // every frame as RGB, when asked for
};

// Decodes every frame of the file with libavformat and libavcodec, keeping the frame
// with the given index as RGB.
inline ReadVideo readVideo(const std::string& file, int64_t keepIndex, bool keepAll = false) {
    ReadVideo video;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return video;
    avformat_find_stream_info(format, nullptr);
    const AVStream* stream = format->streams[0];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    video.container = format->iformat->name;
    video.codec = codec->name;
    video.width = stream->codecpar->width;
    video.height = stream->codecpar->height;
    video.frameRate = stream->avg_frame_rate;
    video.durationSeconds = static_cast<double>(format->duration) / AV_TIME_BASE;
    video.range = stream->codecpar->color_range;
    video.matrix = stream->codecpar->color_space;

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto takeFrames = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            if (video.frames++ != keepIndex && !keepAll) continue;
            SwsContext* toRgb = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                               frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr,
                                               nullptr, nullptr);
            const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
            sws_setColorspaceDetails(toRgb, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
            video.chosenFrame = Picture{static_cast<uint32_t>(frame->width), static_cast<uint32_t>(frame->height),
                                        std::vector<uint8_t>(static_cast<size_t>(frame->width) * frame->height * 3)};
            uint8_t* planes[1] = {video.chosenFrame.rgb.data()};
            const int strides[1] = {frame->width * 3};
            sws_scale(toRgb, frame->data, frame->linesize, 0, frame->height, planes, strides);
            sws_freeContext(toRgb);
            if (keepAll) video.allFrames.push_back(video.chosenFrame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index != 0) {
            av_packet_unref(packet);
            continue;
        }
        avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        takeFrames();
    }
    avcodec_send_packet(decoder, nullptr);
    takeFrames();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return video;
}

// A 440 Hz sine, mono, 16 bits at 44.1 kHz (resampled on the way in), as a WAV file.
inline void writeSineWav(const std::string& file, double seconds) {
    const auto samples = static_cast<uint32_t>(seconds * 44100);
    std::vector<uint8_t> bytes;
    const auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const auto tag = [&bytes](const char* text) { bytes.insert(bytes.end(), text, text + 4); };
    tag("RIFF");
    put(36 + samples * 2, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(44100, 4);
    put(44100 * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(samples * 2, 4);
    for (uint32_t i = 0; i < samples; ++i) {
        put(static_cast<uint16_t>(static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440 * i / 44100.0))), 2);
    }
    writeFileAtomically(file, bytes);
}

}  // namespace segue
