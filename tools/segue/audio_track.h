#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct AVFrame;

namespace segue {

// The sound of a file, decoded with libavformat and libavcodec and resampled with
// libswresample to what an encoder takes, read a stretch at a time: only the stretch
// asked for and one packet's worth are in memory.
class AudioTrack {
public:
    // Opens the file's best audio stream. Throws UsageError naming --audio when the file
    // is missing, not a file FFmpeg reads, or has no sound.
    explicit AudioTrack(const std::string& path);
    ~AudioTrack();
    AudioTrack(const AudioTrack&) = delete;
    AudioTrack& operator=(const AudioTrack&) = delete;

    // The track's length: the container's word for it, or counted by decoding it all
    // when the container does not say.
    double durationSeconds();

    // From here on, samples come at `sampleRate` in `sampleFormat` (an AVSampleFormat),
    // in stereo.
    void convertTo(int sampleRate, int sampleFormat);

    // Fills the first `count` samples of the frame (its buffers made for at least that
    // many, in the converted form) with the next samples of the track; returns how many
    // there were, fewer than `count` only at the end.
    int read(AVFrame* frame, int count);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace segue
