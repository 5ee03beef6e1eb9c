// The adapters' parameter lists held to the library's table: every effect's parameters are
// declared once, and what a host is shown (the frei0r plug-ins' parameters, their names,
// types, explanations and defaults, and what a position draws) must be what the table says.
// The command line's options and help are held to the table the same way.
// Also the editors' mapping in the library itself: the default's position gives the
// default, the ends of the range are reached, and what editors are not shown is refused.
//
// Each check walks the table (everyEffect, tableParameters) rather than a list of its own,
// so a parameter added to an effect is checked here with nothing added to this file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "segue/segue.h"
#include "support/random.h"

#ifdef SEGUE_PATH
#include <sys/wait.h>
#endif

#ifdef SEGUE_FREI0R_DIR
#include <memory>

#include "support/frei0r_mixer.h"
#endif

namespace segue {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// ---- The table, walked ---------------------------------------------------------------

// One parameter of one effect's table, with what editors are told of it.
struct TableParameter {
    segue_effect effect;
    size_t index;  // in the effect's table
    const segue_parameter_info* info;
    const segue_parameter_details* details;

    bool shown() const { return details->editor_scale != SEGUE_EDITOR_HIDDEN; }
    std::string describe() const { return std::string(segue_effect_describe(effect)->name) + "." + info->name; }
};

// Every effect the library has, in its order.
std::vector<const segue_effect_info*> everyEffect() {
    std::vector<const segue_effect_info*> effects;
    for (size_t i = 0; i < segue_effect_count(); ++i) {
        const segue_effect_info* effect = segue_effect_describe(static_cast<segue_effect>(i));
        EXPECT_NE(effect, nullptr) << "effect " << i;
        if (effect != nullptr) effects.push_back(effect);
    }
    EXPECT_FALSE(effects.empty());
    return effects;
}

// The effect's parameters in the table's order, hidden ones included; with shownOnly, only
// those editors are shown, which is the order every adapter lists them in.
std::vector<TableParameter> tableParameters(const segue_effect_info& effect, bool shownOnly = false) {
    std::vector<TableParameter> parameters;
    for (size_t i = 0; i < effect.parameter_count; ++i) {
        const segue_parameter_details* details = segue_effect_parameter_details(effect.effect, i);
        EXPECT_NE(details, nullptr) << effect.name << " parameter " << i;
        if (details == nullptr) continue;
        EXPECT_STREQ(details->name, effect.parameters[i].name) << effect.name << " parameter " << i;
        const TableParameter parameter{effect.effect, i, &effect.parameters[i], details};
        if (!shownOnly || parameter.shown()) parameters.push_back(parameter);
    }
    EXPECT_EQ(segue_effect_parameter_details(effect.effect, effect.parameter_count), nullptr) << effect.name;
    return parameters;
}

segue_params defaultsOf(segue_effect effect, uint32_t width, uint32_t height) {
    segue_params params{};
    EXPECT_EQ(segue_params_default(effect, width, height, &params), SEGUE_OK);
    return params;
}

int64_t valueOf(const segue_params& params, const char* name) {
    int64_t value = -1;
    EXPECT_EQ(segue_params_get(&params, name, &value), SEGUE_OK) << name;
    return value;
}

// The parameter's default for pictures of width x height, as the table says it.
int64_t tableDefault(const TableParameter& parameter, uint32_t width, uint32_t height) {
    switch (parameter.details->default_source) {
        case SEGUE_DEFAULT_PICTURE_WIDTH: return width;
        case SEGUE_DEFAULT_PICTURE_HEIGHT: return height;
        default: return parameter.info->default_value;
    }
}

// The values that positions 0 and 1 stand for.
std::pair<int64_t, int64_t> endsOf(const TableParameter& parameter, uint32_t width, uint32_t height) {
    switch (parameter.details->editor_scale) {
        case SEGUE_EDITOR_GEOMETRIC: return {parameter.info->min_value, parameter.info->max_value};
        case SEGUE_EDITOR_FRACTION_OF_WIDTH: return {0, width};
        case SEGUE_EDITOR_FRACTION_OF_HEIGHT: return {0, height};
        case SEGUE_EDITOR_FLAG: return {0, 1};
        default:
            ADD_FAILURE() << parameter.describe() << ": no editor's scale " << parameter.details->editor_scale;
            return {0, 0};
    }
}

// The value at a position in [0, 1] by the rule segue.h gives for the parameter's scale.
int64_t valueByTheScale(const TableParameter& parameter, double position, uint32_t width, uint32_t height) {
    const auto least = static_cast<double>(parameter.info->min_value);
    const auto most = static_cast<double>(parameter.info->max_value);
    switch (parameter.details->editor_scale) {
        case SEGUE_EDITOR_GEOMETRIC: return std::lround(least * std::pow(most / least, position));
        case SEGUE_EDITOR_FRACTION_OF_WIDTH: return static_cast<int64_t>(std::floor(position * width));
        case SEGUE_EDITOR_FRACTION_OF_HEIGHT: return static_cast<int64_t>(std::floor(position * height));
        case SEGUE_EDITOR_FLAG: return position >= 0.5 ? 1 : 0;
        default:
            ADD_FAILURE() << parameter.describe() << ": no editor's scale " << parameter.details->editor_scale;
            return 0;
    }
}

// The params at the defaults with one parameter set from a position, as the library maps it.
segue_params withPosition(segue_params params, const TableParameter& parameter, double position, uint32_t width,
                          uint32_t height) {
    EXPECT_EQ(segue_params_set_position(&params, parameter.info->name, position, width, height), SEGUE_OK)
        << parameter.describe() << " at " << position;
    return params;
}

// ---- The library's editors' mapping ------------------------------------------------------

struct PictureSize {
    uint32_t width;
    uint32_t height;
};
const PictureSize kSizes[] = {{61, 37}, {1, 1}, {1920, 1080}, {37, 4001}};

TEST(AdapterParameters, EditorPositionsGiveTheTablesDefaultsAndRangeAndHiddenOnesAreRefused) {
    for (const segue_effect_info* effect : everyEffect()) {
        for (const TableParameter& parameter : tableParameters(*effect)) {
            SCOPED_TRACE(parameter.describe());
            const char* name = parameter.info->name;
            for (const PictureSize size : kSizes) {
                SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
                const segue_params defaults = defaultsOf(effect->effect, size.width, size.height);
                ASSERT_EQ(valueOf(defaults, name), tableDefault(parameter, size.width, size.height));

                if (!parameter.shown()) {
                    // Refused, and nothing written.
                    for (double position : {0.0, 0.5, 1.0, kNaN}) {
                        segue_params params = defaults;
                        EXPECT_EQ(segue_params_set_position(&params, name, position, size.width, size.height),
                                  SEGUE_ERROR_UNKNOWN_PARAMETER);
                        for (const TableParameter& other : tableParameters(*effect)) {
                            EXPECT_EQ(valueOf(params, other.info->name), valueOf(defaults, other.info->name));
                        }
                    }
                    continue;
                }

                const double defaultPosition = parameter.details->editor_default;
                ASSERT_GE(defaultPosition, 0.0);
                ASSERT_LE(defaultPosition, 1.0);
                ASSERT_NE(parameter.details->editor_meaning, nullptr);
                EXPECT_GT(std::string(parameter.details->editor_meaning).size(), 0u);

                // The default's position gives the default.
                segue_params moved = withPosition(defaults, parameter, 0.37, size.width, size.height);
                EXPECT_EQ(valueOf(withPosition(moved, parameter, defaultPosition, size.width, size.height), name),
                          tableDefault(parameter, size.width, size.height));

                // The ends, and what lies beyond them or is no number at all.
                const auto [least, most] = endsOf(parameter, size.width, size.height);
                struct PositionCase {
                    double position;
                    bool atMost;
                };
                const PositionCase ends[] = {{0.0, false},        {-0.0, false}, {-0.25, false},
                                             {-kInfinity, false}, {kNaN, false}, {-kNaN, false},
                                             {1.0, true},         {1.5, true},   {kInfinity, true}};
                for (const PositionCase& c : ends) {
                    SCOPED_TRACE(c.position);
                    const segue_params params = withPosition(moved, parameter, c.position, size.width, size.height);
                    EXPECT_EQ(valueOf(params, name), c.atMost ? most : least);
                    // Only the one parameter moves.
                    for (const TableParameter& other : tableParameters(*effect)) {
                        if (other.index == parameter.index) continue;
                        EXPECT_EQ(valueOf(params, other.info->name), valueOf(moved, other.info->name))
                            << other.info->name;
                    }
                }

                // Between them, the scale's rule (a flag turns at 0.5 exactly); every position
                // lands in the valid range, and the value never goes down as it grows.
                std::vector<double> positions = {std::nextafter(0.5, 0.0), 0.5, 0.999};
                for (int step = 0; step <= 64; ++step) positions.push_back(step / 64.0);
                std::sort(positions.begin(), positions.end());
                int64_t previous = least;
                for (double position : positions) {
                    SCOPED_TRACE(position);
                    const int64_t value =
                        valueOf(withPosition(defaults, parameter, position, size.width, size.height), name);
                    EXPECT_EQ(value, valueByTheScale(parameter, position, size.width, size.height));
                    EXPECT_GE(value, parameter.info->min_value);
                    EXPECT_LE(value, parameter.info->max_value);
                    EXPECT_GE(value, previous);
                    previous = value;
                }
            }
        }
    }
}

#ifdef SEGUE_FREI0R_DIR
// ---- The frei0r plug-ins -----------------------------------------------------------------

using testing::expectedFrame;
using testing::Frei0rMixer;

// A frei0r parameter as the table says the plug-in must show it.
struct Frei0rParameter {
    std::string name;
    int type;
    std::string explanation;  // empty: any explanation (progress's own)
    double defaultValue;
    const TableParameter* table;  // nullptr for progress, easing and reverse
};

// progress first, then each parameter editors are shown, in the table's order, then easing
// (the timing curve, no parameter of the table's), linear by default, and reverse (which
// input is the outgoing picture), off.
std::vector<Frei0rParameter> frei0rParametersOf(const std::vector<TableParameter>& shown) {
    std::vector<Frei0rParameter> parameters{{"progress", F0R_PARAM_DOUBLE, "", 0.0, nullptr}};
    for (const TableParameter& parameter : shown) {
        parameters.push_back({parameter.info->name,
                              parameter.details->editor_scale == SEGUE_EDITOR_FLAG ? F0R_PARAM_BOOL : F0R_PARAM_DOUBLE,
                              parameter.details->editor_meaning, parameter.details->editor_default, &parameter});
    }
    parameters.push_back({"easing", F0R_PARAM_DOUBLE, "", 0.0, nullptr});
    parameters.push_back({"reverse", F0R_PARAM_BOOL, "", 0.0, nullptr});
    return parameters;
}

std::string frei0rPathOf(const segue_effect_info& effect) {
    return std::string(SEGUE_FREI0R_DIR) + "/segue_" + effect.name + ".so";
}

// Every byte random, alpha included.
std::vector<uint8_t> randomPicture(uint32_t width, uint32_t height, uint64_t seed) {
    testing::Random random(seed);
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 4);
    for (auto& byte : picture) byte = static_cast<uint8_t>(random.next());
    return picture;
}

