#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace segue {

// One line on the terminal, rewritten in place as work goes on. Off a terminal only
// the finished lines are written; a line that is turned off writes nothing at all.
class ProgressLine {
public:
    explicit ProgressLine(bool enabled = true) : enabled_(enabled), live_(enabled && isatty(STDERR_FILENO) != 0) {}
    ~ProgressLine() {
        if (open_) std::fputc('\n', stderr);
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool live() const { return live_; }
    void update(const std::string& text) {
        if (!live_) return;
        std::fprintf(stderr, "\r%-60s", text.c_str());
        std::fflush(stderr);
        open_ = true;
    }
    void finish(const std::string& text) {
        if (!enabled_) return;
        std::fprintf(stderr, live_ ? "\r%-60s\n" : "%s\n", text.c_str());
        open_ = false;
    }

private:
    bool enabled_;
    bool live_;
    bool open_ = false;
};

}  // namespace segue
