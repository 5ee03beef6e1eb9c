#include "tools/segue/slideshow/clip_sound.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "tools/segue/media/ffmpeg.h"

namespace segue {

namespace {

constexpr double kQuarterTurn = 1.5707963267948966;  // pi / 2

}  // namespace

// A clip whose sound is playing: its track and where it lies in the output, in samples.
struct ClipSoundtrack::Playing {
    Playing(const SoundItem& item, int64_t start, int64_t end, int64_t fadeIn, int64_t fadeOut, int sampleRate)
        : track(item.path, item.path), start(start), end(end), fadeIn(fadeIn), fadeOut(fadeOut) {
        track.convertTo(sampleRate, AV_SAMPLE_FMT_FLT);
        lead = std::llround(item.leadSeconds * sampleRate);
    }
    ~Playing() {
        // The frame only lends its pointers to our own buffer.
        frame->data[0] = nullptr;
    }
    Playing(const Playing&) = delete;
    Playing& operator=(const Playing&) = delete;

    // The clip's gain at output sample `at`: rising over the transition at its start,
    // falling over the one at its end, at equal power with the clip on the other side.
    double gainAt(int64_t at) const {
        const int64_t local = at - start;
        double gain = 1;
        if (local < fadeIn)
            gain *= std::sin(kQuarterTurn * (static_cast<double>(local) + 0.5) / static_cast<double>(fadeIn));
        const int64_t fromEnd = end - at;
        if (fromEnd <= fadeOut) {
            gain *=
                std::cos(kQuarterTurn * (static_cast<double>(fadeOut - fromEnd) + 0.5) / static_cast<double>(fadeOut));
        }
        return gain;
    }

    // Reads the track's samples for output samples [from, to) into `samples` (stereo,
    // interleaved): silence before its sound starts and after it ends.
    void readInto(int64_t from, int64_t to, std::vector<float>& samples) {
        samples.assign(static_cast<size_t>(to - from) * 2, 0.0f);
        // The track's sample for output sample `at` is at - start - lead.
        int64_t at = std::max(from, start + lead);
        const int64_t wanted = at - start - lead;
        while (consumed < wanted && !ended) skip(wanted - consumed);
        if (ended || at >= to) return;
        frame->data[0] = reinterpret_cast<uint8_t*>(samples.data() + (at - from) * 2);
        const int got = track.read(frame.get(), static_cast<int>(to - at));
        consumed += got;
        if (got < to - at) ended = true;
    }

    void skip(int64_t count) {
        scratch.resize(static_cast<size_t>(std::min<int64_t>(count, 4096)) * 2);
        frame->data[0] = reinterpret_cast<uint8_t*>(scratch.data());
        const int want = static_cast<int>(scratch.size() / 2);
        const int got = track.read(frame.get(), want);
        consumed += got;
        if (got < want) ended = true;
    }

    AudioTrack track;
    int64_t start;
    int64_t end;
    int64_t fadeIn;
    int64_t fadeOut;
    int64_t lead = 0;
    int64_t consumed = 0;  // track samples read
    bool ended = false;
    FramePtr frame = allocFrame();
    std::vector<float> samples;
    std::vector<float> scratch;
};

ClipSoundtrack::ClipSoundtrack(std::vector<SoundItem> items, uint32_t fps) : items_(std::move(items)), fps_(fps) {}

ClipSoundtrack::~ClipSoundtrack() = default;

void ClipSoundtrack::convertTo(int sampleRate, int sampleFormat) {
    sampleRate_ = sampleRate;
    sampleFormat_ = sampleFormat;
}

int ClipSoundtrack::read(AVFrame* frame, int count) {
    const auto sampleOf = [this](uint64_t videoFrame) {
        return static_cast<int64_t>(videoFrame * static_cast<uint64_t>(sampleRate_) / fps_);
    };
    const int64_t from = done_;
    const int64_t to = done_ + count;
    // The clips that come in before `to` start playing; those that ended stop.
    while (nextItem_ < items_.size() && sampleOf(items_[nextItem_].startFrame) < to) {
        const SoundItem& item = items_[nextItem_++];
        if (item.path.empty()) continue;
        const int64_t start = sampleOf(item.startFrame);
        const int64_t end = sampleOf(item.startFrame + item.frames);
        playing_.push_back(
            std::make_unique<Playing>(item, start, end, sampleOf(item.startFrame + item.fadeInFrames) - start,
                                      end - sampleOf(item.startFrame + item.frames - item.fadeOutFrames), sampleRate_));
    }
    mix_.assign(static_cast<size_t>(count) * 2, 0.0f);
    for (const auto& clip : playing_) {
        const int64_t begin = std::max(from, clip->start);
        const int64_t finish = std::min(to, clip->end);
        if (begin >= finish) continue;
        clip->readInto(begin, finish, clip->samples);
        for (int64_t at = begin; at < finish; ++at) {
            const auto gain = static_cast<float>(clip->gainAt(at));
            const size_t in = static_cast<size_t>(at - begin) * 2;
            const size_t out = static_cast<size_t>(at - from) * 2;
            mix_[out] += gain * clip->samples[in];
            mix_[out + 1] += gain * clip->samples[in + 1];
        }
    }
    playing_.erase(std::remove_if(playing_.begin(), playing_.end(), [to](const auto& clip) { return clip->end <= to; }),
                   playing_.end());
    done_ = to;

    // Into the encoder's form: floats planar or interleaved, or 16-bit samples.
    const auto format = static_cast<AVSampleFormat>(sampleFormat_);
    for (int i = 0; i < count; ++i) {
        for (int channel = 0; channel < 2; ++channel) {
            const float value = mix_[static_cast<size_t>(i) * 2 + channel];
            if (format == AV_SAMPLE_FMT_FLTP) {
                reinterpret_cast<float*>(frame->data[channel])[i] = value;
            } else if (format == AV_SAMPLE_FMT_FLT) {
                reinterpret_cast<float*>(frame->data[0])[i * 2 + channel] = value;
            } else {
                const float scaled = std::clamp(value * 32768.0f, -32768.0f, 32767.0f);
                reinterpret_cast<int16_t*>(frame->data[0])[i * 2 + channel] = static_cast<int16_t>(std::lround(scaled));
            }
        }
    }
    return count;
}

}  // namespace segue
