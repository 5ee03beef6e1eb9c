/*
 * Turns the command's arguments into one flat, ordered list of items, and shuffles such a list by
 * a seed. expandItems sends a plain argument straight to addFolderOrFile; an @ argument is read
 * whole and goes through readListText, whose items then take the same route, so folders named in a
 * list expand as they do on the command line. Each list line is cut into words, settings written
 * around a spaced = are rejoined, and only then are path and settings told apart. The parsing asks
 * about paths only through the `exists` callback, and nothing is kept between calls.
 */
#include "tools/segue/slideshow/item_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <utility>

#include "tools/segue/media/clip.h"
#include "tools/segue/base/errors.h"

namespace segue {

namespace {

std::string lowerExtension(const std::filesystem::path& file) {
    // A.JPG gives ".jpg"; a file named just ".png" has no extension by std::filesystem's rules and
    // gives "".
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// A folder's pictures, by extension.
bool isPictureName(const std::filesystem::path& file) {
    const std::string extension = lowerExtension(file);
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".webp" ||
           extension == ".tif" || extension == ".tiff";
}

// Names that say a clip: taken as they are, so that one cut short or broken is named
// rather than passed over.
bool isClipName(const std::filesystem::path& file) {
    const std::string extension = lowerExtension(file);
    return extension == ".mp4" || extension == ".mov" || extension == ".mkv" || extension == ".webm" ||
           extension == ".m4v";
}

// Appends to `pictures` either the argument itself or the sorted files of the folder it names.
// `listed` is the pattern for each item added: its settings and line are kept and only its path is
// replaced.
void addFolderOrFile(const std::string& argument, std::vector<ListedItem>& pictures, std::vector<std::string>* skipped,
                     ListedItem listed = {}) {
    namespace fs = std::filesystem;
    std::error_code error;
    // A path that is missing or cannot be examined also counts as no folder here and is added as a
    // file, without an error.
    if (!fs::is_directory(argument, error)) {
        listed.path = argument;
        pictures.push_back(std::move(listed));
        return;
    }
    std::vector<std::string> found;
    std::vector<std::string> passed;
    // Only the folder itself is read, not its subfolders, which are not reported as skipped
    // either. A failed is_regular_file passes over one entry, and the increment that follows
    // resets `error`, so what remains after the loop is a failure to open or step through the
    // folder.
    for (fs::directory_iterator entry(argument, error), end; !error && entry != end; entry.increment(error)) {
        if (!entry->is_regular_file(error)) continue;
        const fs::path& file = entry->path();
        // Any other file is a clip by what it holds, whatever its name.
        if (isPictureName(file) || isClipName(file) || holdsVideoClip(file.string())) {
            found.push_back(file.string());
        } else {
            passed.push_back(file.string());
        }
    }
    if (error) throw UsageError(argument + ": the folder cannot be read");
    if (found.empty())
        throw UsageError(argument + ": the folder holds no PNG, JPEG, WebP or TIFF pictures nor video clips");
    // The file system hands out entries in no particular order; sorting makes the slideshow's
    // order repeatable.
    std::sort(found.begin(), found.end(), naturalLess);
    std::sort(passed.begin(), passed.end(), naturalLess);
    if (skipped != nullptr) skipped->insert(skipped->end(), passed.begin(), passed.end());
    // A folder's files each take the line's settings.
    for (const std::string& file : found) {
        ListedItem item = listed;
        item.path = file;
        pictures.push_back(std::move(item));
    }
}

// A word of a list line and where it lies.
struct Word {
    // The text with its quotes and escapes resolved, while `start` and `end` index the raw line,
    // quotes included. In a.png easing="x y" the second word has the text easing=x y, start 6 and
    // end 18.
    std::string text;
    size_t start;
    size_t end;   // just past its last character
    bool quoted;  // began with a quote
};

// The line's words, split at spaces and tabs outside double quotes; within quotes \"
// stands for " and \\ for \.
std::vector<Word> splitWords(const std::string& line, const std::string& where) {
    std::vector<Word> words;
    size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        // Even "" makes a word, with empty text but two characters of the line, so `end` is always
        // past `start` and line[end - 1] can be read.
        Word word{"", at, at, line[at] == '"'};
        bool quoted = false;
        // A quote may open in the middle of a word, which is what keeps easing="x y" in one piece.
        for (; at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t')); ++at) {
            if (line[at] == '"') {
                quoted = !quoted;
            } else if (quoted && line[at] == '\\' && at + 1 < line.size() &&
                       (line[at + 1] == '"' || line[at + 1] == '\\')) {
                word.text += line[++at];
            } else {
                word.text += line[at];
            }
        }
        if (quoted) throw UsageError(where + ": a quote is not closed");
        word.end = at;
        words.push_back(std::move(word));
    }
    return words;
}

// The words from `from` on with a setting written with spaces around its = made one
// word: "effect", "=", "clock" is effect=clock. Only an = outside quotes joins.
std::vector<Word> joinedAtEquals(const std::vector<Word>& words, size_t from, const std::string& line) {
    std::vector<Word> joined(words.begin(), words.begin() + static_cast<long>(std::min(from, words.size())));
    for (size_t i = from; i < words.size(); ++i) {
        const Word& word = words[i];
        // The raw line is looked at, not the text: a value ending in a quoted = has the quote as
        // its last raw character and does not join. Moving `end` along lets "effect" take in "="
        // and then, now ending in =, "clock" as well.
        if (joined.size() > from && (line[joined.back().end - 1] == '=' || line[word.start] == '=')) {
            joined.back().text += word.text;
            joined.back().end = word.end;
        } else {
            joined.push_back(word);
        }
    }
    return joined;
}

// key=value, the key a word of letters, digits, '-' and '_' that begins with a letter.
bool splitSetting(const std::string& word, ItemSetting& setting) {
    // The first = divides, so a value may hold further ones or be empty. `setting` is left
    // untouched when the answer is false.
    const size_t equals = word.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    const std::string key = word.substr(0, equals);
    if (!std::isalpha(static_cast<unsigned char>(key[0]))) return false;
    for (const char c : key)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    setting = {key, word.substr(equals + 1)};
    return true;
}

// A list line's path and settings, by the rules readListText gives.
ListedItem readListLine(std::string line, const std::string& folder, const std::string& where,
                        const PathExists& exists) {
    namespace fs = std::filesystem;
    // With an empty folder, as for a list named without one, a relative path stays as it is.
    const auto resolved = [&folder](const std::string& path) {
        const fs::path entry(path);
        return entry.is_absolute() ? path : (fs::path(folder) / entry).string();
    };
    ListedItem item;
    item.line = where;
    // The caller passes no blank lines, so line[0] exists. The whole line is tried first, leading
    // spaces included, so a file really named "a effect=clock" wins over a path with a setting.
    if (line[0] != '"' && exists(resolved(line))) {
        item.path = resolved(line);
        return item;
    }
    // Must come before the split, since the words' positions are later used to cut this same
    // string.
    line.erase(0, line.find_first_not_of(" \t"));
    const bool quotedPath = line[0] == '"';
    const std::vector<Word> words = joinedAtEquals(splitWords(line, where), 1, line);
    size_t first = 0;  // the first word of the settings
    if (quotedPath) {
        // An empty path would resolve to the list's folder itself and pass the check for
        // existence.
        if (words[0].text.empty()) throw UsageError(where + ": \"\" is no path");
        item.path = resolved(words[0].text);
        first = 1;
        for (size_t i = 1; i < words.size(); ++i) {
            ItemSetting setting;
            if (!splitSetting(words[i].text, setting)) {
                throw UsageError(where + ": " + words[i].text + ": not a setting (key=value) after the quoted path");
            }
        }
    } else {
        // Settings are taken from the end backwards until a word is none; the first word always
        // stays with the path. In "a b=c d effect=clock" the path is "a b=c d".
        first = words.size();
        ItemSetting setting;
        while (first > 1 && !words[first - 1].quoted && splitSetting(words[first - 1].text, setting)) --first;
        // Cut from the line rather than put together from the words, so double spaces within a
        // name survive.
        std::string path = line.substr(0, first < words.size() ? words[first].start : line.size());
        while (!path.empty() && (path.back() == ' ' || path.back() == '\t')) path.pop_back();
        item.path = resolved(path);
    }
    if (!exists(item.path)) throw UsageError(where + ": " + item.path + ": no such file or folder");
    // Both branches have already tested these words, so splitSetting's answer needs no check here.
    for (size_t i = first; i < words.size(); ++i) {
        ItemSetting setting;
        splitSetting(words[i].text, setting);
        item.settings.push_back(setting);
    }
    return item;
}

}  // namespace

std::vector<ListedItem> readListText(const std::string& text, const std::string& list, const std::string& folder,
                                     const PathExists& exists) {
    std::vector<ListedItem> items;
    size_t number = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Skipped lines count too, so that the number in an error matches the list as an editor
        // shows it.
        ++number;
        // Lists with CRLF line ends leave a carriage return that would become part of the path or
        // the last value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        const std::string where = list + ":" + std::to_string(number);
        // A path is handed to the system up to its first NUL: the line would name another file.
        if (line.find('\0') != std::string::npos) throw UsageError(where + ": not text (a NUL byte)");
        items.push_back(readListLine(line, folder, where, exists));
    }
    return items;
}

