#include "tools/segue/picture.h"

#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <jpeglib.h>
#include <unistd.h>
#include <png.h>

#include "tools/segue/errors.h"

namespace segue {

namespace {

// Pictures beyond this many pixels are refused before any memory is taken for them.
constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 28;

bool startsWith(const std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

void checkDimensions(const std::string& path, uint64_t width, uint64_t height) {
    if (width == 0 || height == 0) {
        throw UsageError(path + ": the picture is empty (" + std::to_string(width) + "x" + std::to_string(height) + ")");
    }
    if (width * height > kMaxPicturePixels) {
        throw UsageError(path + ": the picture is too large (" + std::to_string(width) + "x" + std::to_string(height) + ")");
    }
}

Picture decodePng(const std::string& path, const std::vector<uint8_t>& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        throw UsageError(path + ": not a readable PNG (" + image.message + ")");
    }
    image.format = PNG_FORMAT_RGB;
    try {
        checkDimensions(path, image.width, image.height);
    } catch (...) {
        png_image_free(&image);
        throw;
    }
    Picture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        const std::string message = image.message;
        png_image_free(&image);
        throw UsageError(path + ": broken PNG (" + message + ")");
    }
    return picture;
}

struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

void onJpegError(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->escape, 1);
}

// Warnings such as "premature end of data" mean the picture is truncated: refuse it too.
void onJpegWarning(j_common_ptr info, int level) {
    if (level < 0) onJpegError(info);
}

Picture decodeJpeg(const std::string& path, const std::vector<uint8_t>& bytes) {
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onJpegError;
    errors.base.emit_message = onJpegWarning;
    // Everything that must be released after a longjmp lives outside this frame's
    // automatic C++ objects: the picture is filled only once decoding is certain to end.
    Picture* picture = new Picture;
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&info);
        delete picture;
        throw UsageError(path + ": broken JPEG (" + errors.message + ")");
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 ||
        uint64_t{info.image_width} * info.image_height > kMaxPicturePixels) {
        std::snprintf(errors.message, sizeof errors.message, "size %ux%u not accepted", info.image_width,
                      info.image_height);
        std::longjmp(errors.escape, 1);
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    picture->width = info.output_width;
    picture->height = info.output_height;
    picture->rgb.resize(static_cast<size_t>(picture->width) * picture->height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture->rgb.data() + static_cast<size_t>(info.output_scanline) * picture->width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    Picture result = std::move(*picture);
    delete picture;
    return result;
}

}  // namespace

std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) throw UsageError(path + ": is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError(path + ": cannot be opened for reading");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw UsageError(path + ": cannot be read");
    return bytes;
}

Picture readPicture(const std::string& path) {
    const std::vector<uint8_t> bytes = readFileBytes(path);
    if (bytes.empty()) throw UsageError(path + ": the file is empty");
    if (startsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return decodePng(path, bytes);
    if (startsWith(bytes, {0xFF, 0xD8, 0xFF})) return decodeJpeg(path, bytes);
    throw UsageError(path + ": not a PNG or JPEG picture");
}

std::vector<uint8_t> encodePng(const Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgb.data(), 0, nullptr)) {
        throw UsageError(std::string("cannot encode PNG: ") + image.message);
    }
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.rgb.data(), 0, nullptr)) {
        throw UsageError(std::string("cannot encode PNG: ") + image.message);
    }
    bytes.resize(size);
    return bytes;
}

void prepareOutputFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::exists(folder, error) && !fs::is_directory(folder, error)) {
        throw UsageError("--out " + folder + ": is a file, not a folder");
    }
    fs::create_directories(folder, error);
    if (error || ::access(folder.c_str(), W_OK | X_OK) != 0) {
        throw UsageError("--out " + folder + ": cannot be made or written to");
    }
}


void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    std::error_code error;
    if (fs::is_directory(target, error)) throw UsageError(path + ": is a folder, not a file");
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::random_device random;
    std::string temporaryName = ".";
    temporaryName += target.filename().string();
    temporaryName += ".tmp";
    temporaryName += std::to_string(random());
    const fs::path temporary = folder / temporaryName;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw UsageError(path + ": cannot be written (folder missing or not writable)");
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            fs::remove(temporary, error);
            throw UsageError(path + ": cannot be written (disk full?)");
        }
    }
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        throw UsageError(path + ": cannot be written");
    }
}

}  // namespace segue
