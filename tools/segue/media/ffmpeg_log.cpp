/*
 * Keeps one atomic flag and turns it into FFmpeg's process-wide log level: informational when set,
 * silent otherwise.
 */
#include "tools/segue/media/ffmpeg_log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <atomic>

namespace segue {

namespace {

std::atomic<bool> logShown{false};

}  // namespace

void showFfmpegLog(bool shown) {
    logShown = shown;
    applyFfmpegLog();
}

void applyFfmpegLog() { av_log_set_level(logShown ? AV_LOG_INFO : AV_LOG_QUIET); }

}  // namespace segue