std::vector<ListedItem> expandItems(const std::vector<std::string>& arguments, std::vector<std::string>* skipped) {
    namespace fs = std::filesystem;
    std::vector<ListedItem> pictures;
    for (const std::string& argument : arguments) {
        // A lone @ is taken as an ordinary path.
        if (argument.size() < 2 || argument[0] != '@') {
            addFolderOrFile(argument, pictures, skipped);
            continue;
        }
        const std::string listPath = argument.substr(1);
        std::error_code error;
        std::ifstream list(listPath, std::ios::binary);
        // On some systems a folder opens as a stream without complaint, so it is ruled out
        // separately.
        if (fs::is_directory(listPath, error) || !list) throw UsageError(argument + ": the list cannot be opened");
        const std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
        if (list.bad()) throw UsageError(argument + ": the list cannot be read");
        // The form with an error code answers false where the other would throw a filesystem error
        // past the UsageError handling.
        const auto exists = [](const std::string& path) {
            std::error_code missing;
            return fs::exists(path, missing);
        };
        std::vector<ListedItem> listed =
            readListText(text, listPath, fs::path(listPath).parent_path().string(), exists);
        if (listed.empty()) throw UsageError(argument + ": the list names no pictures");
        for (ListedItem& item : listed) {
            // Copied first because the item is moved from in the call below, which takes the path
            // by reference.
            const std::string path = item.path;
            const std::string where = item.line;
            namingLine(where, [&] { addFolderOrFile(path, pictures, skipped, std::move(item)); });
        }
    }
    if (pictures.empty()) throw UsageError("no pictures given");
    return pictures;
}

