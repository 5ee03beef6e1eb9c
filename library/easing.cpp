// Timing curves as CSS writes them, and the frame each one shows at a caller's time.

#include "library/easing.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <system_error>

namespace segue::library {

namespace {

struct NamedCurve {
    const char* name;
    Easing easing;
};

constexpr Easing bezier(const char* name, double x1, double y1, double x2, double y2) {
    return Easing{Easing::Kind::kCubicBezier, name, x1, y1, x2, y2, 1, StepJumps::kEnd};
}

constexpr Easing stepsOf(const char* name, uint32_t steps, StepJumps jumps) {
    return Easing{Easing::Kind::kSteps, name, 0.0, 0.0, 1.0, 1.0, steps, jumps};
}

// The curves CSS names, with its control points.
constexpr NamedCurve kNamedCurves[] = {
    {"linear", Easing{}},
    {"ease", bezier("ease", 0.25, 0.1, 0.25, 1.0)},
    {"ease-in", bezier("ease-in", 0.42, 0.0, 1.0, 1.0)},
    {"ease-out", bezier("ease-out", 0.0, 0.0, 0.58, 1.0)},
    {"ease-in-out", bezier("ease-in-out", 0.42, 0.0, 0.58, 1.0)},
    {"step-start", stepsOf("step-start", 1, StepJumps::kStart)},
    {"step-end", stepsOf("step-end", 1, StepJumps::kEnd)},
};

constexpr const char* kNotACurve =
    "not a timing curve: expected linear, ease, ease-in, ease-out, ease-in-out, step-start, step-end, "
    "cubic-bezier(x1, y1, x2, y2) or steps(n[, jump-start|jump-end|jump-none|jump-both|start|end])";
constexpr const char* kBezierSyntax = "cubic-bezier: expected four numbers x1, y1, x2, y2 apart by commas, then )";
constexpr const char* kStepsSyntax =
    "steps: expected a whole number of steps, then optionally jump-start, jump-end, jump-none, jump-both, start or "
    "end, then )";

// The most steps taken: t n stays well inside 64 bits for every 32-bit time.
constexpr uint64_t kMostSteps = INT32_MAX;

// The double nearest a decimal number CSS's syntax has already vouched for, whatever the
// process's locale.
bool decimalToDouble(const char* first, const char* last, double& value) {
#if defined(__EMSCRIPTEN__)
    // Its C++ library reads no floating-point numbers; its C library's locale is always
    // "C", where strtod reads them as CSS writes them.
    const std::string text(first, last);
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size();
#else
    const auto [stop, error] = std::from_chars(first, last, value);
    return error == std::errc() && stop == last;
#endif
}

// Reads CSS text: identifiers are compared without regard to ASCII case, numbers are
// CSS's (no NaN, no infinity, no hexadecimal).
class Reader {
public:
    explicit Reader(const char* text) : at_(text), end_(text + std::strlen(text)) {}

    void skipSpace() {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r' || *at_ == '\f')) ++at_;
    }

    bool atEnd() {
        skipSpace();
        return at_ == end_;
    }

    // A run of letters, digits and '-', in lower case.
    std::string identifier() {
        skipSpace();
        std::string word;
        while (at_ < end_ && (std::isalnum(static_cast<unsigned char>(*at_)) || *at_ == '-')) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(*at_)));
            ++at_;
        }
        return word;
    }

    bool take(char c) {
        skipSpace();
        if (at_ == end_ || *at_ != c) return false;
        ++at_;
        return true;
    }

    // The next character itself, with no space before it: a function's name and its
    // parenthesis make one token, so "steps (1)" is no function.
    bool takeAdjacent(char c) {
        if (at_ == end_ || *at_ != c) return false;
        ++at_;
        return true;
    }

    bool peek(char c) {
        skipSpace();
        return at_ < end_ && *at_ == c;
    }

    // A CSS <number>: [+-] digits [. digits] or [+-] . digits, then [eE [+-] digits].
    bool number(double& value) {
        skipSpace();
        const char* start = at_;
        const char* p = at_;
        if (p < end_ && (*p == '+' || *p == '-')) ++p;
        const char* digits = p;
        while (p < end_ && isDigit(*p)) ++p;
        bool any = p > digits;
        if (p < end_ && *p == '.' && p + 1 < end_ && isDigit(p[1])) {
            ++p;
            while (p < end_ && isDigit(*p)) ++p;
            any = true;
        }
        if (!any) return false;
        if (p < end_ && (*p == 'e' || *p == 'E')) {
            const char* e = p + 1;
            if (e < end_ && (*e == '+' || *e == '-')) ++e;
            if (e < end_ && isDigit(*e)) {
                p = e;
                while (p < end_ && isDigit(*p)) ++p;
            }
        }
        // The conversion takes no leading '+'.
        const char* from = *start == '+' ? start + 1 : start;
        if (!decimalToDouble(from, p, value) || !std::isfinite(value)) return false;
        at_ = p;
        return true;
    }

    // A CSS <integer>: [+-] digits.
    bool integer(int64_t& value) {
        skipSpace();
        const char* p = at_;
        const bool negative = p < end_ && *p == '-';
        if (p < end_ && (*p == '+' || *p == '-')) ++p;
        const char* digits = p;
        uint64_t magnitude = 0;
        while (p < end_ && isDigit(*p)) {
            magnitude = std::min<uint64_t>(magnitude * 10 + static_cast<uint64_t>(*p - '0'), uint64_t{1} << 62);
            ++p;
        }
        if (p == digits) return false;
        // "4.0" or "4e1" is a number, not an integer.
        if (p < end_ && (*p == '.' || *p == 'e' || *p == 'E')) return false;
        value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        at_ = p;
        return true;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    const char* at_;
    const char* end_;
};

