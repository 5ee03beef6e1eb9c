// The frei0r plug-ins through their C interface, loaded by path as a host loads them: what
// they say about themselves, their parameters, the frames they draw (held to libsegue's
// frame on its own), instances on several threads, and input no host should give.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/frei0r_mixer.h"
#include "support/random.h"

namespace segue {
namespace {

using testing::easingValue;
using testing::expectedEasedFrame;
using testing::expectedFrame;
using testing::Frei0rMixer;

// One parameter as a host sees it. A list of these is in frei0r index order, so an entry's
// position is the index given to set and get. A flag's default is written as 0.0 or 1.0, the two
// values a bool reads back as.
struct ParameterExpectation {
    const char* name;
    int type;
    double defaultValue;
};

// The value each Frei0rPlugin test is run with. The tests rely on the order of parameters:
// progress is at index 0, which they use as a literal, easing is last but one and reverse is last.
struct PluginCase {
    std::string name;  // the file's base name and the plug-in's name
    segue_effect effect;
    std::vector<ParameterExpectation> parameters;
};

// Every plug-in lists progress, then the table's parameters that editors set (a flag as a
// boolean) at their default positions, and ends with easing, the timing curve, at 0:
// linear; then reverse, off.
std::vector<PluginCase> pluginsOfTheTable() {
    std::vector<PluginCase> plugins;
    for (size_t e = 0; e < segue_effect_count(); ++e) {
        const segue_effect_info* info = segue_effect_describe(static_cast<segue_effect>(e));
        PluginCase plugin{std::string("segue_") + info->name, info->effect, {{"progress", F0R_PARAM_DOUBLE, 0.0}}};
        for (size_t p = 0; p < info->parameter_count; ++p) {
            const segue_parameter_details* details = segue_effect_parameter_details(info->effect, p);
            // A hidden parameter takes no index, so the ones after it move up. A transition whose
            // parameters are all hidden is left with progress, easing and reverse at indices 0, 1
            // and 2.
            if (details->editor_scale == SEGUE_EDITOR_HIDDEN) continue;
            const int type = details->editor_scale == SEGUE_EDITOR_FLAG ? F0R_PARAM_BOOL : F0R_PARAM_DOUBLE;
            // The entry keeps the pointer to the table's name and makes no copy, so the table's
            // strings have to live as long as kPlugins does.
            plugin.parameters.push_back({details->name, type, details->editor_default});
        }
        plugin.parameters.push_back({"easing", F0R_PARAM_DOUBLE, 0.0});
        plugin.parameters.push_back({"reverse", F0R_PARAM_BOOL, 0.0});
        plugins.push_back(plugin);
    }
    return plugins;
}

// Built during static initialisation, so the library's table must already answer
// segue_effect_count and segue_effect_describe at that point.
const std::vector<PluginCase> kPlugins = pluginsOfTheTable();

// The lists as they stand for these plug-ins, held to what the table makes of them.
const std::vector<ParameterExpectation> kFlipParameters = {{"progress", F0R_PARAM_DOUBLE, 0.0},
                                                           {"distance", F0R_PARAM_DOUBLE, 0.5},
                                                           {"easing", F0R_PARAM_DOUBLE, 0.0},
                                                           {"reverse", F0R_PARAM_BOOL, 0.0}};
// A transition whose one parameter is its duration, which the host's timeline sets.
const std::vector<ParameterExpectation> kDurationOnlyParameters = {{"progress", F0R_PARAM_DOUBLE, 0.0},
                                                                   {"easing", F0R_PARAM_DOUBLE, 0.0},
                                                                   {"reverse", F0R_PARAM_BOOL, 0.0}};
// Filled by copying the two shared lists above. Objects of one source file are initialised in the
// order they are defined, so those lists must stay above this map or it would copy them while
// still empty.
const std::map<std::string, std::vector<ParameterExpectation>> kPinnedParameters = {
    {"segue_flip_black", kFlipParameters},
    {"segue_flip_white", kFlipParameters},
    {"segue_ripple",
     {{"progress", F0R_PARAM_DOUBLE, 0.0},
      {"left", F0R_PARAM_DOUBLE, 0.0},
      {"top", F0R_PARAM_DOUBLE, 0.0},
      {"right", F0R_PARAM_DOUBLE, 1.0},
      {"bottom", F0R_PARAM_DOUBLE, 1.0},
      {"keep_expanding", F0R_PARAM_BOOL, 1.0},
      {"easing", F0R_PARAM_DOUBLE, 0.0},
      {"reverse", F0R_PARAM_BOOL, 0.0}}},
    {"segue_clock", kDurationOnlyParameters},
    {"segue_crossfade", kDurationOnlyParameters},
    {"segue_fade_black", kDurationOnlyParameters},
    {"segue_split",
     {{"progress", F0R_PARAM_DOUBLE, 0.0},
      {"slope", F0R_PARAM_DOUBLE, 0.5},
      {"easing", F0R_PARAM_DOUBLE, 0.0},
      {"reverse", F0R_PARAM_BOOL, 0.0}}},
};

// kPlugins is computed from the library's table, so a changed default or a reordered parameter
// would move its expectations along with it. The literal lists catch such a change. The loop runs
// over the pins, so a transition without a pin is not held to anything here.
TEST(Frei0rPlugins, TheTableGivesThePinnedParameterLists) {
    for (const auto& [name, pinned] : kPinnedParameters) {
        SCOPED_TRACE(name);
        const auto plugin =
            std::find_if(kPlugins.begin(), kPlugins.end(), [&](const PluginCase& c) { return c.name == name; });
        // Both this and the size check have to stop the test: the first guards the use of the
        // iterator, the second the indexing of plugin->parameters by pinned's length.
        ASSERT_NE(plugin, kPlugins.end());
        ASSERT_EQ(plugin->parameters.size(), pinned.size());
        for (size_t i = 0; i < pinned.size(); ++i) {
            EXPECT_STREQ(plugin->parameters[i].name, pinned[i].name);
            EXPECT_EQ(plugin->parameters[i].type, pinned[i].type);
            // Exact comparison is right here, as the pinned defaults 0, 0.5 and 1 have exact
            // binary forms.
            EXPECT_EQ(plugin->parameters[i].defaultValue, pinned[i].defaultValue);
        }
    }
}

std::string pathOf(const std::string& name) { return std::string(SEGUE_FREI0R_DIR) + "/" + name + ".so"; }

// Pictures with every byte random, alpha included: the plug-in must make alpha 255 itself.
std::vector<uint8_t> randomPicture(uint32_t width, uint32_t height, uint64_t seed) {
    testing::Random random(seed);
    // The cast comes first so that the product is formed in size_t and not in 32 bits. At the
    // fixture's 61 x 37 this is 9028 bytes, four to a pixel.
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 4);
    for (auto& byte : picture) byte = static_cast<uint8_t>(random.next());
    return picture;
}

// Gives the library's own defaults at this picture size, the base that expected frames are drawn
// from. A function that returns a value cannot use ASSERT, so a failure is recorded with EXPECT
// and the parameters are returned all the same.
segue_params defaults(segue_effect effect, uint32_t width, uint32_t height) {
    segue_params params{};
    EXPECT_EQ(segue_params_default(effect, width, height, &params), SEGUE_OK);
    return params;
}

// One plug-in, loaded and initialised, with an instance of a given size.
class Frei0rPlugin : public ::testing::TestWithParam<PluginCase> {
protected:
    // Odd and unequal sides, so that mixing up width and height, or assuming an even size, shows
    // in the frames. The ripple rectangles in mappings() are worked out by hand for 61 x 37 and
    // must be worked out again if these change.
    static constexpr uint32_t kWidth = 61;
    static constexpr uint32_t kHeight = 37;