// One effect's plug-in, loaded and initialised, with its table beside it.
struct LoadedFrei0r {
    explicit LoadedFrei0r(const segue_effect_info& effect)
        : effect(effect), mixer(std::make_unique<Frei0rMixer>(frei0rPathOf(effect))) {
        ready = mixer->complete() && mixer->init() == 1;
    }
    ~LoadedFrei0r() {
        if (ready) mixer->deinit();
    }

    std::vector<uint8_t> draw(f0r_instance_t instance, const std::vector<uint8_t>& from,
                              const std::vector<uint8_t>& to) const {
        std::vector<uint8_t> out(from.size(), 0x5A);
        mixer->update2(instance, 0.5, reinterpret_cast<const uint32_t*>(from.data()),
                       reinterpret_cast<const uint32_t*>(to.data()), nullptr, reinterpret_cast<uint32_t*>(out.data()));
        return out;
    }

    const segue_effect_info& effect;
    std::unique_ptr<Frei0rMixer> mixer;
    bool ready = false;
};

TEST(AdapterParameters, Frei0rListsEveryEditorParameterOfTheTable) {
    for (const segue_effect_info* effect : everyEffect()) {
        SCOPED_TRACE(frei0rPathOf(*effect));
        LoadedFrei0r plugin(*effect);
        ASSERT_TRUE(plugin.ready) << dlerror();
        const std::vector<TableParameter> shown = tableParameters(*effect, true);
        const std::vector<Frei0rParameter> expected = frei0rParametersOf(shown);

        f0r_plugin_info_t info{};
        plugin.mixer->getPluginInfo(&info);
        ASSERT_EQ(info.num_params, static_cast<int>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].name);
            f0r_param_info_t parameter{};
            plugin.mixer->getParamInfo(&parameter, static_cast<int>(i));
            ASSERT_NE(parameter.name, nullptr);
            EXPECT_EQ(std::string(parameter.name), expected[i].name);
            EXPECT_EQ(parameter.type, expected[i].type);
            ASSERT_NE(parameter.explanation, nullptr);
            if (expected[i].explanation.empty()) {
                EXPECT_GT(std::string(parameter.explanation).size(), 0u);
            } else {
                EXPECT_EQ(std::string(parameter.explanation), expected[i].explanation);
            }
        }

        // A fresh instance holds every default's position.
        for (const PictureSize size : {PictureSize{61, 37}, PictureSize{3, 2000}}) {
            f0r_instance_t instance = plugin.mixer->construct(size.width, size.height);
            ASSERT_NE(instance, nullptr);
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(plugin.mixer->get(instance, static_cast<int>(i)), expected[i].defaultValue)
                    << expected[i].name;
            }
            plugin.mixer->destruct(instance);
        }
    }
}

