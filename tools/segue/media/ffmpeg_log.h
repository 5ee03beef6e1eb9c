#pragma once

namespace segue {

// FFmpeg's own log lines go to standard error only when asked for (--verbose): segue
// names every problem itself on one line, and the libraries' notes on their settings
// and on each damaged packet are for whoever looks into a clip.
void showFfmpegLog(bool shown);

// Sets FFmpeg's log as last asked (off until showFfmpegLog(true)), for whatever opens a
// file or an encoder through its libraries.
void applyFfmpegLog();

}  // namespace segue