    // Each test gets its own Frei0rMixer. A fatal failure here keeps googletest from running the
    // test's body, so the tests use mixer_ without checking it. complete() is asserted before
    // init() is called through the loaded plug-in.
    void SetUp() override {
        mixer_ = std::make_unique<Frei0rMixer>(pathOf(GetParam().name));
        ASSERT_TRUE(mixer_->complete()) << pathOf(GetParam().name) << ": " << dlerror();
        ASSERT_EQ(mixer_->init(), 1);
    }
    // googletest calls this even when SetUp failed, hence the check for a missing or incomplete
    // plug-in. It runs before the fixture is destroyed, so deinit() is called while mixer_ still
    // exists.
    void TearDown() override {
        if (mixer_ && mixer_->complete()) mixer_->deinit();
    }

    // The plug-in's frame of a fresh-made instance at the given parameter values.
    std::vector<uint8_t> draw(f0r_instance_t instance, const std::vector<uint8_t>& from,
                              const std::vector<uint8_t>& to) const {
        // The filler 0x5A is 90, which is not the alpha of 255 that a drawn frame has, so a call
        // that writes nothing cannot pass for a right frame.
        std::vector<uint8_t> out(from.size(), 0x5A);
        // The time is the same 1.25 for each draw: what the frame shows must follow from parameter
        // 0, not from the clock. The third input is null because these mixers join two pictures.
        // No size is passed, so both pictures must have the size the instance was constructed
        // with.
        mixer_->update2(instance, 1.25, reinterpret_cast<const uint32_t*>(from.data()),
                        reinterpret_cast<const uint32_t*>(to.data()), nullptr, reinterpret_cast<uint32_t*>(out.data()));
        return out;
    }

    // Turns a parameter's name into its frei0r index by its place in the expected list, or gives
    // -1 when the plug-in has no such parameter. Tests look indices up by name because the
    // effect's own parameters shift whatever follows them.
    int indexOf(const char* name) const {
        const auto& parameters = GetParam().parameters;
        for (size_t i = 0; i < parameters.size(); ++i) {
            if (std::strcmp(parameters[i].name, name) == 0) return static_cast<int>(i);
        }
        return -1;
    }

    // Instances come from this object, so a test destructs its instances before it returns, ahead
    // of TearDown's deinit().
    std::unique_ptr<Frei0rMixer> mixer_;
};

// Checks the plug-in's answers before any instance exists: a host asks for these to build its
// menus. The pointers are asserted non-null first because the comparisons after them read the
// strings.
TEST_P(Frei0rPlugin, DescribesItselfAsAnRgbaMixerNamedAsItsFile) {
    f0r_plugin_info_t info{};
    mixer_->getPluginInfo(&info);
    ASSERT_NE(info.name, nullptr);
    EXPECT_EQ(info.name, GetParam().name);
    EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_MIXER2);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
    EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
    ASSERT_NE(info.author, nullptr);
    EXPECT_GT(std::strlen(info.author), 0u);
    ASSERT_NE(info.explanation, nullptr);
    EXPECT_STREQ(info.explanation, segue_effect_describe(GetParam().effect)->description);
    // Fatal on a mismatch, since the loop below takes its bound from the plug-in but indexes the
    // expected list with it.
    ASSERT_EQ(info.num_params, static_cast<int>(GetParam().parameters.size()));

    for (int i = 0; i < info.num_params; ++i) {
        SCOPED_TRACE(i);
        f0r_param_info_t parameter{};
        mixer_->getParamInfo(&parameter, i);
        ASSERT_NE(parameter.name, nullptr);
        EXPECT_STREQ(parameter.name, GetParam().parameters[static_cast<size_t>(i)].name);
        EXPECT_EQ(parameter.type, GetParam().parameters[static_cast<size_t>(i)].type);
        ASSERT_NE(parameter.explanation, nullptr);
        EXPECT_GT(std::strlen(parameter.explanation), 0u);
    }
    // Indices beyond the parameters leave the caller's structure alone.
    for (int index : {-1, info.num_params, 1000}) {
        // Name, type and explanation start as recognisable values, with 77 being no type the
        // expected lists use, so a write to the name or type shows. The indices are one below the
        // range, the first past its end and one far beyond.
        f0r_param_info_t untouched{"unchanged", 77, "unchanged"};
        mixer_->getParamInfo(&untouched, index);
        EXPECT_STREQ(untouched.name, "unchanged");
        EXPECT_EQ(untouched.type, 77);
    }
}

