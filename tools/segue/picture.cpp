/*
 * Turns PNG and JPEG files into upright 8-bit RGB pictures, and encodes such pictures as PNG. A
 * read loads the whole file, picks the decoder by its first bytes, and checks the dimensions and
 * the presence of an end marker before it allocates pixels. PNG goes through libpng's simplified
 * API. JPEG goes through libjpeg, whose errors jump back into decodeJpeg and leave it as a
 * UsageError, and the result is then turned by its Exif orientation. checkPicture shares these
 * steps but stops after the header, so it gives the size readPicture would without decoding
 * pixels.
 */
#include "tools/segue/picture.h"

#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <climits>
#include <cstdint>

#include <jpeglib.h>
#include <jerror.h>
#include <libexif/exif-data.h>
#include <unistd.h>
#include <png.h>

#include "tools/segue/errors.h"
#include "tools/segue/output_file.h"

namespace segue {

namespace {

bool startsWith(const std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> magic) {
    // The size test comes first so that a file shorter than the magic is never read past its end.
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

bool isPng(const std::vector<uint8_t>& bytes) { return startsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}); }
bool isJpeg(const std::vector<uint8_t>& bytes) { return startsWith(bytes, {0xFF, 0xD8, 0xFF}); }

std::string sizeText(uint64_t width, uint64_t height) { return std::to_string(width) + "x" + std::to_string(height); }

// The sides are taken as 64-bit values so that their product cannot wrap: 65536x65536 would come
// to 0 in 32 bits and pass the limit.
void checkDimensions(const std::string& path, uint64_t width, uint64_t height) {
    if (width == 0 || height == 0) throw UsageError(path + ": the picture is empty (" + sizeText(width, height) + ")");
    if (width * height > kMaxPicturePixels) {
        throw UsageError(path + ": the picture is too large (" + sizeText(width, height) + "; at most " +
                         std::to_string(kMaxPicturePixels) + " pixels)");
    }
}

// ---- PNG ---------------------------------------------------------------------------

constexpr const char* kPngEndsEarly = ": the PNG data ends early (the file is cut short)";

// Walks the chunks, each length, type, data and checksum, up to IEND: true when all of
// them are in the file.
bool pngComplete(const std::vector<uint8_t>& bytes) {
    // The first chunk follows the 8-byte signature. Each chunk takes 12 bytes besides its data: 4
    // of length, 4 of type and 4 of checksum.
    size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const uint64_t length = (uint64_t{bytes[at]} << 24) | (uint64_t{bytes[at + 1]} << 16) |
                                (uint64_t{bytes[at + 2]} << 8) | bytes[at + 3];
        // Compares with the room left instead of adding to `at`; the loop condition keeps the
        // subtraction from going below zero. With 100 bytes and `at` at 8, a chunk may hold up to
        // 80 bytes of data. The test precedes the IEND check, so an IEND without its checksum does
        // not count as complete.
        if (length > bytes.size() - at - 12) return false;
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) return true;
        at += 12 + length;
    }
    return false;
}

// Begins reading a PNG, its header checked; the caller frees the image.
png_image beginPng(const std::string& path, const std::vector<uint8_t>& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        throw UsageError(path + ": not a readable PNG (" + image.message + ")");
    }
    try {
        checkDimensions(path, image.width, image.height);
        if (!pngComplete(bytes)) throw UsageError(path + kPngEndsEarly);
    } catch (...) {
        // png_image is a plain C struct with no destructor, so a failed check has to release
        // libpng's state before the exception goes on.
        png_image_free(&image);
        throw;
    }
    return image;
}

