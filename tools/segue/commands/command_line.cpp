/*
 * Holds the option checks and option groups that segue's commands share. Each validator looks at
 * the raw text and returns an empty string to accept it or a message to refuse it. The add
 * functions tie options to storage the caller owns, so that storage must still exist when CLI11
 * parses. parseSize stands apart: commands call it on text already parsed, and it reports trouble
 * by throwing UsageError.
 */
#include "tools/segue/commands/command_line.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/surfaces.h"
#include "tools/segue/base/errors.h"
#include "tools/segue/effects/easing.h"
#include "tools/segue/effects/parameters.h"

namespace segue {

namespace {

// Applies to width and height alike. The help's kSideLimit spells its number out by hand, so the
// two must change together.
constexpr uint32_t kMaxSide = kMaxTableRows;

}  // namespace

// substr(2) drops the leading dashes, because check_lname compares bare names: "--keep-expanding"
// is looked up as "no-keep-expanding" and printed as "--keep-expanding / --no-keep-expanding".
// Options that match no flag setting keep CLI11's own form.
std::string SegueFormatter::make_option_name(const CLI::Option* option, bool positional) const {
    for (const ParameterSetting& setting : parameterSettings()) {
        const std::string negated = "no-" + setting.option.substr(2);
        if (setting.flag && option->check_lname(negated)) return setting.option + " / --" + negated;
    }
    return CLI::Formatter::make_option_name(option, positional);
}

CLI::Validator wholeNumber(uint64_t from, uint64_t to, const std::string& unit) {
    return CLI::Validator(
        [from, to, unit](std::string& text) -> std::string {
            // Ten digits reach at most 9999999999, so stoull below cannot overflow. Signs, spaces
            // and hex fail the digit test, and leading zeros count towards the ten.
            const bool digits = !text.empty() && text.size() <= 10 &&
                                text.find_first_not_of("0123456789") == std::string::npos;
            if (digits) {
                const uint64_t value = std::stoull(text);
                if (value >= from && value <= to) return "";
            }
            return "must be a whole number from " + std::to_string(from) + " to " + std::to_string(to) +
                   (unit.empty() ? "" : " " + unit) + ", not " + text;
        },
        "", "whole number");
}

// UINT32_MAX, 4294967295, has exactly the ten digits wholeNumber lets through.
CLI::Validator anyWholeNumber() { return wholeNumber(0, UINT32_MAX); }

CLI::Validator bitsPerPixel() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            // Compared as text, so "032" is refused although its value is 32.
            return text == "16" || text == "32" ? "" : "must be 16 or 32, not " + text;
        },
        "", "bpp");
}

CLI::Validator seconds(double most) {
    return CLI::Validator(
        [most](std::string& text) -> std::string {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // The end test refuses trailing text such as "2.5s", and isfinite refuses "inf" and
            // "nan", which strtod reads. Empty text needs its own test, since there strtod stops
            // at the terminator too.
            if (!text.empty() && *end == '\0' && std::isfinite(value) && value >= 0 && value <= most) return "";
            // The limit is cut to a whole number here, so a fractional `most` would be
            // misreported.
            return "must be a number of seconds from 0 to " + std::to_string(static_cast<int>(most)) +
                   ", e.g. 2.5, not " + text;
        },
        "", "seconds");
}

void addParameterSettings(CLI::App* command, ParameterOptions& options) {
    for (const ParameterSetting& setting : parameterSettings()) {
        // Copied into each callback, which runs at parse time, long after this loop; options is
        // held by reference. An option that is not given adds no entry to named.
        const std::string name = setting.name;
        if (setting.flag) {
            // The "!" is CLI11's mark for a negated name, which does not give a count above zero
            // and so stores "0".
            command->add_flag_function(
                setting.option + ",!--no-" + setting.option.substr(2),
                [&options, name](int64_t count) { options.named[name] = count > 0 ? "1" : "0"; }, setting.help);
        } else if (setting.members.size() > 1) {
            // Stored as typed, with no check attached; the accepted names only show in the help as
            // the value's type.
            command
                ->add_option_function<std::string>(
                    setting.option, [&options, name](const std::string& text) { options.named[name] = text; },
                    setting.help)
                ->type_name(setting.valueNames());
        } else {
            command
                ->add_option_function<std::string>(
                    setting.option, [&options, name](const std::string& text) { options.named[name] = text; },
                    setting.help)
                ->type_name("UINT")
                ->check(anyWholeNumber());
        }
    }
}

void addParameterOptions(CLI::App* command, ParameterOptions& options) {
    addParameterSettings(command, options);
    // Both packed options share this ending, so their help stays alike.
    const std::string unset =
        ", instead of the named options (unset: the default packed, or the nearest value the packed form holds "
        "where it cannot hold the default; each effect's --param1/--param2 line below says how)";
    command->add_option("--param1", options.param1, "param1 as a plug-in takes it" + unset)->check(anyWholeNumber());
    command->add_option("--param2", options.param2, "param2 as a plug-in takes it" + unset)->check(anyWholeNumber());
    // Sets the whole footer, so a command that calls this must not set another one.
    command->footer("Effects and their parameters (unset ones take the default):\n" + describeEffects() +
                    describeEasings());
}

// byDefault is only wording for the help. The real default is whatever the caller has put in
// threads beforehand.
void addThreadsOption(CLI::App* command, uint32_t& threads, const std::string& byDefault) {
    command
        ->add_option("--threads", threads,
                     "Threads that draw each frame, 1 to " + std::to_string(SEGUE_MAX_THREADS) +
                         " (default: " + byDefault + "); the frames are the same on any number")
        ->check(wholeNumber(1, SEGUE_MAX_THREADS, "threads"));
}

void addEasingOption(CLI::App* command, std::string& easing) {
    command
        ->add_option("--easing", easing,
                     "Timing curve (default: linear): " + namedEasings() +
                         ", cubic-bezier(x1, y1, x2, y2) or steps(n[, jump-start|jump-end|jump-none|jump-both|"
                         "start|end]); the time t shows the transition's own frame at the curve's e(t)")
        ->type_name("CURVE")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // An empty problem means the curve is accepted. Only the text is kept, so whoever
                // draws must read the curve again.
                const std::string problem = easingProblem(text);
                return problem.empty() ? "" : text + ": " + problem;
            },
            "", "curve"));
}

void parseSize(const std::string& text, uint32_t& width, uint32_t& height) {
    // Splits at the first x: "640x480" gives 640 and 480, while "640x480x2" leaves "480x2", whose
    // x then fails the digit test.
    const size_t x = text.find_first_of("xX");
    auto parseSide = [&text](const std::string& part) {
        // Nine digits at most keep the value below 2^32, so the cast loses nothing before the
        // range is checked.
        if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos) {
            throw UsageError("--size " + text + ": expected WIDTHxHEIGHT, for example 640x480");
        }
        const auto value = static_cast<uint32_t>(std::stoul(part));
        if (value < 1 || value > kMaxSide) {
            throw UsageError("--size " + text + ": each side must be from 1 to " + std::to_string(kMaxSide));
        }
        return value;
    };
    if (x == std::string::npos) throw UsageError("--size " + text + ": expected WIDTHxHEIGHT, for example 640x480");
    // Written before the height is read, so a bad height throws with width already changed.
    width = parseSide(text.substr(0, x));
    height = parseSide(text.substr(x + 1));
}

void printPaths(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) std::printf("%s\n", path.c_str());
}

}  // namespace segue
