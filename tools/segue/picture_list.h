#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace segue {

// The pictures and clips the arguments stand for, in order: a file as it is, a folder's
// PNG, JPEG, WebP and TIFF pictures and MP4, MOV, MKV, WebM and M4V clips (by
// extension) in natural order, and @FILE the lines of a
// list, each a picture or a folder, relative ones from the list's folder. Throws
// UsageError for a missing list, an empty folder or an empty result.
std::vector<std::string> expandPictures(const std::vector<std::string>& arguments);

// Names in the order people count: runs of digits compared as numbers (img2 before
// img10), letters regardless of case.
bool naturalLess(const std::string& a, const std::string& b);

// The pictures in an order drawn from the seed, the same with every standard library.
std::vector<std::string> shuffledPictures(std::vector<std::string> pictures, uint32_t seed);

}  // namespace segue