// A picture with transparency is laid over black as viewers show it: each channel
// times its alpha, in the picture's own sRGB values.
Picture decodePng(const std::string& path, const std::vector<uint8_t>& bytes) {
    png_image image = beginPng(path, bytes);
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // The alpha flag is read before this overwrites the format, and the format must be set before
    // PNG_IMAGE_SIZE, which computes the buffer size from it. Grey and palette pictures are
    // expanded to RGB or RGBA by libpng.
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows. No background is needed because alpha is never
    // dropped here: plain RGB is asked for only when the picture has none. Finishing the read also
    // releases libpng's state, so the returns below need no free.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        const std::string message = image.message;
        png_image_free(&image);
        throw UsageError(path + ": broken PNG (" + message + ")");
    }
    Picture picture{image.width, image.height, {}};
    if (!alpha) {
        picture.rgb = std::move(pixels);
        return picture;
    }
    const size_t count = size_t{image.width} * image.height;
    picture.rgb.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t a = pixels[i * 4 + 3];
        // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 =
        // 100. Alpha 255 leaves a channel unchanged and alpha 0 makes it 0.
        for (size_t c = 0; c < 3; ++c) picture.rgb[i * 3 + c] = static_cast<uint8_t>((pixels[i * 4 + c] * a + 127) / 255);
    }
    return picture;
}

// ---- JPEG --------------------------------------------------------------------------

struct JpegErrorManager {
    // Must stay the first member: libjpeg only knows a pointer to this base, and onJpegError casts
    // it back to the whole struct.
    jpeg_error_mgr base;
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires error_exit not to return, so this formats the message into the manager and
// jumps to the setjmp in decodeJpeg.
void onJpegError(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->escape, 1);
}

// Warnings such as "premature end of data" mean the picture is truncated or damaged:
// refuse it too.
void onJpegWarning(j_common_ptr info, int level) {
    // libjpeg passes -1 for a warning and 0 or more for trace messages, which are ignored.
    if (level < 0) onJpegError(info);
}

std::string jpegFailure(const std::string& path, const jpeg_decompress_struct& info, const char* message) {
    // This code arrives either from libjpeg's own warning or from checkJpegHeader, which sets it
    // by hand when it finds no end marker.
    if (info.err->msg_code == JWRN_JPEG_EOF) return path + ": the JPEG data ends early (the file is cut short)";
    return path + ": broken JPEG (" + message + ")";
}

// The Exif orientation of a JPEG's APP1 segment, 1 to 8; 1 (as stored) without one.
int exifOrientation(const std::vector<uint8_t>& bytes) {
    ExifData* exif = exif_data_new();
    if (exif == nullptr) return 1;
    // Read what is there; adding the tags the standard asks for would only cost time.
    exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    // libexif takes the whole JPEG and finds the Exif segment itself. The length is clamped
    // because its parameter is an unsigned int.
    exif_data_load_data(exif, bytes.data(), static_cast<unsigned int>(std::min<size_t>(bytes.size(), UINT32_MAX)));
    int orientation = 1;
    const ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    // Type and size are checked because exif_get_short reads two bytes from the entry whatever it
    // holds. A value outside 1 to 8 leaves the orientation at 1.
    if (entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2) {
        const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
        if (value >= 1 && value <= 8) orientation = value;
    }
    // The entry points into the Exif data, so its value has to be read before this release.
    exif_data_unref(exif);
    return orientation;
}

// Orientations 5 to 8 involve a quarter turn or a transposition, so stored rows become shown
// columns.
bool swapsSides(int orientation) { return orientation >= 5; }

// The picture as the camera held it: `orientation` says where the stored rows and
// columns belong (2 mirrored, 3 turned half round, 4 flipped, 5 transposed, 6 turned a
// quarter clockwise, 7 transposed the other way, 8 turned a quarter anticlockwise).
Picture upright(Picture stored, int orientation) {
    if (orientation == 1) return stored;
    const uint32_t w = stored.width;
    const uint32_t h = stored.height;
    Picture shown;
    shown.width = swapsSides(orientation) ? h : w;
    shown.height = swapsSides(orientation) ? w : h;
    shown.rgb.resize(stored.rgb.size());
    // Walks the shown picture and looks up the stored pixel (sx, sy) for each place, so every
    // shown pixel is written once. For orientation 6, a stored 3x2 picture becomes 2x3, and its
    // top left pixel comes from sx = 0, sy = 2 - 1 - 0 = 1, the stored bottom left corner: a
    // quarter turn clockwise.
    for (uint32_t y = 0; y < shown.height; ++y) {
        for (uint32_t x = 0; x < shown.width; ++x) {
            uint32_t sx = x;
            uint32_t sy = y;
            switch (orientation) {
                case 2: sx = w - 1 - x; break;
                case 3: sx = w - 1 - x; sy = h - 1 - y; break;
                case 4: sy = h - 1 - y; break;
                case 5: sx = y; sy = x; break;
                case 6: sx = y; sy = h - 1 - x; break;
                case 7: sx = w - 1 - y; sy = h - 1 - x; break;
                case 8: sx = w - 1 - y; sy = x; break;
                default: break;
            }
            const uint8_t* from = stored.rgb.data() + (size_t{sy} * w + sx) * 3;
            std::copy(from, from + 3, shown.rgb.data() + (size_t{y} * shown.width + x) * 3);
        }
    }
    return shown;
}

