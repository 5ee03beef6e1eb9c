#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace segue {

// One setting of an item, as a list line writes it: key=value.
struct ItemSetting {
    std::string key;
    std::string value;
};

// One item as the arguments give it: its path and, from an @LIST line, the settings
// that follow the path and where the line is ("LIST:LINE"), for errors.
struct ListedItem {
    std::string path;
    std::vector<ItemSetting> settings;
    std::string line;  // "" for an argument or a folder's file
};

// The pictures and clips the arguments stand for, in order, each with its list line's
// settings: a file as it is, a folder's PNG, JPEG, WebP and TIFF pictures (by
// extension), its MP4, MOV, MKV, WebM and M4V clips (by extension) and every other file
// that holds a video clip (by content, see holdsVideoClip) in natural order, and @FILE
// the lines of a list, each a picture or a folder, relative ones from the list's folder,
// read as readListText reads them. Throws UsageError for a missing list, an empty
// folder or an empty result; a fault of a list's item (a missing path, a folder without
// pictures) names the list and the line. The folders' files that are neither picture
// nor clip go to `skipped`, in natural order folder by folder, when it is given.
std::vector<ListedItem> expandItems(const std::vector<std::string>& arguments,
                                    std::vector<std::string>* skipped = nullptr);

// Whether a path names a file or a folder: the file system's answer, or a stand-in's.
using PathExists = std::function<bool(const std::string& path)>;

// The items of a list's text, one a line, in order; blank lines and lines whose first
// character other than a space or tab is # are skipped. A line is read as:
// - a path alone, spaces and all, when the whole line names a file or folder;
// - a "quoted path" (\" and \\ within it for " and \), then settings;
// - else a path followed by settings, words of the form key=value at its end, with
//   spaces allowed around the = (effect = clock).
// A value in quotes may hold spaces: easing="cubic-bezier(0.4, 0, 0.2, 1)". A path
// that begins with # is written ./#... or quoted. Relative paths are taken from
// `folder`; each item's line is "LIST:LINE" with `list` as given. Throws UsageError
// naming the list and the line for an unclosed quote, a word after a quoted path that
// is no key=value, or a path that `exists` says is missing. Opens no file itself; the
// keys and values are checked by whoever reads them.
std::vector<ListedItem> readListText(const std::string& text, const std::string& list, const std::string& folder,
                                     const PathExists& exists);

// Names in the order people count: runs of digits compared as numbers (img2 before
// img10), letters regardless of case.
bool naturalLess(const std::string& a, const std::string& b);

// The pictures in an order drawn from the seed, the same with every standard library.
std::vector<std::string> shuffledPictures(std::vector<std::string> pictures, uint32_t seed);
// The same order for items with their settings.
std::vector<ListedItem> shuffledItems(std::vector<ListedItem> items, uint32_t seed);

}  // namespace segue
