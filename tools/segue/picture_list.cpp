/*
 * Turns command line arguments into a flat list of picture and clip paths, and orders such lists.
 * An argument may be a file, a folder or `@` followed by a list file; expandPictures reads the
 * lists and passes each entry to addFolderOrFile, which expands folders. Folder contents are
 * sorted with naturalLess, while arguments and list lines keep the order given. shuffledPictures
 * reorders a finished list from a seed.
 */
#include "tools/segue/picture_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <utility>

#include "tools/segue/errors.h"

namespace segue {

namespace {

// Picture and clip files of a folder, by extension.
bool isPictureName(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
    // can hold.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".webp" ||
           extension == ".tif" || extension == ".tiff" || extension == ".mp4" || extension == ".mov" ||
           extension == ".mkv" || extension == ".webm" || extension == ".m4v";
}

void addFolderOrFile(const std::string& argument, std::vector<std::string>& pictures) {
    namespace fs = std::filesystem;
    std::error_code error;
    // A path that does not exist also lands here and is kept as it is, with neither its existence
    // nor its extension checked.
    if (!fs::is_directory(argument, error)) {
        pictures.push_back(argument);
        return;
    }
    std::vector<std::string> found;
    // Looks at the folder's direct entries only; subfolders are not entered.
    for (fs::directory_iterator entry(argument, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->is_regular_file(error) && isPictureName(entry->path())) found.push_back(entry->path().string());
    }
    if (error) throw UsageError(argument + ": the folder cannot be read");
    if (found.empty()) throw UsageError(argument + ": the folder holds no PNG, JPEG, WebP or TIFF pictures nor MP4, MOV, MKV, WebM or M4V clips");
    // Directory iteration has no defined order. Only this folder's files are sorted, so pictures
    // added earlier keep their places.
    std::sort(found.begin(), found.end(), naturalLess);
    pictures.insert(pictures.end(), found.begin(), found.end());
}

}  // namespace

std::vector<std::string> expandPictures(const std::vector<std::string>& arguments) {
    namespace fs = std::filesystem;
    std::vector<std::string> pictures;
    for (const std::string& argument : arguments) {
        // A lone `@` is too short to name a list and is treated as a path.
        if (argument.size() < 2 || argument[0] != '@') {
            addFolderOrFile(argument, pictures);
            continue;
        }
        const std::string listPath = argument.substr(1);
        std::error_code error;
        std::ifstream list(listPath);
        if (fs::is_directory(listPath, error) || !list) throw UsageError(argument + ": the list cannot be opened");
        const fs::path folder = fs::path(listPath).parent_path();
        size_t entries = 0;
        for (std::string line; std::getline(list, line);) {
            // Lists with Windows line ends leave a carriage return that would otherwise become
            // part of the name.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.find_first_not_of(" \t") == std::string::npos) continue;
            const fs::path entry(line);
            // Relative entries start from the list's own folder: `a.png` in `trips/all.txt`
            // becomes `trips/a.png`. An entry may be a folder, but one beginning with `@` is not
            // opened as another list.
            addFolderOrFile(entry.is_absolute() ? line : (folder / entry).string(), pictures);
            ++entries;
        }
        if (list.bad()) throw UsageError(argument + ": the list cannot be read");
        if (entries == 0) throw UsageError(argument + ": the list names no pictures");
    }
    if (pictures.empty()) throw UsageError("no pictures given");
    return pictures;
}

// Compares digit runs as numbers and other characters without case, so `img9` comes before
// `IMG10`. It must remain a strict ordering, since std::sort depends on that.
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
            // Comparing lengths and then digits avoids converting to an integer, so a run of any
            // length cannot overflow.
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
    // When one name is the beginning of the other, the shorter comes first.
    if (i < a.size() || j < b.size()) return j < b.size();
    return a < b;  // equal but for case or zeros: any fixed order
}

std::vector<std::string> shuffledPictures(std::vector<std::string> pictures, uint32_t seed) {
    // Fisher and Yates on the engine's raw output: std::shuffle's steps differ between
    // standard libraries, and a seed must give the same order everywhere.
    std::mt19937 engine(seed);
    // Each step draws one index from 0 to i - 1 and fixes the place i - 1; lists of none or one
    // draw nothing.
    for (size_t i = pictures.size(); i > 1; --i) std::swap(pictures[i - 1], pictures[engine() % i]);
    return pictures;
}

}  // namespace segue
