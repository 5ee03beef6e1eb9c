/*
 * Derives the command line's settings from the library's effect table and turns the text given for
 * them into segue_params. settingsOfTable merges parameters that share a name or a group into one
 * setting, and parameterSettings keeps that list for the lookups, help texts and checks.
 * resolveParams starts from the library's defaults, parses each given setting, judges a group as a
 * whole and passes each number to setNamed, which words a refusal by the library as a UsageError.
 * Packed values take a shorter way: the library unpacks them, with its packed defaults filling in
 * a half that was not given.
 */
#include "tools/segue/effects/parameters.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "tools/segue/base/errors.h"
#include "tools/segue/effects/names.h"

namespace segue {

namespace {

const segue_effect_info& infoOf(segue_effect effect) { return *segue_effect_describe(effect); }

// A whole number as the command line gave it: digits only, checked by the option.
int64_t wholeNumberIn(const std::string& text) {
    // Text that is not a whole number gives -1, which digits alone can never produce, so callers
    // can tell the two apart. The limit of 10 digits keeps std::stoll within its range and still
    // admits the largest uint32_t, 4294967295.
    return text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos
               ? -1
               : std::stoll(text);
}

// The index is the parameter's place in infoOf(effect).parameters, so the same p reads both
// tables.
const segue_parameter_details& detailsOf(segue_effect effect, size_t index) {
    return *segue_effect_parameter_details(effect, index);
}

// "--keep-expanding" for keep_expanding.
std::string optionNamed(const std::string& name) {
    std::string option = "--" + name;
    std::replace(option.begin(), option.end(), '_', '-');
    return option;
}

std::string upper(std::string text) {
    // The lambda takes an unsigned char because std::toupper is undefined for negative char
    // values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The text in last goes before the final name only, so with " and " three names read "a, b and c"
// and two read "a and b".
std::string joinedNames(const std::vector<std::string>& names, const std::string& last) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? last : ", ") + names[i];
    }
    return text;
}

std::vector<std::string> namesOf(const std::vector<segue_effect>& effects) {
    std::vector<std::string> names;
    for (const segue_effect effect : effects) names.emplace_back(infoOf(effect).name);
    return names;
}

// What the setting means to each effect that takes it: effects that mean the same share
// one clause ("flip_black, flip_white: how long the turn lasts; clock: ...").
std::string helpOf(const ParameterSetting& setting) {
    // A vector rather than a map, so that the clauses keep the order in which the effects are met.
    std::vector<std::pair<std::string, std::vector<segue_effect>>> meanings;
    std::string unit;
    std::string defaultText;
    for (const segue_effect effect : setting.readers) {
        const segue_effect_info& info = infoOf(effect);
        for (size_t p = 0; p < info.parameter_count; ++p) {
            const segue_parameter_details& details = detailsOf(effect, p);
            // Having more than one member is what marks a group here: a group is matched by its
            // group name, a lone parameter by its own name.
            const bool member = setting.members.size() > 1 ? details.group != nullptr && setting.name == details.group
                                                           : setting.name == info.parameters[p].name;
            if (!member) continue;
            const std::string meaning = setting.members.size() > 1 ? std::string(details.group_meaning)
                                                                   : info.parameters[p].meaning;
            // The help has room for one unit and one default, and they are those of the last
            // effect that takes the setting.
            unit = info.parameters[p].unit;
            defaultText = info.parameters[p].default_text;
            auto same =
                std::find_if(meanings.begin(), meanings.end(), [&](const auto& m) { return m.first == meaning; });
            if (same == meanings.end()) {
                meanings.push_back({meaning, {effect}});
            } else if (std::find(same->second.begin(), same->second.end(), effect) == same->second.end()) {
                same->second.push_back(effect);
            }
            // The first match is enough for an effect, since the first member's group_meaning
            // speaks for its whole group.
            break;
        }
    }
    std::string help;
    for (const auto& [meaning, effects] : meanings) {
        help += (help.empty() ? "" : "; ") + joinedNames(namesOf(effects), ", ") + ": " + meaning;
    }
    if (setting.members.size() > 1) return help + ", as " + setting.valueNames();
    if (setting.flag) {
        // For --keep-expanding with a default_text of "0" this ends the help with "(default: not
        // keep expanding)".
        std::string words = setting.option.substr(2);
        std::replace(words.begin(), words.end(), '-', ' ');
        return help + " (default: " + (defaultText == "0" ? "not " : "") + words + ")";
    }
    return help + " (" + unit + ")";
}