segue_status refused(const char*& problem, const char* why) {
    problem = why;
    return SEGUE_ERROR_EASING;
}

// y never decreases on [0, 1]: y'(s) / 3 = (1-s)^2 y1 + 2 (1-s) s (y2 - y1) + s^2 (1 - y2)
// stays at 0 or above, which with both ends at 0 or above holds exactly when the middle
// coefficient is at least -sqrt(y1 (1 - y2)).
const char* bezierProblem(double x1, double y1, double x2, double y2) {
    if (x1 < 0.0 || x1 > 1.0 || x2 < 0.0 || x2 > 1.0) return "cubic-bezier: x1 and x2 must lie from 0 to 1";
    if (y1 < 0.0) return "cubic-bezier: a y1 below 0 would go back in time at the start";
    if (y2 > 1.0) return "cubic-bezier: a y2 above 1 would go back in time at the end";
    if (y2 - y1 < -std::sqrt(y1 * (1.0 - y2))) {
        return "cubic-bezier: the curve would go back in time between its ends (y2 - y1 below -sqrt(y1 (1 - y2)))";
    }
    return nullptr;
}

segue_status parseBezier(Reader& reader, Easing& easing, const char*& problem) {
    double values[4];
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && !reader.take(',')) return refused(problem, kBezierSyntax);
        if (!reader.number(values[i])) return refused(problem, kBezierSyntax);
    }
    if (!reader.take(')')) return refused(problem, kBezierSyntax);
    if (const char* why = bezierProblem(values[0], values[1], values[2], values[3])) return refused(problem, why);
    easing = bezier(nullptr, values[0], values[1], values[2], values[3]);
    return SEGUE_OK;
}

segue_status parseSteps(Reader& reader, Easing& easing, const char*& problem) {
    int64_t steps = 0;
    if (!reader.integer(steps)) return refused(problem, kStepsSyntax);
    StepJumps jumps = StepJumps::kEnd;
    if (reader.take(',')) {
        const std::string position = reader.identifier();
        if (position == "jump-start" || position == "start") {
            jumps = StepJumps::kStart;
        } else if (position == "jump-end" || position == "end") {
            jumps = StepJumps::kEnd;
        } else if (position == "jump-none") {
            jumps = StepJumps::kNone;
        } else if (position == "jump-both") {
            jumps = StepJumps::kBoth;
        } else {
            return refused(problem, kStepsSyntax);
        }
    }
    if (!reader.take(')')) return refused(problem, kStepsSyntax);
    if (steps < 1) return refused(problem, "steps: the number of steps must be at least 1");
    if (jumps == StepJumps::kNone && steps < 2) return refused(problem, "steps: jump-none needs at least 2 steps");
    if (static_cast<uint64_t>(steps) > kMostSteps) return refused(problem, "steps: at most 2147483647 steps");
    easing = stepsOf(nullptr, static_cast<uint32_t>(steps), jumps);
    return SEGUE_OK;
}

// x(s) or y(s) of a curve from (0, 0) to (1, 1) with the control points' p1 and p2.
double bezierAt(double p1, double p2, double s) {
    const double r = 1.0 - s;
    return 3.0 * r * r * s * p1 + 3.0 * r * s * s * p2 + s * s * s;
}