// Ink to light: CMYK as libjpeg hands it over, inverted (0 is full ink) when an Adobe
// marker says the file was written that way, as print software writes it.
void cmykToRgb(const uint8_t* cmyk, uint8_t* rgb, uint32_t pixels, bool inverted) {
    for (uint32_t i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
        // Both branches turn ink into light, 255 meaning no ink, and the light left by the colour
        // is then scaled by the light left by black. Inverted bytes 100 and 51 give (5100 + 127) /
        // 255 = 20; the same bytes not inverted become 155 and 204 and give 124.
        const uint32_t k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const uint32_t paper = inverted ? cmyk[c] : 255u - cmyk[c];
            rgb[c] = static_cast<uint8_t>((paper * k + 127) / 255);
        }
    }
}

// After the header: the frame's size checked, and the data up to the end of image
// present (its marker appears nowhere else after the first scan starts).
void checkJpegHeader(jpeg_decompress_struct& info, JpegErrorManager& errors, const std::vector<uint8_t>& bytes) {
    // Runs before any pixel buffer is sized. It leaves by longjmp instead of throwing, so that
    // decodeJpeg's one failure branch does the releasing; the message travels in the error
    // manager.
    if (info.image_width == 0 || info.image_height == 0 ||
        uint64_t{info.image_width} * info.image_height > kMaxPicturePixels) {
        std::snprintf(errors.message, sizeof errors.message, "size %ux%u not accepted; at most %llu pixels",
                      info.image_width, info.image_height, static_cast<unsigned long long>(kMaxPicturePixels));
        std::longjmp(errors.escape, 1);
    }
    // After the header is read, libjpeg's input pointer stands in `bytes` where the scan data
    // begins. Starting there skips a thumbnail in the metadata, whose own end marker would
    // otherwise be found first.
    const uint8_t* scan = info.src->next_input_byte;
    const uint8_t* end = bytes.data() + bytes.size();
    bool ended = false;
    for (const uint8_t* at = scan; at + 1 < end && !ended; ++at) ended = at[0] == 0xFF && at[1] == 0xD9;
    if (!ended) {
        // Makes jpegFailure report a file cut short instead of a broken one.
        info.err->msg_code = JWRN_JPEG_EOF;
        std::longjmp(errors.escape, 1);
    }
}