TEST_P(Frei0rPlugin, ParametersStartAtTheirDefaultsRoundTripAndClampToTheUnitRange) {
    f0r_instance_t instance = mixer_->construct(kWidth, kHeight);
    ASSERT_NE(instance, nullptr);
    const auto& parameters = GetParam().parameters;
    for (size_t i = 0; i < parameters.size(); ++i) {
        // Read before anything is set, so this is the state that construct() leaves. The values
        // are compared exactly.
        EXPECT_EQ(mixer_->get(instance, static_cast<int>(i)), parameters[i].defaultValue) << parameters[i].name;
    }
    // One value handed to a parameter and what reading it back must give, by type. A double keeps
    // the value clamped to 0..1; a bool reads back as exactly 0 or 1.
    struct SetCase {
        double set;
        double asDouble;  // what a double parameter then holds
        double asBool;    // and a bool one
    };
    // The infinities clamp to the ends like other values out of range, while NaN, which is neither
    // below 0 nor above 1, has to become 0. 0.123456789 must come back digit for digit, so storing
    // it as a float would fail. For a bool, 0.25 reads as off and 0.75 as on; no case fixes what
    // 0.5 itself gives.
    const SetCase cases[] = {
        {0.25, 0.25, 0.0},
        {0.75, 0.75, 1.0},
        {0.0, 0.0, 0.0},
        {1.0, 1.0, 1.0},
        {-0.5, 0.0, 0.0},
        {7.0, 1.0, 1.0},
        {std::numeric_limits<double>::infinity(), 1.0, 1.0},
        {-std::numeric_limits<double>::infinity(), 0.0, 0.0},
        {std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0},
        {0.123456789, 0.123456789, 0.0},
    };
    // Goes through the fixed parameters as well as the effect's own, so easing and reverse are
    // held to the same clamping. The parameters are not put back afterwards: the instance is not
    // used for drawing.
    for (size_t i = 0; i < parameters.size(); ++i) {
        for (const SetCase& c : cases) {
            mixer_->set(instance, static_cast<int>(i), c.set);
            const double expected = parameters[i].type == F0R_PARAM_BOOL ? c.asBool : c.asDouble;
            EXPECT_EQ(mixer_->get(instance, static_cast<int>(i)), expected)
                << parameters[i].name << " set to " << c.set;
        }
    }
    mixer_->destruct(instance);
}

TEST_P(Frei0rPlugin, DefaultsDrawTheLibrarysFrameOnItsOwnAtEveryProgress) {
    f0r_instance_t instance = mixer_->construct(kWidth, kHeight);
    ASSERT_NE(instance, nullptr);
    const auto from = randomPicture(kWidth, kHeight, 1);
    const auto to = randomPicture(kWidth, kHeight, 2);
    const segue_params params = defaults(GetParam().effect, kWidth, kHeight);
    // Out of order, repeated, past both ends, and on the rounding edges of a millisecond
    // (0.0005 of a second-long transition is 0.5 ms: it rounds up).
    for (double progress : {0.5, 0.0, 0.999, 0.25, 0.0005, 0.0004, 0.5, 1.0, -3.0, 4.0, 0.7, 0.1}) {
        SCOPED_TRACE(progress);
        // Going back to an earlier progress on the same instance, as 0.5 does here, must give the
        // same frame again: a frame depends on the current progress and not on the ones drawn
        // before.
        mixer_->set(instance, 0, progress);
        const auto frame = draw(instance, from, to);
        const auto expected = expectedFrame(params, kWidth, kHeight, progress, from, to);
        // Checked by itself so that a reference frame that could not be made is reported as such,
        // and not as a fault of the plug-in's drawing.
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(frame == expected);
    }
    // The end is the incoming picture itself, made opaque.
    auto opaque = to;
    // Alpha is the fourth byte of an RGBA pixel, so the loop touches bytes 3, 7, 11 and so on. The
    // random input carries other alpha values there, which the plug-in must not pass on.
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    mixer_->set(instance, 0, 1.0);
    EXPECT_TRUE(draw(instance, from, to) == opaque);
    mixer_->destruct(instance);
}

// Reverse set, the inputs are the other way round: the first is the incoming picture, as
// in every other join of an editor's same-track mixes.
TEST_P(Frei0rPlugin, ReverseTakesTheFirstInputAsTheIncomingPicture) {
    // The expected frame is made once, from the pictures in their true order. The plug-in must
    // reach it in two ways: with reverse on and the inputs swapped, and with reverse off and the
    // inputs as they are. Progress keeps its meaning in both: 0 still shows the outgoing picture.
    f0r_instance_t instance = mixer_->construct(kWidth, kHeight);
    ASSERT_NE(instance, nullptr);
    const int reverse = indexOf("reverse");
    ASSERT_EQ(reverse, static_cast<int>(GetParam().parameters.size()) - 1);
    const auto from = randomPicture(kWidth, kHeight, 3);
    const auto to = randomPicture(kWidth, kHeight, 4);
    const segue_params params = defaults(GetParam().effect, kWidth, kHeight);
    for (double progress : {0.0, 0.3, 0.75}) {
        SCOPED_TRACE(progress);
        mixer_->set(instance, 0, progress);
        const auto expected = expectedFrame(params, kWidth, kHeight, progress, from, to);
        ASSERT_FALSE(expected.empty());
        mixer_->set(instance, reverse, 1.0);
        EXPECT_TRUE(draw(instance, to, from) == expected);
        // Turning the flag off again on the same instance shows that it acts on the next draw and
        // does not stick.
        mixer_->set(instance, reverse, 0.0);
        EXPECT_TRUE(draw(instance, from, to) == expected);
    }
    mixer_->destruct(instance);
}