// Walks the effects and their parameters in table order, so a setting stands where it is first met
// and later effects only add to it. A parameter with a group is filed under the group's name:
// left, top, right and bottom become the members of the one setting rect.
std::vector<ParameterSetting> settingsOfTable() {
    std::vector<ParameterSetting> settings;
    for (size_t e = 0; e < segue_effect_count(); ++e) {
        const auto effect = static_cast<segue_effect>(e);
        const segue_effect_info& info = infoOf(effect);
        for (size_t p = 0; p < info.parameter_count; ++p) {
            const segue_parameter_info& parameter = info.parameters[p];
            const segue_parameter_details& details = detailsOf(effect, p);
            const std::string name = details.group != nullptr ? details.group : parameter.name;
            auto setting =
                std::find_if(settings.begin(), settings.end(), [&](const auto& s) { return s.name == name; });
            if (setting == settings.end()) {
                settings.push_back(ParameterSetting{name, optionNamed(name), false, {}, {}, {}});
                // push_back may move the elements, so the iterator is taken again afterwards.
                setting = settings.end() - 1;
            }
            // A flag is a parameter of no unit that is 0 or 1.
            setting->flag = details.group == nullptr && *parameter.unit == '\0' && parameter.min_value == 0 &&
                            parameter.max_value == 1;
            // Several effects can share a parameter, and one effect can have several members of a
            // group, so both lists are kept free of repeats. A repeated member would make a lone
            // parameter count as a group, because the rest of the code goes by members.size().
            if (std::find(setting->members.begin(), setting->members.end(), parameter.name) == setting->members.end()) {
                setting->members.emplace_back(parameter.name);
            }
            if (std::find(setting->readers.begin(), setting->readers.end(), effect) == setting->readers.end()) {
                setting->readers.push_back(effect);
            }
        }
    }
    // The help waits for this second pass because helpOf needs the complete lists of members and
    // readers.
    for (ParameterSetting& setting : settings) setting.help = helpOf(setting);
    return settings;
}

// How describeEffects names the option of a parameter: a group's member by its place in
// the group's list ("--rect _,T,_,_").
std::string optionOf(const ParameterSetting& setting, const std::string& parameter) {
    // substr(2) drops the leading dashes, so --keep-expanding is shown as --[no-]keep-expanding.
    if (setting.flag) return "--[no-]" + setting.option.substr(2);
    if (setting.members.size() < 2) return setting.option;
    std::string places;
    for (const std::string& member : setting.members) {
        places += (places.empty() ? "" : ",") + (member == parameter ? upper(member.substr(0, 1)) : std::string("_"));
    }
    return setting.option + " " + places;
}

// Leaves the range check to the library and only words its refusal. The params must already be
// filled in for their effect, since params.effect selects the table that the message quotes.
void setNamed(segue_params& params, const std::string& option, const std::string& parameter, int64_t value) {
    const segue_status status = segue_params_set(&params, parameter.c_str(), value);
    if (status == SEGUE_OK) return;
    const segue_effect_info& info = infoOf(params.effect);
    if (status == SEGUE_ERROR_UNKNOWN_PARAMETER) {
        throw UsageError(option + ": " + info.name + " takes no such parameter (segue effects lists each effect's)");
    }
    // The status does not carry the limits, so they are looked up in the effect's table.
    for (size_t i = 0; i < info.parameter_count; ++i) {
        const segue_parameter_info& p = info.parameters[i];
        if (parameter != p.name) continue;
        throw UsageError(option + " " + std::to_string(value) + ": " + p.name + " must be from " +
                         std::to_string(p.min_value) + " to " + std::to_string(p.max_value) +
                         (*p.unit != '\0' ? std::string(" ") + p.unit : ""));
    }
    // Reached only when the table lists no parameter of that name, so there is no range to quote.
    throw UsageError(option + ": " + segue_status_message(status));
}

