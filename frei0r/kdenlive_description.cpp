// Writes the video editor's description of one frei0r plug-in: the XML that Kdenlive reads
// from share/kdenlive/transitions to show a frei0r transition by a name people read, with
// its parameters in their own units, and to offer it as a same-track mix (type "short").
// Run by the build, once per effect, from the library's parameter table:
//
//   segue_kdenlive_description EFFECT OUTPUT.xml
//
// What the description says, and why:
// - progress is a "switch" between two animations, 0 to 1 over the whole item and the same
//   backwards. An animation that ends at -1 (the last frame) follows the item when it is
//   resized. Kdenlive's keyframed types would turn the default into keyframes of their own
//   at the frames the item has when it is made, and a keyframe at frame 0 alone stands
//   still. A project's own keyframes in progress are kept as they are.
// - A parameter whose positions reach the value along a curve (the distance, the slope) is
//   a list of the library's choices in real units, each at a position that the plug-in
//   turns into exactly that value; the list is checked against the library here.
// - Fractions of the width or height are percentages of the picture (factor 100); a flag
//   is a checkbox; easing is the list of named curves at the plug-in's values i / (n - 1).
// - MLT's threads is pinned to 1: it would hand each thread a band of the picture as a
//   picture of its own, and a geometric transition drawn in bands is not the transition.
// - reverse, the plug-in's last parameter, is left out: the editor sets it itself on every
//   other same-track mix, whose pictures reach the plug-in the other way round.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "segue/segue.h"

namespace {

std::string escaped(const char* text) {
    std::string out;
    for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c) {
        switch (*c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += *c;
        }
    }
    return out;
}

// "flip_black" as people read it: "Flip Black".
std::string titleOf(const char* name) {
    std::string title;
    bool wordStart = true;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c == '_') {
            title += ' ';
            wordStart = true;
            continue;
        }
        title += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        wordStart = false;
    }
    return title;
}

// The shortest decimal that the library reads as `position` would be read: the position
// for which the parameter takes exactly `value`, or "" when no decimal of 17 digits does.
std::string positionGiving(segue_effect effect, const char* name, int64_t value) {
    const segue_effect_info* info = segue_effect_describe(effect);
    size_t index = 0;
    while (index < info->parameter_count && std::string(info->parameters[index].name) != name) ++index;
    const segue_parameter_info& parameter = info->parameters[index];
    const double low = static_cast<double>(parameter.min_value);
    const double high = static_cast<double>(parameter.max_value);
    const double ideal = std::log(static_cast<double>(value) / low) / std::log(high / low);
    for (int digits = 1; digits <= 17; ++digits) {
        char text[40];
        std::snprintf(text, sizeof text, "%.*g", digits, ideal);
        segue_params params{};
        segue_params_default(effect, 1, 1, &params);
        int64_t got = -1;
        if (segue_params_set_position(&params, name, std::strtod(text, nullptr), 1, 1) == SEGUE_OK &&
            segue_params_get(&params, name, &got) == SEGUE_OK && got == value) {
            return text;
        }
    }
    return "";
}

std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

struct Description {
    std::string xml;
    std::string problem;  // why no description could be made
};

void addChoices(Description& out, segue_effect effect, const segue_parameter_info& parameter,
                const segue_parameter_details& details) {
    std::string values;
    std::string shown;
    std::string defaultPosition;
    for (size_t i = 0; i < details.editor_choice_count; ++i) {
        const int64_t value = details.editor_choices[i];
        const std::string position = positionGiving(effect, parameter.name, value);
        if (position.empty()) {
            out.problem = std::string(parameter.name) + ": no position gives " + std::to_string(value);
            return;
        }
        if (value == parameter.default_value) defaultPosition = position;
        values += (i == 0 ? "" : ";") + position;
        shown += (i == 0 ? "" : ",") + std::to_string(value) + " " + parameter.unit;
    }
    out.xml += "    <parameter type=\"list\" name=\"" + escaped(parameter.name) + "\" default=\"" + defaultPosition +
               "\" paramlist=\"" + values + "\">\n";
    out.xml += "        <paramlistdisplay>" + escaped(shown.c_str()) + "</paramlistdisplay>\n";
}