#ifdef SEGUE_KDENLIVE_DIR
// A parameter of the video editor's description of the plug-in: its attributes, and the
// values and labels of a list.
struct DescribedParameter {
    std::map<std::string, std::string> attributes;
    std::vector<std::string> values;  // paramlist, split at ';'
    std::vector<std::string> labels;  // paramlistdisplay, split at ','
    std::string title;                // <name>
};

// Follows std::getline: empty text gives no parts, a separator at the very end adds no empty part,
// and one in the middle does. "0;1;" splits into two parts, "0;;1" into three.
std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

// Collects the parameters by pattern matching, not with an XML parser. Attribute values have to be
// in double quotes, and entities such as &amp; stay as written. The result is keyed by the name
// attribute; if a name occurs twice the later element replaces the earlier.
std::map<std::string, DescribedParameter> describedParameters(const std::string& xml) {
    std::map<std::string, DescribedParameter> found;
    // The body is matched with [\s\S] because a dot does not match a line break in this regex
    // grammar, and the descriptions span lines. The lazy quantifier ends the body at the first
    // closing tag.
    const std::regex parameter(R"re(<parameter ([^>]*?)/?>(?:([\s\S]*?)</parameter>)?)re");
    const std::regex attribute(R"re((\w+)="([^"]*)")re");
    const std::regex display(R"re(<paramlistdisplay>([^<]*)</paramlistdisplay>)re");
    const std::regex title(R"re(<name>([^<]*)</name>)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), parameter); it != std::sregex_iterator(); ++it) {
        DescribedParameter described;
        // A named copy is needed: the iterator below keeps pointing into the string it was given,
        // so it must outlive the loop. The same holds for body, which match refers to.
        const std::string attributes = (*it)[1];
        for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), attribute);
             a != std::sregex_iterator(); ++a) {
            described.attributes[(*a)[1]] = (*a)[2];
        }
        // For an element without a body this is an empty string, so the searches find nothing and
        // labels and title stay empty.
        const std::string body = (*it)[2];
        std::smatch match;
        if (std::regex_search(body, match, display)) described.labels = splitAt(match[1], ',');
        if (std::regex_search(body, match, title)) described.title = match[1];
        if (described.attributes.count("paramlist")) described.values = splitAt(described.attributes["paramlist"], ';');
        found[described.attributes["name"]] = described;
    }
    return found;
}