// The numbers of a group's list, one for each member, in the table's order.
std::vector<int64_t> parseGroup(const ParameterSetting& setting, const std::string& text) {
    const std::string given = setting.option + " " + text;
    std::vector<int64_t> values;
    size_t start = 0;
    // The comparison includes the end of the text, so an empty text or a trailing comma still
    // yields an empty piece, which wholeNumberIn turns into -1. Thus "0,0,100," is refused at its
    // last piece instead of being read as three numbers.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const int64_t value =
            wholeNumberIn(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (value < 0) throw UsageError(given + ": expected " + setting.valueNames() + ", whole numbers");
        values.push_back(value);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // The callers pair values[i] with members[i], so a list of another length must not get past
    // this point.
    if (values.size() != setting.members.size()) {
        throw UsageError(given + ": expected " + std::to_string(setting.members.size()) + " numbers, " +
                         setting.valueNames());
    }
    return values;
}

// A group holds something only where each member passes the one it must exceed (right
// and bottom are exclusive).
void checkGroupHoldsSomething(segue_effect effect, const ParameterSetting& setting, const std::string& text,
                              const std::vector<int64_t>& values) {
    const segue_effect_info& info = infoOf(effect);
    // A name that is not in the group gives members.size(), which the bounds check in the loop
    // then passes over.
    const auto indexOf = [&setting](const std::string& name) {
        return static_cast<size_t>(std::find(setting.members.begin(), setting.members.end(), name) -
                                   setting.members.begin());
    };
    std::vector<std::string> rules;
    bool holds = true;
    std::string meaning;
    for (size_t p = 0; p < info.parameter_count; ++p) {
        const segue_parameter_details& details = detailsOf(effect, p);
        if (details.group == nullptr || setting.name != details.group) continue;
        meaning = details.group_meaning;
        if (details.exceeds == nullptr) continue;
        const size_t member = indexOf(info.parameters[p].name);
        const size_t exceeded = indexOf(details.exceeds);
        if (member >= values.size() || exceeded >= values.size()) continue;
        // Each rule is collected, kept or broken, so the message states the group's full set of
        // conditions.
        rules.push_back(upper(setting.members[member]) + " must exceed " + upper(setting.members[exceeded]));
        // An equal pair fails too: where right must exceed left, 10,0,10,50 is refused because 10
        // > 10 is false.
        holds = holds && values[member] > values[exceeded];
    }
    if (holds) return;
    // The group's meaning starts with what it is: "the rectangle, ...".
    const std::string noun = meaning.substr(0, meaning.find(','));
    throw UsageError(setting.option + " " + text + ": " + noun + " is empty or inverted (" +
                     joinedNames(rules, " and ") + ")");
}

}  // namespace

std::string ParameterSetting::valueNames() const {
    if (members.size() < 2) return "";
    std::string names;
    for (const std::string& member : members) names += (names.empty() ? "" : ",") + upper(member);
    return names;
}

const std::vector<ParameterSetting>& parameterSettings() {
    // Built on the first call and not changed afterwards, so the pointers that settingNamed
    // returns into it stay valid until the program ends.
    static const std::vector<ParameterSetting> settings = settingsOfTable();
    return settings;
}

const ParameterSetting* settingNamed(const std::string& name) {
    for (const ParameterSetting& setting : parameterSettings()) {
        if (setting.name == name || setting.option == name) return &setting;
        // A member's name finds its whole group. describeEffects relies on this, as it asks by the
        // parameter's name and not the setting's.
        if (std::find(setting.members.begin(), setting.members.end(), name) != setting.members.end()) return &setting;
    }
    return nullptr;
}

bool effectTakes(segue_effect effect, const ParameterSetting& setting) {
    return std::find(setting.readers.begin(), setting.readers.end(), effect) != setting.readers.end();
}

std::string readersOf(const ParameterSetting& setting) { return joinedNames(namesOf(setting.readers), " and "); }

ParameterOptions ParameterOptions::takenBy(segue_effect effect) const {
    ParameterOptions taken = *this;
    // Erasing invalidates the current iterator, so the loop goes on from the one that erase
    // returns. A name that matches no setting is dropped as well, while param1 and param2 stay as
    // they were.
    for (auto it = taken.named.begin(); it != taken.named.end();) {
        const ParameterSetting* setting = settingNamed(it->first);
        it = setting != nullptr && effectTakes(effect, *setting) ? std::next(it) : taken.named.erase(it);
    }
    return taken;
}

std::string describeEffects(bool packed) {
    std::string text;
    // A line has to fit in 511 characters; snprintf cuts a longer one, and its newline goes with
    // the rest.
    char line[512];
    for (size_t i = 0; i < segue_effect_count(); ++i) {
        const auto effect = static_cast<segue_effect>(i);
        const segue_effect_info& info = infoOf(effect);
        text += std::string(info.name) + ": " + info.description + "\n";
        for (size_t p = 0; p < info.parameter_count; ++p) {
            const segue_parameter_info& parameter = info.parameters[p];
            const std::string unit = *parameter.unit != '\0' ? std::string(" (") + parameter.unit + ")" : "";
            // The result of settingNamed can be dereferenced without a check because the settings
            // are built from this same table, so each of its parameters is a member of one.
            std::snprintf(line, sizeof line, "    %-18s %s%s; default %s; %" PRId64 " to %" PRId64 "\n",
                          optionOf(*settingNamed(parameter.name), parameter.name).c_str(), parameter.meaning,
                          unit.c_str(), parameter.default_text, parameter.min_value, parameter.max_value);
            text += line;
        }
        if (!packed) continue;
        std::snprintf(line, sizeof line, "    %-18s %s\n", "--param1/--param2", segue_effect_packing(effect));
        text += line;
    }
    return text;
}