void addParameter(Description& out, segue_effect effect, const segue_parameter_info& parameter,
                  const segue_parameter_details& details) {
    std::string title = titleOf(parameter.name);
    switch (details.editor_scale) {
        case SEGUE_EDITOR_GEOMETRIC:
            if (details.editor_choice_count > 0) {
                addChoices(out, effect, parameter, details);
                if (!out.problem.empty()) return;
                title += " (" + std::string(parameter.unit) + ")";
            } else {
                out.xml += "    <parameter type=\"double\" name=\"" + escaped(parameter.name) +
                           "\" min=\"0\" max=\"1\" decimals=\"3\" default=\"" + number(details.editor_default) +
                           "\">\n";
            }
            break;
        case SEGUE_EDITOR_FRACTION_OF_WIDTH:
        case SEGUE_EDITOR_FRACTION_OF_HEIGHT:
            out.xml += "    <parameter type=\"double\" name=\"" + escaped(parameter.name) +
                       "\" min=\"0\" max=\"100\" decimals=\"1\" factor=\"100\" suffix=\"%\" default=\"" +
                       number(details.editor_default * 100) + "\">\n";
            title += details.editor_scale == SEGUE_EDITOR_FRACTION_OF_WIDTH ? " (% of the width)"
                                                                            : " (% of the height)";
            break;
        case SEGUE_EDITOR_FLAG:
            out.xml += "    <parameter type=\"bool\" name=\"" + escaped(parameter.name) + "\" default=\"" +
                       (details.editor_default >= 0.5 ? "1" : "0") + "\">\n";
            break;
        default: return;  // the editor's own timeline sets it
    }
    out.xml += "        <name>" + escaped(title.c_str()) + "</name>\n";
    out.xml += "        <comment>" + escaped(parameter.meaning) + "</comment>\n";
    out.xml += "    </parameter>\n";
}

void addEasing(Description& out) {
    const size_t count = segue_easing_count();
    std::string values;
    std::string shown;
    for (size_t i = 0; i < count; ++i) {
        values +=
            (i == 0 ? "" : ";") + number(count < 2 ? 0.0 : static_cast<double>(i) / static_cast<double>(count - 1));
        shown += (i == 0 ? "" : ",") + std::string(segue_easing_name(i));
    }
    out.xml += "    <parameter type=\"list\" name=\"easing\" default=\"0\" paramlist=\"" + values + "\">\n";
    out.xml += "        <paramlistdisplay>" + escaped(shown.c_str()) + "</paramlistdisplay>\n";
    out.xml += "        <name>Timing curve</name>\n";
    out.xml += "        <comment>which of the transition's frames each moment shows</comment>\n";
    out.xml += "    </parameter>\n";
}

Description describe(segue_effect effect) {
    Description out;
    const segue_effect_info* info = segue_effect_describe(effect);
    const std::string tag = std::string("frei0r.segue_") + info->name;
    out.xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE kpartgui>\n";
    out.xml += "<!-- Made by Segue's build from libsegue's parameter table. -->\n";
    out.xml += "<transition tag=\"" + tag + "\" id=\"" + tag + "\" type=\"short\">\n";
    out.xml += "    <name>Segue " + escaped(titleOf(info->name).c_str()) + "</name>\n";
    std::string description = info->description;
    if (!description.empty())
        description[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(description[0])));
    out.xml += "    <description>" + escaped(description.c_str()) + ".</description>\n";
    out.xml += "    <author>The Segue developers</author>\n";
    out.xml +=
        "    <parameter type=\"switch\" name=\"progress\" min=\"0=0;-1=1\" max=\"0=1;-1=0\" default=\"0=0;-1=1\">\n";
    out.xml += "        <name>Play backwards</name>\n";
    out.xml +=
        "        <comment>the transition runs over the whole mix or composition; checked, from its end to its "
        "start</comment>\n";
    out.xml += "    </parameter>\n";
    for (size_t i = 0; i < info->parameter_count; ++i) {
        const segue_parameter_details* details = segue_effect_parameter_details(effect, i);
        if (details == nullptr) continue;
        addParameter(out, effect, info->parameters[i], *details);
        if (!out.problem.empty()) return out;
    }
    addEasing(out);
    out.xml += "    <parameter type=\"fixed\" name=\"threads\" value=\"1\"/>\n";
    out.xml += "</transition>\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s EFFECT OUTPUT.xml\n", argv[0]);
        return 2;
    }
    segue_effect effect;
    if (segue_effect_find(argv[1], &effect) != SEGUE_OK) {
        std::fprintf(stderr, "%s: no effect is named %s\n", argv[0], argv[1]);
        return 2;
    }
    const Description description = describe(effect);
    if (!description.problem.empty()) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], description.problem.c_str());
        return 1;
    }
    FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    const bool written = std::fwrite(description.xml.data(), 1, description.xml.size(), file) == description.xml.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "%s: could not write %s\n", argv[0], argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