// The s whose x(s) is x, by bisection a fixed number of times: for a larger x each halving
// goes the same way or further up, so s never decreases as x grows, whatever the roundings.
double bezierParameter(double x1, double x2, double x) {
    constexpr int kHalvings = 64;
    double low = 0.0;
    double high = 1.0;
    for (int i = 0; i < kHalvings; ++i) {
        const double middle = (low + high) * 0.5;
        if (bezierAt(x1, x2, middle) < x) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return (low + high) * 0.5;
}

uint32_t jumpsOf(const Easing& easing) {
    switch (easing.jumps) {
        case StepJumps::kNone: return easing.steps - 1;
        case StepJumps::kBoth: return easing.steps + 1;
        default: return easing.steps;
    }
}

// CSS's step: the current step of t / D, counted in whole numbers so that no rounding of
// the quotient moves a jump.
uint64_t stepAt(const Easing& easing, uint64_t t, uint64_t durationMs) {
    uint64_t step = t * easing.steps / durationMs;
    if (easing.jumps == StepJumps::kStart || easing.jumps == StepJumps::kBoth) ++step;
    return std::min<uint64_t>(step, jumpsOf(easing));
}

// The fewest significant digits that read back as the same double, as %g writes them: the
// same text on every build. A locale's decimal comma becomes CSS's point.
void appendNumber(std::string& text, double value) {
    char digits[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(digits, sizeof digits, "%.*g", precision, value);
        if (std::strtod(digits, nullptr) == value) break;
    }
    for (char* c = digits; *c != '\0'; ++c) {
        if (*c == ',') *c = '.';
    }
    text += digits;
}

}  // namespace

segue_status parseEasing(const char* text, Easing& easing, const char*& problem) {
    problem = nullptr;
    if (text == nullptr) {
        easing = Easing{};
        return SEGUE_OK;
    }
    Reader reader(text);
    const std::string word = reader.identifier();
    Easing parsed;
    if (reader.takeAdjacent('(')) {
        segue_status status = SEGUE_OK;
        if (word == "cubic-bezier") {
            status = parseBezier(reader, parsed, problem);
        } else if (word == "steps") {
            status = parseSteps(reader, parsed, problem);
        } else {
            return refused(problem, kNotACurve);
        }
        if (status != SEGUE_OK) return status;
    } else {
        const auto named = std::find_if(std::begin(kNamedCurves), std::end(kNamedCurves),
                                        [&word](const NamedCurve& curve) { return word == curve.name; });
        if (named == std::end(kNamedCurves)) return refused(problem, kNotACurve);
        parsed = named->easing;
    }
    if (!reader.atEnd()) return refused(problem, "text after the timing curve");
    easing = parsed;
    return SEGUE_OK;
}

double easedProgress(const Easing& easing, double x) {
    switch (easing.kind) {
        case Easing::Kind::kCubicBezier:
            return bezierAt(easing.y1, easing.y2, bezierParameter(easing.x1, easing.x2, x));
        case Easing::Kind::kSteps: {
            // CSS's steps, for an x of [0, 1].
            double step = std::floor(std::clamp(x, 0.0, 1.0) * easing.steps);
            if (easing.jumps == StepJumps::kStart || easing.jumps == StepJumps::kBoth) step += 1.0;
            const auto jumps = static_cast<double>(jumpsOf(easing));
            return std::min(step, jumps) / jumps;
        }
        default: return x;
    }
}

uint32_t easedMs(const Easing& easing, uint32_t durationMs, uint32_t t) {
    if (easing.kind == Easing::Kind::kLinear) return t;
    if (durationMs == 0) return 0;
    const uint32_t within = std::min(t, durationMs);
    double progress = 0.0;
    if (easing.kind == Easing::Kind::kSteps) {
        progress = static_cast<double>(stepAt(easing, within, durationMs)) / static_cast<double>(jumpsOf(easing));
    } else {
        progress = easedProgress(easing, static_cast<double>(within) / static_cast<double>(durationMs));
    }
    // A curve that never goes back stays within [0, 1]; the bounds hold whatever the
    // roundings at its ends.
    const double eased = std::floor(static_cast<double>(durationMs) * progress + 0.5);
    if (!(eased > 0.0)) return 0;
    if (eased >= static_cast<double>(durationMs)) return durationMs;
    return static_cast<uint32_t>(eased);
}

size_t spellEasing(const Easing& easing, char* text, size_t size) {
    std::string spelling;
    if (easing.name != nullptr) {
        spelling = easing.name;
    } else if (easing.kind == Easing::Kind::kCubicBezier) {
        spelling = "cubic-bezier(";
        const double points[] = {easing.x1, easing.y1, easing.x2, easing.y2};
        for (int i = 0; i < 4; ++i) {
            if (i > 0) spelling += ", ";
            appendNumber(spelling, points[i]);
        }
        spelling += ")";
    } else if (easing.kind == Easing::Kind::kSteps) {
        static constexpr const char* kPositions[] = {", jump-start", "", ", jump-none", ", jump-both"};
        spelling = "steps(" + std::to_string(easing.steps) + kPositions[static_cast<int>(easing.jumps)] + ")";
    } else {
        spelling = "linear";
    }
    if (size > 0) {
        const size_t copied = std::min(spelling.size(), size - 1);
        std::memcpy(text, spelling.data(), copied);
        text[copied] = '\0';
    }
    return spelling.size();
}

size_t namedEasingCount() { return std::size(kNamedCurves); }

const char* namedEasing(size_t index) { return index < std::size(kNamedCurves) ? kNamedCurves[index].name : nullptr; }

}  // namespace segue::library