// The description Kdenlive reads: the tag, a same-track mix, progress running over the
// whole item, threads pinned, and every parameter as the plug-in takes it. Each value of a
// list, set as Kdenlive sets it (the text as it stands), draws the frame of exactly the
// value its label names; easing's values pick the curves in the library's order.
TEST_P(Frei0rPlugin, KdenliveDescriptionGivesEveryListedValueExactly) {
    // A file that cannot be opened reads as an empty string, which the next assertion turns into a
    // clear failure.
    const std::string xml = [&] {
        std::ifstream in(std::string(SEGUE_KDENLIVE_DIR) + "/" + GetParam().name + ".xml");
        return std::string{std::istreambuf_iterator<char>(in), {}};
    }();
    ASSERT_FALSE(xml.empty());
    EXPECT_NE(xml.find("<!DOCTYPE kpartgui>"), std::string::npos);
    const std::string tag = std::string("frei0r.") + GetParam().name;
    EXPECT_NE(xml.find("<transition tag=\"" + tag + "\" id=\"" + tag + "\" type=\"short\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<author>The Segue developers</author>"), std::string::npos);
    const segue_effect_info* effect = segue_effect_describe(GetParam().effect);
    ASSERT_NE(effect, nullptr);
    // The first character is left out, so the two texts may differ in it, for example in its case.
    // The rest must appear in the XML literally, and the description must have at least one
    // character or substr would throw.
    EXPECT_NE(xml.find(std::string(effect->description).substr(1)), std::string::npos);

    const auto described = describedParameters(xml);
    ASSERT_TRUE(described.count("progress"));
    EXPECT_EQ(described.at("progress").attributes.at("type"), "switch");
    // MLT keyframes, written frame=value and parted by semicolons, where -1 is the last frame:
    // progress rises from 0 to 1 over the item. The max attribute below is the opposite ramp, from
    // 1 down to 0.
    EXPECT_EQ(described.at("progress").attributes.at("default"), "0=0;-1=1");
    EXPECT_EQ(described.at("progress").attributes.at("max"), "0=1;-1=0");
    ASSERT_TRUE(described.count("threads"));
    EXPECT_EQ(described.at("threads").attributes.at("type"), "fixed");
    EXPECT_EQ(described.at("threads").attributes.at("value"), "1");
    EXPECT_FALSE(described.count("reverse"));  // Kdenlive sets it on the mixes that need it
    EXPECT_FALSE(described.count("duration"));

    f0r_instance_t instance = mixer_->construct(kWidth, kHeight);
    ASSERT_NE(instance, nullptr);
    const auto from = randomPicture(kWidth, kHeight, 5);
    const auto to = randomPicture(kWidth, kHeight, 6);
    // Stays at 0.4 for the whole test and must match the 0.4 passed to expectedFrame in the loop
    // over the choices.
    mixer_->set(instance, 0, 0.4);
    // Here i counts the library's parameters, hidden ones included. It is not the plug-in's index,
    // which starts with progress and skips hidden ones, so that index is looked up by name further
    // down.
    for (size_t i = 0; i < effect->parameter_count; ++i) {
        const segue_parameter_info& info = effect->parameters[i];
        const segue_parameter_details* details = segue_effect_parameter_details(GetParam().effect, i);
        ASSERT_NE(details, nullptr);
        SCOPED_TRACE(info.name);
        if (details->editor_scale == SEGUE_EDITOR_HIDDEN) {
            EXPECT_FALSE(described.count(info.name));
            continue;
        }
        ASSERT_TRUE(described.count(info.name));
        const DescribedParameter& parameter = described.at(info.name);
        const int index = indexOf(info.name);
        ASSERT_GE(index, 0);
        // A list is checked entry by entry: value c, label c and choice c of the library's table
        // belong together. The two sizes are asserted first, as all three are indexed with c.
        if (details->editor_choice_count > 0) {
            EXPECT_EQ(parameter.attributes.at("type"), "list");
            ASSERT_EQ(parameter.values.size(), details->editor_choice_count);
            ASSERT_EQ(parameter.labels.size(), details->editor_choice_count);
            for (size_t c = 0; c < details->editor_choice_count; ++c) {
                const int64_t value = details->editor_choices[c];
                SCOPED_TRACE(parameter.values[c] + " for " + std::to_string(value));
                EXPECT_EQ(parameter.labels[c], std::to_string(value) + " " + info.unit);
                if (value == info.default_value) EXPECT_EQ(parameter.attributes.at("default"), parameter.values[c]);
                // The text is parsed as it stands, so its rounded decimal has to lead the plug-in
                // to the very integer in the label. The reference sets that integer directly
                // through segue_params_set, and a neighbouring value would count as wrong wherever
                // it changes the frame.
                mixer_->set(instance, index, std::strtod(parameter.values[c].c_str(), nullptr));
                // Starts from the defaults again for each choice, so the reference differs from
                // them in this one parameter.
                segue_params params = defaults(GetParam().effect, kWidth, kHeight);
                ASSERT_EQ(segue_params_set(&params, info.name, value), SEGUE_OK);
                EXPECT_TRUE(draw(instance, from, to) == expectedFrame(params, kWidth, kHeight, 0.4, from, to));
            }
            // Puts the instance back to the default. Without this the next listed parameter would
            // be drawn with the last choice of this one still set, and its frames would not match
            // references built from the defaults.
            mixer_->set(instance, index, details->editor_default);
        } else if (details->editor_scale == SEGUE_EDITOR_FLAG) {
            EXPECT_EQ(parameter.attributes.at("type"), "bool");
        } else if (details->editor_scale != SEGUE_EDITOR_GEOMETRIC) {
            // A fraction of the width or height, shown in % of it.
            EXPECT_EQ(parameter.attributes.at("type"), "double");
            EXPECT_EQ(parameter.attributes.at("factor"), "100");
            // The description holds the shown number, which is the plug-in's value times the
            // factor: a default of 1.0, as for the ripple's right edge, must read as 100.
            EXPECT_EQ(std::strtod(parameter.attributes.at("default").c_str(), nullptr), details->editor_default * 100);
        }
    }

    ASSERT_TRUE(described.count("easing"));
    const DescribedParameter& easing = described.at("easing");
    ASSERT_EQ(easing.values.size(), segue_easing_count());
    ASSERT_EQ(easing.labels.size(), segue_easing_count());
    for (size_t c = 0; c < easing.values.size(); ++c) {
        EXPECT_EQ(easing.labels[c], segue_easing_name(c));
        // A tolerance is enough here because the text holds a rounded fraction and the plug-in
        // takes the nearest curve; neighbouring curves lie 1 / (count - 1) apart, far more than
        // 1e-6.
        EXPECT_NEAR(std::strtod(easing.values[c].c_str(), nullptr), easingValue(segue_easing_name(c)), 1e-6);
    }
    mixer_->destruct(instance);
}
#endif

// Each effect's own parameters, as values a host sets, against the library's parameters
// they stand for, drawn one after another by the same instance.
struct Mapping {
    // Set in this order on an instance that earlier mappings have already changed. A parameter not
    // listed keeps its last value, so params describes the whole state after these are set, not
    // just what they change.
    std::vector<std::pair<const char*, double>> values;
    segue_params params;
};

