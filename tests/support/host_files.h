#pragma once

// What the tests that drive real hosts (melt, gst-launch-1.0, Kdenlive) share: finding a
// program, running a command in a folder with its output kept, the command that runs
// melt, files of bytes, pictures of noise and ramps, and writing them as PNG.

#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/random.h"

namespace segue::testing {

inline bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// The shell command running melt with these arguments, which end with its avformat
// consumer's properties: melt through support/run_melt.sh, which holds the consumer's
// thread back until melt has started the consumer (the script tells why).
inline std::string meltCommand(const std::string& arguments) { return "bash '" SEGUE_RUN_MELT "' " + arguments; }

// Runs a shell command in folder, its output into log; true if it exits with 0.
inline bool run(const std::filesystem::path& folder, const std::string& command, std::string* log = nullptr) {
    const std::filesystem::path output = folder / "command.log";
    const std::string line = "cd '" + folder.string() + "' && " + command + " >'" + output.string() + "' 2>&1";
    const int status = std::system(line.c_str());
    if (log != nullptr) {
        std::ifstream in(output);
        log->assign(std::istreambuf_iterator<char>(in), {});
    }
    return status == 0;
}

inline std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An RGBA picture with smooth ramps and noise in every colour byte, alpha 255.
inline std::vector<uint8_t> noisyPicture(uint32_t width, uint32_t height, uint64_t seed) {
    Random random(seed);
    std::vector<uint8_t> rgba(size_t{width} * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(size_t{y} * width + x) * 4];
            p[0] = static_cast<uint8_t>(x * 2 + random.below(16));
            p[1] = static_cast<uint8_t>(y * 3 + random.below(16));
            p[2] = static_cast<uint8_t>((x + y) * (seed + 1) + random.below(16));
            p[3] = 255;
        }
    }
    return rgba;
}

// The RGBA picture's colour as an 8-bit RGB PNG, without a colour profile.
inline bool writePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgba, uint32_t width,
                     uint32_t height) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t{width} * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) row[x * 3 + c] = rgba[(size_t{y} * width + x) * 4 + c];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace segue::testing