TEST(AdapterParameters, Frei0rPositionsDrawTheFramesOfTheLibrarysPositions) {
    constexpr uint32_t kWidth = 53;
    constexpr uint32_t kHeight = 41;
    // Both halves: some parameters (the ripple's keep_expanding) matter in the second alone.
    constexpr double kProgresses[] = {0.3, 0.7};
    const auto from = randomPicture(kWidth, kHeight, 21);
    const auto to = randomPicture(kWidth, kHeight, 22);
    testing::Random random(23);

    for (const segue_effect_info* effect : everyEffect()) {
        SCOPED_TRACE(effect->name);
        LoadedFrei0r plugin(*effect);
        ASSERT_TRUE(plugin.ready) << frei0rPathOf(*effect) << ": " << dlerror();
        const std::vector<TableParameter> shown = tableParameters(*effect, true);
        const std::vector<Frei0rParameter> frei0r = frei0rParametersOf(shown);
        const segue_params defaults = defaultsOf(effect->effect, kWidth, kHeight);

        // Each parameter alone, at two positions away from the default, on a fresh instance.
        for (size_t i = 1; i < frei0r.size(); ++i) {
            if (frei0r[i].table == nullptr) continue;  // easing and reverse, below
            const TableParameter& parameter = *frei0r[i].table;
            bool someFrameDiffers = false;
            for (double position : {0.3, 0.85}) {
                for (double progress : kProgresses) {
                    SCOPED_TRACE(parameter.describe() + " at " + std::to_string(position) + ", progress " +
                                 std::to_string(progress));
                    f0r_instance_t instance = plugin.mixer->construct(kWidth, kHeight);
                    ASSERT_NE(instance, nullptr);
                    plugin.mixer->set(instance, 0, progress);
                    plugin.mixer->set(instance, static_cast<int>(i), position);
                    const auto expected = expectedFrame(withPosition(defaults, parameter, position, kWidth, kHeight),
                                                        kWidth, kHeight, progress, from, to);
                    ASSERT_FALSE(expected.empty());
                    EXPECT_TRUE(plugin.draw(instance, from, to) == expected);
                    someFrameDiffers = someFrameDiffers ||
                                       expected != expectedFrame(defaults, kWidth, kHeight, progress, from, to);
                    plugin.mixer->destruct(instance);
                }
            }
            // Else the positions would not show that the plug-in heeds the parameter.
            EXPECT_TRUE(someFrameDiffers) << parameter.describe();
        }

        // Every parameter at once, at random positions, on one instance set again and again;
        // easing at a random value picks the nearest named curve, round(v * (n - 1)).
        const size_t curves = segue_easing_count();
        ASSERT_GE(curves, 2u);
        f0r_instance_t instance = plugin.mixer->construct(kWidth, kHeight);
        ASSERT_NE(instance, nullptr);
        for (int round = 0; round < 8; ++round) {
            const double progress = kProgresses[round % 2];
            plugin.mixer->set(instance, 0, progress);
            segue_params params = defaults;
            const char* curve = "linear";
            bool reversed = false;  // reverse set: the pictures are handed the other way round
            std::string described;
            for (size_t i = 1; i < frei0r.size(); ++i) {
                const double position = random.below(1001) / 1000.0;
                plugin.mixer->set(instance, static_cast<int>(i), position);
                if (frei0r[i].table != nullptr) {
                    params = withPosition(params, *frei0r[i].table, position, kWidth, kHeight);
                } else if (frei0r[i].name == "reverse") {
                    reversed = position >= 0.5;
                } else {
                    curve =
                        segue_easing_name(static_cast<size_t>(std::lround(position * static_cast<double>(curves - 1))));
                }
                described += frei0r[i].name + "=" + std::to_string(position) + " ";
            }
            SCOPED_TRACE(described + "(" + curve + ") at progress " + std::to_string(progress));
            const auto expected = testing::expectedEasedFrame(params, kWidth, kHeight, progress, curve, from, to);
            ASSERT_FALSE(expected.empty());
            EXPECT_TRUE((reversed ? plugin.draw(instance, to, from) : plugin.draw(instance, from, to)) == expected);
        }
        plugin.mixer->destruct(instance);
    }
}
#endif  // SEGUE_FREI0R_DIR