// Lists the cases for an effect, or none when it has no parameters to map. Width and height feed
// only the defaults; the ripple's expected rectangles are fixed numbers for the fixture's size.
// The order of the cases is part of the test, since they build on each other.
std::vector<Mapping> mappings(segue_effect effect, uint32_t width, uint32_t height) {
    const segue_params base = defaults(effect, width, height);
    // Applies a change to a fresh copy of the defaults, so the expected parameters do not carry
    // over from case to case, although the instance's values do.
    auto with = [&](auto change) {
        segue_params p = base;
        change(p);
        return p;
    };
    switch (effect) {
        case SEGUE_EFFECT_FLIP_BLACK:
        case SEGUE_EFFECT_FLIP_WHITE: {
            std::vector<Mapping> cases;
            // The slider is geometric from 1 to 10000 percent, that is 10^(4 * value), rounded:
            // 0.25 gives 10, 0.5 gives 100, and 0.6 gives 10^2.4 = 251.19, hence 251. The last two
            // entries lie outside 0..1 and are clamped to the ends.
            const std::pair<double, uint32_t> distances[] = {{0.5, 100},   {0.0, 1},   {1.0, 10000}, {0.25, 10},
                                                             {0.75, 1000}, {0.6, 251}, {-1.0, 1},    {2.0, 10000}};
            for (const auto& [value, percent] : distances) {
                cases.push_back({{{"distance", value}}, with([&](segue_params& p) { p.distance_percent = percent; })});
            }
            return cases;
        }
        case SEGUE_EFFECT_SPLIT: {
            std::vector<Mapping> cases;
            // Geometric from 5 to 2000 percent, 5 * 400^value, rounded: 0.5 gives 5 * 20 = 100,
            // 0.25 gives 22.36 and so 22, 0.75 gives 447.2 and so 447.
            const std::pair<double, uint32_t> slopes[] = {{0.5, 100},  {0.0, 5},  {1.0, 2000}, {0.25, 22},
                                                          {0.75, 447}, {-1.0, 5}, {9.0, 2000}};
            for (const auto& [value, percent] : slopes) {
                cases.push_back({{{"slope", value}}, with([&](segue_params& p) { p.slope_percent = percent; })});
            }
            return cases;
        }
        case SEGUE_EFFECT_RIPPLE: {
            // Fractions of a 61 x 37 picture, floored; an inverted or empty rectangle is
            // drawn as the library draws it.
            auto rect = [&](uint32_t l, uint32_t t, uint32_t r, uint32_t b, int32_t keep) {
                return with([&](segue_params& p) {
                    p.rect_left = l;
                    p.rect_top = t;
                    p.rect_right = r;
                    p.rect_bottom = b;
                    p.keep_expanding = keep;
                });
            };
            // Worked for the first case: 0.1 * 61 = 6.1 gives 6, 0.2 * 37 = 7.4 gives 7, 0.9 * 61
            // = 54.9 gives 54, 0.7 * 37 = 25.9 gives 25. The second changes just the flag and
            // keeps that rectangle. The third has left and right both at 30, the fourth has its
            // edges crossed, and the last keeps right and bottom at 61 and 37 from the one before.
            return {
                {{{"left", 0.1}, {"top", 0.2}, {"right", 0.9}, {"bottom", 0.7}, {"keep_expanding", 1.0}},
                 rect(6, 7, 54, 25, 1)},
                {{{"keep_expanding", 0.0}}, rect(6, 7, 54, 25, 0)},
                {{{"left", 0.5}, {"right", 0.5}, {"keep_expanding", 1.0}}, rect(30, 7, 30, 25, 1)},
                {{{"left", 0.9}, {"right", 0.1}, {"top", 0.8}, {"bottom", 0.3}}, rect(54, 29, 6, 11, 1)},
                {{{"left", -1.0}, {"top", -1.0}, {"right", 5.0}, {"bottom", 5.0}}, rect(0, 0, 61, 37, 1)},
                {{{"left", 0.999}, {"top", 0.999}, {"keep_expanding", 0.2}}, rect(60, 36, 61, 37, 0)},
            };
        }
        default: return {};
    }
}

// One instance goes through the cases in order, so each frame also shows that a change of
// parameters takes effect on a transition that has already drawn.
TEST_P(Frei0rPlugin, OwnParametersMapOntoTheLibrarysAndRemakeTheTransition) {
    const auto cases = mappings(GetParam().effect, kWidth, kHeight);
    if (cases.empty()) GTEST_SKIP() << "the effect has no parameters beside progress";
    f0r_instance_t instance = mixer_->construct(kWidth, kHeight);
    ASSERT_NE(instance, nullptr);
    const auto from = randomPicture(kWidth, kHeight, 3);
    const auto to = randomPicture(kWidth, kHeight, 4);
    for (double progress : {0.3, 0.62}) {
        mixer_->set(instance, 0, progress);
        // The second progress begins with the values the last case left behind. That works because
        // the first case of each effect sets all of that effect's own parameters; keep it so when
        // adding cases.
        for (const Mapping& c : cases) {
            std::string described;
            for (const auto& [name, value] : c.values) {
                const int index = indexOf(name);
                ASSERT_GE(index, 0) << name;
                mixer_->set(instance, index, value);
                described += std::string(name) + "=" + std::to_string(value) + " ";
            }
            SCOPED_TRACE(described + "at " + std::to_string(progress));
            const auto expected = expectedFrame(c.params, kWidth, kHeight, progress, from, to);
            ASSERT_FALSE(expected.empty());
            EXPECT_TRUE(draw(instance, from, to) == expected);
        }
    }
    mixer_->destruct(instance);
}

