#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/segue/media/clip.h"
#include "tools/segue/slideshow/item_list.h"

namespace segue {

// What a list line sets of the transition that follows its item; each beats the
// command's option.
struct TransitionChoice {
    std::optional<std::string> effect;
    std::optional<std::string> easing;
    // Parameter settings by the setting's name (parameterSettings()), each with the
    // words as the line wrote them, for errors.
    std::map<std::string, std::string> named;
    std::map<std::string, std::string> written;
};

// One item of the slideshow: a still picture, or a clip and what its probe found, with
// what its list line set.
struct SlideshowItem {
    std::string path;
    std::optional<ClipInfo> clip;       // its length already cut to in= and out=
    std::string line;                   // "LIST:LINE", or "" for an argument
    double inSeconds = 0;               // where a clip starts playing
    std::optional<double> holdSeconds;  // a picture's own hold
    TransitionChoice next;
};

// Every item's kind, and a picture's header and length or a clip's streams and length,
// before the first frame is drawn: an item that is missing, neither picture nor clip,
// or cut short is named at once. A picture that fails only when its pixels are decoded,
// or a clip mid-way, is named when its turn comes. Then each list line's settings are
// read: in= and out= trim a clip, hold= sets a picture's time, and effect=, easing= and
// the effects' parameters by name (duration=, slope=, ...) the transition that follows.
// Throws UsageError naming the list, the line and the key for an unknown key, a bad
// value, in= at or past out=, out= past the clip's end, or a setting the item's kind
// does not read.
std::vector<SlideshowItem> checkItems(const std::vector<ListedItem>& listed);

// Reads a list line's settings into its item, whose kind (and a clip's probe) is known
// already, as checkItems does for each item after it has looked at the file; opens no
// file. Throws UsageError as checkItems does.
void readItemSettings(const std::vector<ItemSetting>& settings, SlideshowItem& item);

}  // namespace segue