#ifdef SEGUE_PATH
// ---- The command line ----------------------------------------------------------------

// What segue printed on its standard output for these arguments, and how it ended.
std::string segueSays(const std::string& arguments, int& exitCode) {
    const std::string command = std::string(SEGUE_PATH) + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    if (pipe == nullptr) return "";
    std::string output;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    const int status = pclose(pipe);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

// The option a person sets the parameter with, as the help writes it: a group's members
// share one option of a list of values, a flag has its negation beside it.
std::string optionInHelp(const TableParameter& parameter) {
    if (parameter.details->group != nullptr) {
        std::string values;
        for (size_t i = 0; i < segue_effect_describe(parameter.effect)->parameter_count; ++i) {
            const segue_parameter_details* other = segue_effect_parameter_details(parameter.effect, i);
            if (other->group == nullptr || std::string(other->group) != parameter.details->group) continue;
            std::string name = other->name;
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
            values += (values.empty() ? "" : ",") + name;
        }
        return "--" + std::string(parameter.details->group) + " " + values;
    }
    std::string option = "--" + std::string(parameter.info->name);
    std::replace(option.begin(), option.end(), '_', '-');
    const bool flag = *parameter.info->unit == '\0' && parameter.info->min_value == 0 && parameter.info->max_value == 1;
    return flag ? option + " / --no-" + option.substr(2) : option + " UINT";
}

// Every command that draws an effect offers an option for each parameter of the table,
// and its help and segue effects say of each what the table says: its meaning, unit,
// default and range, and how the effect's plug-in packs it.
TEST(AdapterParameters, CommandLineOffersAndDescribesEveryParameterOfTheTable) {
    int exitCode = -1;
    const std::string effects = segueSays("effects", exitCode);
    ASSERT_EQ(exitCode, 0);
    // The slideshow and the join take no packed --param1/--param2, so their help leaves
    // out the lines of segue effects that say how the plug-ins pack them.
    std::string unpackedEffects;
    std::istringstream effectLines(effects);
    for (std::string line; std::getline(effectLines, line);) {
        if (line.find("--param1/--param2") == std::string::npos) unpackedEffects += line + "\n";
    }
    for (const std::string command : {"render", "preview", "play", "slideshow", "join"}) {
        SCOPED_TRACE(command);
        const std::string help = segueSays("help " + command, exitCode);
        ASSERT_EQ(exitCode, 0);
        const bool packed = command != "slideshow" && command != "join";
        EXPECT_NE(help.find(packed ? effects : unpackedEffects), std::string::npos)
            << "the help ends with what segue effects prints";
        for (const segue_effect_info* effect : everyEffect()) {
            for (const TableParameter& parameter : tableParameters(*effect)) {
                EXPECT_NE(help.find("  " + optionInHelp(parameter)), std::string::npos)
                    << parameter.describe() << ": " << optionInHelp(parameter);
            }
        }
        EXPECT_EQ(help.find("--param1 UINT") != std::string::npos, packed);
        EXPECT_EQ(help.find("--param2 UINT") != std::string::npos, packed);
    }
    const std::vector<const segue_effect_info*> all = everyEffect();
    for (size_t e = 0; e < all.size(); ++e) {
        const segue_effect_info* effect = all[e];
        // The effect's own lines: up to the next effect's.
        const size_t start = effects.find(std::string(effect->name) + ": " + effect->description + "\n");
        ASSERT_NE(start, std::string::npos) << effect->name;
        const size_t end = e + 1 < all.size() ? effects.find("\n" + std::string(all[e + 1]->name) + ": ", start) + 1
                                              : effects.size();
        const std::string own = effects.substr(start, end - start);
        for (const TableParameter& parameter : tableParameters(*effect)) {
            const std::string unit = *parameter.info->unit != '\0' ? std::string(" (") + parameter.info->unit + ")"
                                                                   : "";
            const std::string said = std::string(parameter.info->meaning) + unit + "; default " +
                                     parameter.info->default_text + "; " + std::to_string(parameter.info->min_value) +
                                     " to " + std::to_string(parameter.info->max_value) + "\n";
            EXPECT_NE(own.find(said), std::string::npos) << parameter.describe() << ": " << said;
        }
        EXPECT_NE(own.find(std::string("--param1/--param2  ") + segue_effect_packing(effect->effect) + "\n"),
                  std::string::npos)
            << effect->name;
    }
}
#endif  // SEGUE_PATH

}  // namespace
}  // namespace segue
