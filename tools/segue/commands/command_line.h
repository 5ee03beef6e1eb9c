#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/segue/effects/parameters.h"

namespace segue {

// What --size says of the sides a command takes.
inline const std::string kSideLimit = "each side 1 to 16384";

// The help's way of writing a flag pair: CLI11 would print the negated name with its
// flag value ("--no-keep-expanding{false}"), which reads like a default.
class SegueFormatter : public CLI::Formatter {
public:
    std::string make_option_name(const CLI::Option* option, bool positional) const override;
};

// A whole number from `from` to `to`; anything else is refused saying what is accepted,
// before CLI11 tries to convert it.
CLI::Validator wholeNumber(uint64_t from, uint64_t to, const std::string& unit = "");
// Any whole number a uint32_t holds.
CLI::Validator anyWholeNumber();
// 16 or 32.
CLI::Validator bitsPerPixel();
// Seconds from 0 to `most`, fractions allowed.
CLI::Validator seconds(double most);

// The effects' parameters by name, one option for each setting of the library's table.
void addParameterSettings(CLI::App* command, ParameterOptions& options);
// Every subcommand that draws an effect takes its parameters by name, or packed as a
// plug-in takes them; its help ends with what each effect takes.
void addParameterOptions(CLI::App* command, ParameterOptions& options);
// The threads that draw each of the library's frames; the frames are the same on any number.
void addThreadsOption(CLI::App* command, uint32_t& threads, const std::string& byDefault);
// The timing curve of every frame a command draws: which of the transition's own frames
// each time shows. A curve the library refuses is refused here, before any work.
void addEasingOption(CLI::App* command, std::string& easing);

// Reads "WxH"; throws UsageError unless both are whole numbers from 1 to the limit.
void parseSize(const std::string& text, uint32_t& width, uint32_t& height);

// Each path on a line of its own on standard output.
void printPaths(const std::vector<std::string>& paths);

}  // namespace segue