TEST_P(Frei0rPlugin, EasingNamesTheLibrarysCurvesInOrderAndPicksTheNearest) {
    const int easing = indexOf("easing");
    ASSERT_EQ(easing, static_cast<int>(GetParam().parameters.size()) - 2);
    f0r_param_info_t info{};
    mixer_->getParamInfo(&info, easing);
    ASSERT_NE(info.name, nullptr);
    EXPECT_STREQ(info.name, "easing");
    EXPECT_EQ(info.type, F0R_PARAM_DOUBLE);
    ASSERT_NE(info.explanation, nullptr);
    const std::string explanation = info.explanation;
    SCOPED_TRACE(explanation);
    // "timing curve: 0 linear, 0.1667 ease, ..., 1 step-end; ...": each curve after its
    // value, in the library's order.
    const size_t count = segue_easing_count();
    ASSERT_GE(count, 2u);
    EXPECT_STREQ(segue_easing_name(0), "linear");
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        char value[32];
        // Builds the number as the explanation prints it, four significant digits without trailing
        // zeros. With seven curves the step is 1/6: i = 1 gives 0.1667, i = 3 gives 0.5 and i = 6
        // gives 1.
        std::snprintf(value, sizeof value, "%.4g", static_cast<double>(i) / static_cast<double>(count - 1));
        const std::string named = std::string(i == 0 ? ": " : ", ") + value + " " + segue_easing_name(i);
        // Each search starts where the last match ended, so the curves must come in the library's
        // order. The separator before the value keeps it from matching the tail of a longer
        // number.
        const size_t found = explanation.find(named, at);
        ASSERT_NE(found, std::string::npos) << named;
        at = found + named.size();
    }
    // The list must end right after the last curve, which rules out a further entry or a longer
    // last name.
    EXPECT_EQ(explanation.substr(at, 2), "; ");

    f0r_instance_t instance = mixer_->construct(kWidth, kHeight);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(mixer_->get(instance, easing), 0.0);
    const auto from = randomPicture(kWidth, kHeight, 12);
    const auto to = randomPicture(kWidth, kHeight, 13);
    const segue_params params = defaults(GetParam().effect, kWidth, kHeight);
    // The distance between neighbouring curves on the 0..1 scale. A value up to half a step away
    // still belongs to a curve, so the 0.4 * step cases stay inside that margin on both sides.
    const double step = 1.0 / static_cast<double>(count - 1);
    const double easeIn = easingValue("ease-in");
    ASSERT_GE(easeIn, 0.0);
    // One instance set again and again: the curve changes on the transition as it stands.
    struct EasingCase {
        double value;       // what easing is set to
        const char* curve;  // the curve it picks
        double progress;
    };
    // The order matters: ease-in comes back at the end, after other curves, to show that nothing
    // of them lingers. NaN becomes 0 and so picks linear, and 7.0 becomes 1 and so picks the last
    // curve. The final entry also leaves progress at 0.25, which the mappings further down rely
    // on.
    const EasingCase cases[] = {
        {easeIn, "ease-in", 0.25},
        {easeIn, "ease-in", 0.6},
        {easeIn + 0.4 * step, "ease-in", 0.25},  // values between take the nearest
        {easeIn - 0.4 * step, "ease-in", 0.25},
        {easingValue("ease-out"), "ease-out", 0.25},
        {easingValue("ease-in-out"), "ease-in-out", 0.3},
        {easingValue("step-start"), "step-start", 0.25},
        {1.0, segue_easing_name(count - 1), 0.25},
        {7.0, segue_easing_name(count - 1), 0.5},  // clamped first
        {0.4 * step, "linear", 0.25},
        {std::numeric_limits<double>::quiet_NaN(), "linear", 0.25},
        {easingValue("ease"), "ease", 0.999},
        {easeIn, "ease-in", 0.25},
    };
    for (const EasingCase& c : cases) {
        SCOPED_TRACE(std::string(c.curve) + " from " + std::to_string(c.value) + " at " + std::to_string(c.progress));
        mixer_->set(instance, 0, c.progress);
        mixer_->set(instance, easing, c.value);
        const auto expected = expectedEasedFrame(params, kWidth, kHeight, c.progress, c.curve, from, to);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(draw(instance, from, to) == expected);
    }
    // At 0.25 ease-in shows an earlier frame than linear does.
    EXPECT_NE(expectedEasedFrame(params, kWidth, kHeight, 0.25, "ease-in", from, to),
              expectedFrame(params, kWidth, kHeight, 0.25, from, to));

    // The curve stays when the effect's own parameters remake the transition.
    const auto own = mappings(GetParam().effect, kWidth, kHeight);
    mixer_->set(instance, easing, easeIn);
    // Progress is not set here: it is still 0.25 from the last easing case, and the references use
    // that number. For an effect without parameters of its own the loop does not run.
    for (const Mapping& c : own) {
        for (const auto& [name, value] : c.values) mixer_->set(instance, indexOf(name), value);
        SCOPED_TRACE(c.values.front().first);
        const auto expected = expectedEasedFrame(c.params, kWidth, kHeight, 0.25, "ease-in", from, to);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(draw(instance, from, to) == expected);
    }
    mixer_->destruct(instance);
}