void packedDefaults(segue_effect effect, uint32_t width, uint32_t height, uint32_t& param1, uint32_t& param2) {
    segue_params_default_packed(effect, width, height, &param1, &param2);
}

segue_params resolveParams(segue_effect effect, uint32_t width, uint32_t height, const ParameterOptions& options) {
    // Each form describes the effect's parameters in full, so with both given there would be no
    // telling which should win.
    if (options.anyPacked() && options.anyNamed()) {
        std::vector<std::string> named;
        // The message names the options of all effects, not just those that this one takes.
        for (const ParameterSetting& setting : parameterSettings()) named.push_back(setting.option);
        throw UsageError("give the effect's named options (" + joinedNames(named, ", ") +
                         ") or --param1/--param2, not both");
    }
    segue_params params;
    if (options.anyPacked()) {
        uint32_t param1 = 0;
        uint32_t param2 = 0;
        packedDefaults(effect, width, height, param1, param2);
        // A half that was not given keeps its packed default, so --param2 can be given alone.
        segue_params_from_packed(effect, options.param1.value_or(param1), options.param2.value_or(param2), &params);
        return params;
    }
    segue_params_default(effect, width, height, &params);
    // Going through the settings rather than the given map applies them, and reports the first
    // problem, in table order. Only the setting's own name is looked up, so an entry stored under
    // "left" or "--rect" is not seen here.
    for (const ParameterSetting& setting : parameterSettings()) {
        const auto given = options.named.find(setting.name);
        if (given == options.named.end()) continue;
        const std::string& text = given->second;
        // An option foreign to the effect is an error here. A caller that would rather ignore such
        // options has to filter them with takenBy first.
        if (!effectTakes(effect, setting)) {
            throw UsageError(setting.option + ": " + infoOf(effect).name +
                             " takes no such parameter (segue effects lists each effect's)");
        }
        // A lone parameter becomes a list of one, so a single loop stores both kinds. Its text
        // gets no message of its own here: anything but a whole number goes on to setNamed as -1.
        const std::vector<int64_t> values = setting.members.size() > 1 ? parseGroup(setting, text)
                                                                       : std::vector<int64_t>{wholeNumberIn(text)};
        // The group is judged before any member is stored, so an inverted rectangle is reported as
        // such even when one of its numbers is also out of range.
        if (setting.members.size() > 1) checkGroupHoldsSomething(effect, setting, text, values);
        for (size_t i = 0; i < values.size(); ++i) setNamed(params, setting.option, setting.members[i], values[i]);
    }
    return params;
}

void checkSettingRanges(const ParameterOptions& options, uint32_t width, uint32_t height) {
    for (const auto& [name, text] : options.named) {
        const ParameterSetting* setting = settingNamed(name);
        // Names that match no setting are passed over in silence.
        if (setting == nullptr) continue;
        // Each setting is tried by itself, because resolveParams refuses an effect any option it
        // does not take, and a reader of this setting need not take the others.
        ParameterOptions alone;
        alone.named[name] = text;
        // Only the exception matters, and the resolved parameters are thrown away. The first
        // effect to refuse the value ends the check, so a value passes when each effect that takes
        // the setting accepts it.
        for (const segue_effect effect : setting->readers) resolveParams(effect, width, height, alone);
    }
}

uint32_t durationOf(const segue_params& params) {
    uint32_t duration = 0;
    segue_params_duration(&params, &duration);
    return duration;
}

std::string fixedDurations() {
    const ParameterSetting* duration = settingNamed("duration");
    std::vector<std::string> fixed;
    for (size_t e = 0; e < segue_effect_count(); ++e) {
        const auto effect = static_cast<segue_effect>(e);
        // If the table had no duration setting at all, every effect would count as fixed and be
        // listed.
        if (duration != nullptr && effectTakes(effect, *duration)) continue;
        segue_params params;
        // The library asks for a picture size to give defaults; 1 x 1 serves here because only the
        // length is read from them.
        segue_params_default(effect, 1, 1, &params);
        fixed.push_back("the " + std::string(infoOf(effect).name) + " always lasts " +
                        std::to_string(durationOf(params)) + " ms");
    }
    return joinedNames(fixed, " and ");
}

}  // namespace segue
