/*
 * Turns listed entries into slideshow items, checking each one before it is kept. Each entry is
 * probed as a clip or checked as a picture first, because which settings it may take depends on
 * that result. Its key=value settings are then read in order into the item, and a clip's in and
 * out points are settled last, as a pair. Bad settings throw UsageError with the item's line and
 * the setting at the front of the message.
 */
#include "tools/segue/slideshow/slideshow_items.h"

#include <cmath>
#include <cstdlib>

#include "tools/segue/effects/easing.h"
#include "tools/segue/effects/names.h"
#include "tools/segue/effects/parameters.h"
#include "tools/segue/base/errors.h"
#include "tools/segue/slideshow/slideshow.h"

namespace segue {

namespace {

// Seconds written as a plain number, 0 or more.
std::optional<double> secondsIn(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // An empty text needs its own test, since strtod then stops at the start, which is also the
    // end. Trailing characters such as the s of "2s" fail the end test, and the finite test
    // refuses "inf", "nan" and overflow such as "1e999".
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

// A flag's value as the parameter options hold it: 1 or 0.
std::optional<std::string> flagIn(const std::string& text) {
    if (text == "1" || text == "yes" || text == "true" || text == "on") return "1";
    if (text == "0" || text == "no" || text == "false" || text == "off") return "0";
    return std::nullopt;
}

// The keys an item's line accepts: five handled by name in readSetting, then the parameter
// settings' options without their two leading dashes. readSetting puts the dashes back to look one
// up.
std::vector<std::string> keys() {
    std::vector<std::string> keys = {"in", "out", "hold", "effect", "easing"};
    for (const ParameterSetting& setting : parameterSettings()) keys.push_back(setting.option.substr(2));
    return keys;
}

// "; did you mean NAME?" for the one of `names` that `word` is near, else "".
std::string didYouMean(const std::string& word, const std::vector<std::string>& names) {
    const std::string nearest = nearestName(word, names);
    return nearest.empty() ? "" : "; did you mean " + nearest + "?";
}

// Reads one setting of the item's line into the item.
void readSetting(const ItemSetting& setting, SlideshowItem& item) {
    const std::string where = item.line + ": " + setting.key + "=" + setting.value + ": ";
    const bool clip = item.clip.has_value();
    // Parses only when called, so settings that are not times never reach the number check.
    auto seconds = [&]() {
        const std::optional<double> value = secondsIn(setting.value);
        if (!value) throw UsageError(where + "must be a number of seconds, 0 or more");
        return *value;
    };
    if (setting.key == "in" || setting.key == "out") {
        if (!clip)
            throw UsageError(where + "a picture takes no " + setting.key +
                             "= (only clips are trimmed; a picture takes hold=)");
        return;  // read with its pair, in trimClip
    }
    if (setting.key == "hold") {
        if (clip) throw UsageError(where + "a clip takes no hold= (it plays from in= to out=)");
        const double hold = seconds();
        if (hold > kMaxHoldSeconds) {
            throw UsageError(where + "must be at most " + std::to_string(static_cast<int>(kMaxHoldSeconds)) +
                             " seconds");
        }
        item.holdSeconds = hold;
        return;
    }
    if (setting.key == "effect") {
        // Called only for its exception, which is replaced by one that names the line and suggests
        // a near name.
        try {
            effectNamed(setting.value);
        } catch (const UsageError&) {
            throw UsageError(where + "no such effect" + didYouMean(setting.value, effectNames()) +
                             " (the effects: " + effectList() + ")");
        }
        item.next.effect = setting.value;
        return;
    }
    if (setting.key == "easing") {
        const std::string problem = easingProblem(setting.value);
        if (!problem.empty()) throw UsageError(where + problem);
        item.next.easing = setting.value;
        return;
    }
    const ParameterSetting* parameter = settingNamed("--" + setting.key);
    if (parameter == nullptr) {
        std::string list;
        for (const std::string& key : keys()) list += (list.empty() ? "" : ", ") + key;
        throw UsageError(where + "no such key" + didYouMean(setting.key, keys()) + " (the keys: " + list + ")");
    }
    std::string value = setting.value;
    if (parameter->flag) {
        const std::optional<std::string> flag = flagIn(value);
        if (!flag) throw UsageError(where + "must be yes or no");
        value = *flag;
    }
    // The value stays text here, with flags already reduced to 1 or 0. The written form keeps the
    // user's own spelling, so "yes" is still "yes" there. A repeated key replaces the earlier one
    // in both maps.
    item.next.named[parameter->name] = value;
    item.next.written[parameter->name] = setting.key + "=" + setting.value;
}

// A clip's in= and out=: where it starts and ends playing, within its length.
void trimClip(const std::vector<ItemSetting>& settings, SlideshowItem& item) {
    const double length = item.clip->durationSeconds;
    double in = 0;
    double out = length;
    std::string inText;
    std::string outText;
    // The whole list is scanned before any comparison, so in= and out= may come in either order;
    // if one is repeated, the last counts.
    for (const ItemSetting& setting : settings) {
        if (setting.key != "in" && setting.key != "out") continue;
        const std::optional<double> value = secondsIn(setting.value);
        const std::string where = item.line + ": " + setting.key + "=" + setting.value + ": ";
        if (!value) throw UsageError(where + "must be a number of seconds, 0 or more");
        (setting.key == "in" ? in : out) = *value;
        (setting.key == "in" ? inText : outText) = setting.key + "=" + setting.value;
    }
    char lasts[64];
    std::snprintf(lasts, sizeof lasts, "%.2f s", length);
    // A thousandth of a frame's worth of rounding in the container's length is no cut.
    if (out > length + 1e-6)
        throw UsageError(item.line + ": " + outText + ": past the clip's end (it lasts " + lasts + ")");
    // Equal points are refused too, as nothing would be left to play. With no in= or out= given
    // this still refuses a clip of zero length. For in=12 on a 10 s clip the message reads "in=12:
    // at or past the clip's end".
    if (in >= out) {
        throw UsageError(item.line + ": " + (inText.empty() ? "in=0" : inText) + ": at or past " +
                         (outText.empty() ? "the clip's end" : outText));
    }
    item.inSeconds = in;
    // From here on the duration is that of the trimmed part, and the sound's lead counts from the
    // new start. A 10 s clip with a lead of 0.5, in=2 and out=5 ends with a duration of 3 and a
    // lead of -1.5.
    item.clip->durationSeconds = out - in;
    item.clip->soundLeadSeconds -= in;
}

}  // namespace

// Needs item.line and item.clip already set. It must run once per item, since trimming overwrites
// the clip's length and shifts its sound lead.
void readItemSettings(const std::vector<ItemSetting>& settings, SlideshowItem& item) {
    for (const ItemSetting& setting : settings) readSetting(setting, item);
    if (item.clip) trimClip(settings, item);
}

std::vector<SlideshowItem> checkItems(const std::vector<ListedItem>& listed) {
    std::vector<SlideshowItem> items;
    for (const ListedItem& entry : listed) {
        SlideshowItem item;
        item.path = entry.path;
        item.line = entry.line;
        namingLine(entry.line, [&] {
            if (!isStillPicture(entry.path))
                item.clip = probeClip(entry.path);
            else
                checkPicture(entry.path);
        });
        readItemSettings(entry.settings, item);
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace segue
