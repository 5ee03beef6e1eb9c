#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/segue/media/audio_track.h"

namespace segue {

// One item's place in a slideshow's sound, in frames of the video.
struct SoundItem {
    std::string path;            // a clip with sound; empty: silence (a picture, a silent clip)
    uint64_t startFrame = 0;     // where the item comes in: its incoming transition's first frame
    uint64_t frames = 0;         // from there to its end, the transitions at both ends included
    uint64_t fadeInFrames = 0;   // of the transition at its start
    uint64_t fadeOutFrames = 0;  // of the transition at its end
    double leadSeconds = 0;      // how long after the clip's first frame its sound starts (negative: before)
};

// The clips' own sound laid end to end as their pictures are: each clip's sound from its
// first frame, resampled to the encoder's rate in stereo, crossfaded at equal power
// across each transition (the outgoing sound falls as cos, the incoming rises as sin),
// silence wherever no clip sounds. Positions are counted in samples from the frames,
// so the sound stays in step with the pictures to the sample. At most the two clips of
// a transition are open.
class ClipSoundtrack final : public SoundSource {
public:
    ClipSoundtrack(std::vector<SoundItem> items, uint32_t fps);
    ~ClipSoundtrack() override;

    void convertTo(int sampleRate, int sampleFormat) override;
    // Never ends: past the last item comes silence.
    int read(AVFrame* frame, int count) override;

private:
    struct Playing;
    std::vector<SoundItem> items_;
    uint32_t fps_;
    int sampleRate_ = 0;
    int sampleFormat_ = -1;
    int64_t done_ = 0;  // samples handed out
    size_t nextItem_ = 0;
    std::vector<std::unique_ptr<Playing>> playing_;
    std::vector<float> mix_;  // stereo, interleaved
};

}  // namespace segue