// Walks both names together, a run of digits or one character at a time, and the first difference
// decides. Digits are never converted to an integer, so no run is too long: img2 comes before
// img10 because 2 has fewer digits than 10.
bool naturalLess(const std::string& a, const std::string& b) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t endA = i;
            size_t endB = j;
            while (endA < a.size() && isDigit(a[endA])) ++endA;
            while (endB < b.size() && isDigit(b[endB])) ++endB;
            // Leading zeros aside, a longer run of digits is a larger number.
            size_t startA = i;
            size_t startB = j;
            while (startA + 1 < endA && a[startA] == '0') ++startA;
            while (startB + 1 < endB && b[startB] == '0') ++startB;
            // Stripping stops at the last digit, so 000 still counts as 0. Once the lengths are
            // equal, comparing as text gives the numeric order.
            if (endA - startA != endB - startB) return endA - startA < endB - startB;
            const int digits = a.compare(startA, endA - startA, b, startB, endB - startB);
            if (digits != 0) return digits < 0;
            i = endA;
            j = endB;
            continue;
        }
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[j]));
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    // One name is the beginning of the other: the shorter comes first.
    if (i < a.size() || j < b.size()) return j < b.size();
    // Keeps distinct names from tying: a01 comes before a1.
    return a < b;  // equal but for case or zeros: any fixed order
}

namespace {

// Fisher and Yates on the engine's raw output: std::shuffle's steps differ between
// standard libraries, and a seed must give the same order everywhere.
template <typename Item>
std::vector<Item> shuffledBySeed(std::vector<Item> items, uint32_t seed) {
    std::mt19937 engine(seed);
    // Each step swaps the last open place with one at or before it: with three items, a first draw
    // of 7 gives 7 % 3 = 1 and swaps places 2 and 1. Lists of none or one draw nothing.
    for (size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[engine() % i]);
    return items;
}

}  // namespace

std::vector<std::string> shuffledPictures(std::vector<std::string> pictures, uint32_t seed) {
    return shuffledBySeed(std::move(pictures), seed);
}

// The draws depend only on the seed and the number of items, so equal counts are rearranged alike
// here and in shuffledPictures.
std::vector<ListedItem> shuffledItems(std::vector<ListedItem> items, uint32_t seed) {
    return shuffledBySeed(std::move(items), seed);
}

}  // namespace segue
