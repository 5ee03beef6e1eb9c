// A slideshow list's text, read line by line as segue reads an @LIST, over a stand-in
// file system whose answers come from the fuzzer's bytes, so that no file is opened.
// Either every item comes out named by its line, each key well formed, and its settings
// are then read as a slideshow reads them; or the list is refused, naming the line (and
// the key, where a key is at fault). Any other outcome stops the fuzzer.
#include <cctype>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/segue/effects/parameters.h"
#include "tools/segue/base/errors.h"
#include "tools/segue/slideshow/item_list.h"
#include "tools/segue/slideshow/slideshow_items.h"

namespace {

const std::string kList = "LIST";
const std::string kFolder = "shows";

// FNV-1a of the text, salted by the fuzzer: the same path always gets the same answers.
uint64_t hashOf(const std::string& text, uint8_t salt) {
    uint64_t hash = 14695981039346656037ull ^ salt;
    for (const char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    return hash;
}

[[noreturn]] void failWith(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz: %s: %s\n", what, detail.c_str());
    __builtin_trap();
}

bool startsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

// The list's lines as a reader of lines splits them, carriage returns left in place.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Whether the line holds an item: neither blank nor a comment once its line end (a
// carriage return before the newline) is taken off.
bool holdsItem(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] != '#';
}

// The line a refusal names, "LIST:N: ...": N, or 0 when it names none.
size_t lineNamed(const std::string& message) {
    if (!startsWith(message, kList + ":")) return 0;
    size_t at = kList.size() + 1;
    size_t number = 0;
    while (at < message.size() && message[at] >= '0' && message[at] <= '9' && number < 1000000) {
        number = number * 10 + static_cast<size_t>(message[at++] - '0');
    }
    return message.compare(at, 2, ": ") == 0 ? number : 0;
}

bool wellFormedKey(const std::string& key) {
    if (key.empty() || !std::isalpha(static_cast<unsigned char>(key[0]))) return false;
    for (const char c : key) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    }
    return true;
}

// A refusal of an item's settings names the item's line and then a key of the line,
// as key=value; a clip's in= is named even where only out= was written.
void checkSettingsRefusal(const segue::ListedItem& entry, bool clip, const std::string& message) {
    if (!startsWith(message, entry.line + ": ")) failWith("a refused setting names not its line", message);
    const std::string rest = message.substr(entry.line.size() + 2);
    for (const segue::ItemSetting& setting : entry.settings) {
        if (startsWith(rest, setting.key + "=")) return;
    }
    if (clip && startsWith(rest, "in=")) return;
    failWith("a refused setting names no key of its line", message);
}

// The settings of an item read as a slideshow reads them, then each parameter's value
// held to the library's range for every effect that takes it.
void readSettings(const segue::ListedItem& entry, uint64_t hash) {
    segue::SlideshowItem item;
    item.path = entry.path;
    item.line = entry.line;
    const bool clip = (hash & 2) != 0;
    if (clip) {
        item.clip = segue::ClipInfo{};
        item.clip->durationSeconds = static_cast<double>((hash >> 8) % 400) / 8.0;
    }
    try {
        segue::readItemSettings(entry.settings, item);
    } catch (const segue::UsageError& error) {
        checkSettingsRefusal(entry, clip, error.what());
        return;
    }
    if (clip && (item.clip->durationSeconds <= 0 || item.inSeconds < 0)) {
        failWith("a trimmed clip lasts no time", entry.line);
    }
    segue::ParameterOptions options;
    options.named = item.next.named;
    try {
        segue::checkSettingRanges(options, 64, 48);
    } catch (const segue::UsageError& error) {
        if (!startsWith(error.what(), "--")) failWith("a value out of range is refused naming no option", error.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t salt = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto exists = [salt](const std::string& path) { return (hashOf(path, salt) & 1) != 0; };
    const std::vector<std::string> lines = linesOf(text);

    std::vector<segue::ListedItem> items;
    try {
        items = segue::readListText(text, kList, kFolder, exists);
    } catch (const segue::UsageError& error) {
        const size_t line = lineNamed(error.what());
        if (line == 0) failWith("a refused list names no line", error.what());
        if (line > lines.size() || !holdsItem(lines[line - 1]))
            failWith("a refusal names a line without an item", error.what());
        return 0;
    } catch (const std::exception& error) {
        failWith("the list's text threw something other than a usage error", error.what());
    }

    size_t previous = 0;
    for (const segue::ListedItem& item : items) {
        const size_t line = lineNamed(item.line + ": ");
        if (line <= previous || line > lines.size() || !holdsItem(lines[line - 1])) {
            failWith("an item is named by no line of its own, in order", item.line);
        }
        previous = line;
        if (!exists(item.path)) failWith("an item's path does not exist", item.path);
        if (item.path[0] != '/' && !startsWith(item.path, kFolder + "/")) {
            failWith("a relative path is not taken from the list's folder", item.path);
        }
        for (const segue::ItemSetting& setting : item.settings) {
            if (!wellFormedKey(setting.key)) failWith("an item's setting has no key", setting.key);
        }
        try {
            readSettings(item, hashOf(item.path, salt));
        } catch (const segue::UsageError& error) {
            failWith("a line's settings are refused outside the checks that name them", error.what());
        } catch (const std::exception& error) {
            failWith("a line's settings threw something other than a usage error", error.what());
        }
    }
    return 0;
}