TEST_P(Frei0rPlugin, InstancesOnTwoThreadsDrawWhatOneThreadDraws) {
    const auto from = randomPicture(kWidth, kHeight, 5);
    const auto to = randomPicture(kWidth, kHeight, 6);
    const int lastIndex = static_cast<int>(GetParam().parameters.size()) - 1;
    // The two instances differ in their last parameter where they have one.
    const double otherValue[2] = {GetParam().parameters.back().defaultValue, 0.3};
    std::vector<double> progresses;
    testing::Random random(7);
    // Progress in whole thousandths, in random order, drawn once and then shared, so both runs ask
    // for the same 40 frames.
    for (int i = 0; i < 40; ++i) progresses.push_back(random.below(1001) / 1000.0);

    // The reference: the same two sequences drawn one after the other on this thread, before any
    // other thread exists.
    std::vector<std::vector<uint8_t>> alone[2];
    for (int which = 0; which < 2; ++which) {
        f0r_instance_t instance = mixer_->construct(kWidth, kHeight);
        ASSERT_NE(instance, nullptr);
        if (lastIndex > 0) mixer_->set(instance, lastIndex, otherValue[which]);
        for (double progress : progresses) {
            mixer_->set(instance, 0, progress);
            alone[which].push_back(draw(instance, from, to));
        }
        mixer_->destruct(instance);
    }

    std::vector<std::vector<uint8_t>> together[2];
    // Runs on a thread of its own with its own instance. The pictures and progresses are shared
    // but only read, and each thread appends to its own element of together, so no lock is needed.
    // If construct() fails the list stays empty and the comparison with the 40 reference frames
    // fails on the main thread.
    auto run = [&](int which) {
        f0r_instance_t instance = mixer_->construct(kWidth, kHeight);
        if (instance == nullptr) return;
        if (lastIndex > 0) mixer_->set(instance, lastIndex, otherValue[which]);
        for (double progress : progresses) {
            mixer_->set(instance, 0, progress);
            together[which].push_back(draw(instance, from, to));
            // Gives the other thread a chance to run between frames, so that the two sequences
            // interleave more.
            std::this_thread::yield();
        }
        mixer_->destruct(instance);
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    // Both joins must come before the comparison, which reads what the threads wrote, and before
    // from, to and progresses go out of scope.
    first.join();
    second.join();
    EXPECT_TRUE(together[0] == alone[0]);
    EXPECT_TRUE(together[1] == alone[1]);
}

// A host may initialise the same plug-in more than once. The init() here is the second after
// SetUp's, so the deinit() below closes the inner pair while an instance from before it is still
// alive; TearDown closes the outer one.
TEST_P(Frei0rPlugin, DeinitLeavesLiveInstancesDrawing) {
    f0r_instance_t kept = mixer_->construct(kWidth, kHeight);
    ASSERT_NE(kept, nullptr);
    mixer_->set(kept, 0, 0.4);
    const auto from = randomPicture(kWidth, kHeight, 8);
    const auto to = randomPicture(kWidth, kHeight, 9);
    const auto before = draw(kept, from, to);
    // Another user of the plug-in comes and goes.
    ASSERT_EQ(mixer_->init(), 1);
    f0r_instance_t other = mixer_->construct(kWidth, kHeight);
    ASSERT_NE(other, nullptr);
    mixer_->destruct(other);
    mixer_->deinit();
    EXPECT_TRUE(draw(kept, from, to) == before);
    // Comparing the two draws alone would also pass if both were wrong in the same way, so the
    // first is held to the library's frame as well.
    EXPECT_TRUE(before == expectedFrame(defaults(GetParam().effect, kWidth, kHeight), kWidth, kHeight, 0.4, from, to));
    mixer_->destruct(kept);
}

TEST_P(Frei0rPlugin, RefusesSizesItCannotDraw) {
    // The ripple and the fades draw without row tables, so they take any number of rows.
    const segue_effect effect = GetParam().effect;
    const bool rowTables = effect != SEGUE_EFFECT_RIPPLE && effect != SEGUE_EFFECT_CROSSFADE &&
                           effect != SEGUE_EFFECT_FADE_BLACK;
    struct SizeCase {
        unsigned width, height;
        bool made;
    };
    // At four bytes a pixel, a width of 0x20000000 makes a row of 2147483648 bytes, one more than
    // a signed 32-bit number holds. The heights 16384 and 16385 stand on either side of the row
    // tables' limit, and 1 x 1 is the smallest picture.
    const SizeCase cases[] = {
        {0, 10, false},
        {10, 0, false},
        {0, 0, false},
        {0x20000000u, 1, false},  // 2^31 bytes a row
        {0x20000000u, 0x20000000u, false},
        {0xFFFFFFFFu, 0xFFFFFFFFu, false},
        {4, 16385, !rowTables},  // the row tables hold 16384 rows
        {4, 16384, true},
        {1, 1, true},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        f0r_instance_t instance = mixer_->construct(c.width, c.height);
        EXPECT_EQ(instance != nullptr, c.made);
        // An instance made for an accepted size is released; a refused size leaves nothing to
        // destruct.
        if (instance != nullptr) mixer_->destruct(instance);
    }
}

TEST_P(Frei0rPlugin, IgnoresNullFramesUnknownIndicesAndNoInstance) {
    f0r_instance_t instance = mixer_->construct(kWidth, kHeight);
    ASSERT_NE(instance, nullptr);
    mixer_->set(instance, 0, 0.5);
    const auto from = randomPicture(kWidth, kHeight, 10);
    const auto to = randomPicture(kWidth, kHeight, 11);
    std::vector<uint8_t> out(from.size(), 0x5A);
    const std::vector<uint8_t> untouched = out;
    const auto* a = reinterpret_cast<const uint32_t*>(from.data());
    const auto* b = reinterpret_cast<const uint32_t*>(to.data());
    auto* o = reinterpret_cast<uint32_t*>(out.data());

    // Each pointer the mixer needs is null in turn, then the instance. The output is compared once
    // after the five calls, as a write by any of them would leave a mark in the filler.
    mixer_->update2(instance, 0.0, nullptr, b, nullptr, o);
    mixer_->update2(instance, 0.0, a, nullptr, nullptr, o);
    mixer_->update2(instance, 0.0, a, b, nullptr, nullptr);
    mixer_->update2(nullptr, 0.0, a, b, nullptr, o);
    mixer_->update(instance, 0.0, a, o);  // a mixer has no one-input frame
    EXPECT_TRUE(out == untouched);

    // Unknown indices neither change a parameter nor write to the caller's value.
    const int count = static_cast<int>(GetParam().parameters.size());
    std::vector<double> before;
    for (int i = 0; i < count; ++i) before.push_back(mixer_->get(instance, i));
    // One below the range, the first two past its end, and 2^30, a large index that does fit an
    // int. -12345 lies outside 0..1 and so cannot be a parameter's value: reading it back means
    // nothing was written.
    for (int index : {-1, count, count + 1, 1 << 30}) {
        mixer_->set(instance, index, 0.77);
        EXPECT_EQ(mixer_->get(instance, index), -12345.0);
    }
    // Index 0 is valid here, so it is the null value pointer that has to be noticed, in both
    // directions.
    mixer_->setParamValue(instance, nullptr, 0);
    mixer_->getParamValue(instance, nullptr, 0);
    // Compares all parameters and not just the one addressed, as a stray index could have landed
    // on a neighbour.
    for (int i = 0; i < count; ++i) EXPECT_EQ(mixer_->get(instance, i), before[static_cast<size_t>(i)]);

    // No instance: nothing happens, nothing is written.
    double value = -12345.0;
    mixer_->setParamValue(nullptr, &value, 0);
    mixer_->getParamValue(nullptr, &value, 0);
    EXPECT_EQ(value, -12345.0);
    mixer_->destruct(nullptr);

    // The instance still draws what it should.
    mixer_->update2(instance, 0.0, a, b, nullptr, o);
    // Progress is still the 0.5 set at the start, although the time passed to update2 is 0.0. The
    // match shows that the refused calls left the instance's settings and its transition intact.
    EXPECT_TRUE(out == expectedFrame(defaults(GetParam().effect, kWidth, kHeight), kWidth, kHeight, 0.5, from, to));
    mixer_->destruct(instance);
}

// googletest allows only letters, digits and underscores in these names and requires them to be
// unique, which the plug-ins' names must therefore satisfy. They appear in the test names, so one
// plug-in can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Plugins, Frei0rPlugin, ::testing::ValuesIn(kPlugins),
                         [](const ::testing::TestParamInfo<PluginCase>& info) { return info.param.name; });

}  // namespace
}  // namespace segue
