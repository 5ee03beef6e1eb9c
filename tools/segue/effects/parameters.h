#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "segue/segue.h"

namespace segue {

// The effects' parameters as a person reads them, from the library's table: what
// `segue effects` prints and every subcommand's help ends with; with `packed`, each
// effect's --param1/--param2 too, for the commands that take them.
std::string describeEffects(bool packed = true);

// One command-line setting of the library's parameters, made from its table: a
// parameter that one or more effects take (--duration, --keep-expanding), or a group of
// them given as one list of values (--rect LEFT,TOP,RIGHT,BOTTOM).
struct ParameterSetting {
    std::string name;                   // the table's name, or the group's ("rect")
    std::string option;                 // "--duration", "--keep-expanding", "--rect"
    bool flag = false;                  // given as --NAME / --no-NAME
    std::vector<std::string> members;   // a group's parameters, in the table's order; else the parameter alone
    std::vector<segue_effect> readers;  // the effects that take it
    std::string help;                   // one line: who takes it and what it means
    // How a group's values are written: "LEFT,TOP,RIGHT,BOTTOM"; a lone parameter's "".
    std::string valueNames() const;
};

// Every setting of every effect's parameters, each once, in the table's order.
const std::vector<ParameterSetting>& parameterSettings();
// The setting of that option ("--rect") or name ("rect", "left" for its group), or nullptr.
const ParameterSetting* settingNamed(const std::string& name);
// Whether the effect takes the setting.
bool effectTakes(segue_effect effect, const ParameterSetting& setting);
// "flip_black, flip_white" or "split".
std::string readersOf(const ParameterSetting& setting);

// The parameters a person gives on the command line, each empty unless given: named
// settings (by the setting's name, as parameterSettings() lists them; a group's text as
// given, a flag as 0 or 1), or a CGEffect call's packed param1 and param2, not both.
struct ParameterOptions {
    std::map<std::string, std::string> named;
    std::optional<uint32_t> param1;
    std::optional<uint32_t> param2;

    bool anyNamed() const { return !named.empty(); }
    bool anyPacked() const { return param1.has_value() || param2.has_value(); }
    // The same options without the named settings that the effect does not take.
    ParameterOptions takenBy(segue_effect effect) const;
};

// The effect's parameters for pictures of width x height: its defaults with what was
// given in their place. Throws UsageError naming the option for an option the effect
// has no use for, a value outside its range, or named and packed options together.
segue_params resolveParams(segue_effect effect, uint32_t width, uint32_t height, const ParameterOptions& options);

// Checks each named setting against the range of every effect that takes it; throws
// UsageError naming the option for a value that none of them can take.
void checkSettingRanges(const ParameterOptions& options, uint32_t width, uint32_t height);

// What a CGEffect call of the effect's plug-in is given by default: the library's
// defaults, packed, each cut to what the packed form holds (segue_params_default_packed).
void packedDefaults(segue_effect effect, uint32_t width, uint32_t height, uint32_t& param1, uint32_t& param2);

// How long a transition of params lasts, in ms.
uint32_t durationOf(const segue_params& params);

// The effects that take no --duration, each with the length it always has:
// "the ripple always lasts 4000 ms".
std::string fixedDurations();

}  // namespace segue