// Reads the header (and, unless `headerOnly`, the pixels) of a JPEG. Everything that
// must be released after a longjmp lives outside this frame's automatic C++ objects.
Picture decodeJpeg(const std::string& path, const std::vector<uint8_t>& bytes, bool headerOnly) {
    // Zeroed so that jpeg_destroy_decompress in the failure branch is harmless even if creating
    // the decompressor is what failed.
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onJpegError;
    errors.base.emit_message = onJpegWarning;
    // Both pointers are set before setjmp and not changed afterwards, so they still hold their
    // values when a longjmp returns there.
    auto* picture = new Picture;
    auto* row = new std::vector<uint8_t>;
    // The first pass returns 0 and goes on; a libjpeg error or a failed header check comes back
    // here with 1. It has to precede the first libjpeg call, which may already report an error.
    if (setjmp(errors.escape)) {
        const std::string message = jpegFailure(path, info, errors.message);
        jpeg_destroy_decompress(&info);
        delete picture;
        delete row;
        throw UsageError(message);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    checkJpegHeader(info, errors, bytes);
    picture->width = info.image_width;
    picture->height = info.image_height;
    if (!headerOnly) {
        // libjpeg converts YCCK to CMYK but neither of them to RGB, so ink pictures are decoded as
        // CMYK and cmykToRgb does the rest.
        const bool ink = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        info.out_color_space = ink ? JCS_CMYK : JCS_RGB;
        jpeg_start_decompress(&info);
        picture->width = info.output_width;
        picture->height = info.output_height;
        picture->rgb.resize(static_cast<size_t>(picture->width) * picture->height * 3);
        row->resize(static_cast<size_t>(picture->width) * 4);
        while (info.output_scanline < info.output_height) {
            // Computed before the read, because jpeg_read_scanlines advances output_scanline.
            uint8_t* out = picture->rgb.data() + static_cast<size_t>(info.output_scanline) * picture->width * 3;
            // An ink row has four bytes a pixel and would overrun its three-byte place in the
            // picture, so it goes through the row buffer.
            JSAMPROW into = ink ? row->data() : out;
            jpeg_read_scanlines(&info, &into, 1);
            if (ink) cmykToRgb(row->data(), out, picture->width, info.saw_Adobe_marker);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    Picture result = std::move(*picture);
    delete picture;
    delete row;
    return result;
}

std::vector<uint8_t> readPictureBytes(const std::string& path) {
    std::vector<uint8_t> bytes = readFileBytes(path);
    if (bytes.empty()) throw UsageError(path + ": the file is empty");
    // Once this passes, a file that is not a PNG must be a JPEG, which readPicture and
    // checkPicture rely on.
    if (!isPng(bytes) && !isJpeg(bytes)) throw UsageError(path + ": not a PNG or JPEG picture");
    return bytes;
}

}  // namespace

std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::error_code error;
    // Checked first because opening a folder as a stream can succeed on Linux and fail only when
    // read. A missing path is not a folder and falls through to the open error below.
    if (std::filesystem::is_directory(path, error)) throw UsageError(path + ": is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError(path + ": cannot be opened for reading");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw UsageError(path + ": cannot be read");
    return bytes;
}

Picture readPicture(const std::string& path) {
    const std::vector<uint8_t> bytes = readPictureBytes(path);
    if (isPng(bytes)) return decodePng(path, bytes);
    // Only JPEGs are turned; a PNG is returned as stored.
    return upright(decodeJpeg(path, bytes, false), exifOrientation(bytes));
}

// Damage inside the compressed pixel data goes unnoticed here, since only the header and the end
// marker are examined.
PictureSize checkPicture(const std::string& path) {
    const std::vector<uint8_t> bytes = readPictureBytes(path);
    if (isPng(bytes)) {
        png_image image = beginPng(path, bytes);
        png_image_free(&image);
        // Freeing releases libpng's internal state only; the width and height stay in the struct.
        return {image.width, image.height};
    }
    const Picture header = decodeJpeg(path, bytes, true);
    // Matches the turn readPicture makes: 4000x3000 stored with orientation 6 is reported as
    // 3000x4000.
    if (swapsSides(exifOrientation(bytes))) return {header.height, header.width};
    return {header.width, header.height};
}

std::vector<uint8_t> encodePng(const Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only works out the size needed; the second call writes the file.
    // The pixels must be width * height * 3 bytes, as the stride of 0 means packed rows.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgb.data(), 0, nullptr)) {
        throw UsageError(std::string("cannot encode PNG: ") + image.message);
    }
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.rgb.data(), 0, nullptr)) {
        throw UsageError(std::string("cannot encode PNG: ") + image.message);
    }
    // The second call sets `size` to the bytes really written, so the buffer is trimmed to that.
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
    // An existing folder is no error for create_directories, so its permissions are tested too:
    // making a file in a folder takes both write and search rights.
    if (error || ::access(folder.c_str(), W_OK | X_OK) != 0) {
        throw UsageError("--out " + folder + ": cannot be made or written to");
    }
}


void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    TemporaryFile file(path, path);
    file.write(bytes);
    // Reached only when the write did not throw, so a failed write is not committed.
    file.commit();
}

}  // namespace segue
