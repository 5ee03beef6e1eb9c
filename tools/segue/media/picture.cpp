/*
 * Decodes PNG, JPEG, WebP and TIFF bytes into packed 8-bit RGB, checks such bytes without decoding
 * their pixels, encodes PNG, and reads and writes files. The format is chosen by the leading bytes
 * alone, and each decoder checks size and completeness first, so a huge or truncated picture is
 * refused before pixel memory is taken. Transparency is laid over a background, and JPEG and TIFF
 * rows then pass through uprightPicture. Checking takes the same header paths but stops before the
 * pixels, swapping width and height where the orientation calls for it. Failures reported by the
 * image libraries become UsageError.
 */
#include "tools/segue/media/picture.h"

#include <cstdarg>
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
#include <tiffio.h>
#include <webp/decode.h>

#include "tools/segue/base/errors.h"
#include "tools/segue/base/output_file.h"

namespace segue {

namespace {

bool startsWith(const std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> magic) {
    // The size is compared first, so bytes shorter than the signature give false instead of being
    // read past their end.
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

bool isPng(const std::vector<uint8_t>& bytes) {
    return startsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
}
// The start-of-image marker and the 0xFF that opens the next marker; the byte after that varies
// between files.
bool isJpeg(const std::vector<uint8_t>& bytes) { return startsWith(bytes, {0xFF, 0xD8, 0xFF}); }
bool isWebp(const std::vector<uint8_t>& bytes) {
    // Bytes 4 to 7 hold the container's size, so they are skipped; the 12-byte minimum is also
    // what lets checkWebp index them.
    return startsWith(bytes, {'R', 'I', 'F', 'F'}) && bytes.size() >= 12 &&
           std::memcmp(bytes.data() + 8, "WEBP", 4) == 0;
}
// Classic and big TIFF, in either byte order.
bool isTiff(const std::vector<uint8_t>& bytes) {
    // A match guarantees at least four bytes, which firstDirectory relies on when it looks at
    // bytes 0, 2 and 3.
    return startsWith(bytes, {'I', 'I', 42, 0}) || startsWith(bytes, {'M', 'M', 0, 42}) ||
           startsWith(bytes, {'I', 'I', 43, 0}) || startsWith(bytes, {'M', 'M', 0, 43});
}

std::string sizeText(uint64_t width, uint64_t height) { return std::to_string(width) + "x" + std::to_string(height); }

void checkDimensions(const std::string& path, uint64_t width, uint64_t height, uint64_t maxPixels) {
    if (width == 0 || height == 0) throw UsageError(path + ": the picture is empty (" + sizeText(width, height) + ")");
    // The product is taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32. A picture of
    // exactly maxPixels passes: with 1 << 28, 16384 x 16384 is accepted and 16385 x 16384 refused.
    if (width * height > maxPixels) {
        throw UsageError(path + ": the picture is too large (" + sizeText(width, height) + "; at most " +
                         std::to_string(maxPixels) + " pixels)");
    }
}

// One channel of a pixel with transparency laid over the background, in sRGB values.
uint8_t over(uint32_t value, uint32_t alpha, uint8_t background) {
    // Adding 127 before the division rounds to nearest. Value 200 at alpha 128 over 255 gives
    // (25600 + 32385 + 127) / 255 = 227; alpha 255 returns the value itself and alpha 0 the
    // background.
    return static_cast<uint8_t>((value * alpha + background * (255 - alpha) + 127) / 255);
}

// RGBA pixels (straight alpha) as RGB over the background.
std::vector<uint8_t> flattenRgba(const uint8_t* rgba, size_t count, Colour background) {
    // The count is of pixels, not bytes: two pixels read 8 bytes and write 6.
    std::vector<uint8_t> rgb(count * 3);
    const uint8_t back[3] = {background.r, background.g, background.b};
    for (size_t i = 0; i < count; ++i) {
        const uint32_t a = rgba[i * 4 + 3];
        for (size_t c = 0; c < 3; ++c) rgb[i * 3 + c] = over(rgba[i * 4 + c], a, back[c]);
    }
    return rgb;
}

// ---- PNG ---------------------------------------------------------------------------

constexpr const char* kPngEndsEarly = ": the PNG data ends early (the file is cut short)";

// Walks the chunks, each length, type, data and checksum, up to IEND: true when all of
// them are in the file.
bool pngComplete(const std::vector<uint8_t>& bytes) {
    // The walk starts behind the 8-byte signature, so the bytes must already have passed isPng.
    size_t at = 8;
    // Twelve bytes are the least a chunk takes: 4 of length, 4 of type, 4 of checksum. This
    // condition also keeps the subtraction below from wrapping under zero.
    while (at + 12 <= bytes.size()) {
        const uint64_t length = (uint64_t{bytes[at]} << 24) | (uint64_t{bytes[at + 1]} << 16) |
                                (uint64_t{bytes[at + 2]} << 8) | bytes[at + 3];
        // The chunk's data and checksum must both fit in what is left; the checksum's value is not
        // compared here.
        if (length > bytes.size() - at - 12) return false;
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) return true;
        // An IHDR chunk of length 13 at offset 8 moves the walk to 8 + 12 + 13 = 33, where the
        // next length field starts.
        at += 12 + length;
    }
    return false;
}

// Begins reading a PNG, its header checked; the caller frees the image.
png_image beginPng(const std::string& path, const std::vector<uint8_t>& bytes, uint64_t maxPixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        throw UsageError(path + ": not a readable PNG (" + image.message + ")");
    }
    // A successful begin leaves libpng's reading state attached to the image, and no destructor
    // frees it, so a refusal has to release it before the exception leaves.
    try {
        checkDimensions(path, image.width, image.height, maxPixels);
        if (!pngComplete(bytes)) throw UsageError(path + kPngEndsEarly);
    } catch (...) {
        png_image_free(&image);
        throw;
    }
    return image;
}

// A picture with transparency is laid over the background as viewers show it, in the
// picture's own sRGB values.
Picture decodePng(const std::string& path, const std::vector<uint8_t>& bytes, Colour background, uint64_t maxPixels) {
    png_image image = beginPng(path, bytes, maxPixels);
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // The format set here is what libpng converts to, so palette, grey and 16-bit pictures all
    // arrive as 8-bit RGB or RGBA. It must be set before PNG_IMAGE_SIZE, which computes the buffer
    // from it.
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, the layout Picture uses. This call also ends
    // libpng's reading state, so the path of success needs no png_image_free.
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
    picture.rgb = flattenRgba(pixels.data(), size_t{image.width} * image.height, background);
    return picture;
}

// ---- JPEG --------------------------------------------------------------------------

struct JpegErrorManager {
    // Must stay the first member: libjpeg keeps only a pointer to it, and onJpegError casts that
    // pointer back to the whole struct.
    jpeg_error_mgr base;
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return. The text is formatted into the manager first,
// because the jump lands in decodeJpeg's setjmp branch, which builds the exception from it.
void onJpegError(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->escape, 1);
}

// Warnings such as "premature end of data" mean the picture is truncated or damaged:
// refuse it too.
void onJpegWarning(j_common_ptr info, int level) {
    // Negative levels are warnings about damaged data; levels from 0 up are trace messages and are
    // dropped.
    if (level < 0) onJpegError(info);
}

std::string jpegFailure(const std::string& path, const jpeg_decompress_struct& info, const char* message) {
    // The message code tells truncation from other damage. It is set by libjpeg when its data runs
    // out, or by checkJpegHeader when it finds no end marker.
    if (info.err->msg_code == JWRN_JPEG_EOF) return path + ": the JPEG data ends early (the file is cut short)";
    return path + ": broken JPEG (" + message + ")";
}

// The Exif orientation of a JPEG's APP1 segment, 1 to 8; 1 (as stored) without one.
int exifOrientation(const std::vector<uint8_t>& bytes) {
    ExifData* exif = exif_data_new();
    if (exif == nullptr) return 1;
    // Read what is there; adding the tags the standard asks for would only cost time.
    exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    // libexif takes the length as an unsigned int, so it is capped rather than left to wrap. The
    // loader accepts a whole JPEG and finds the Exif segment itself.
    exif_data_load_data(exif, bytes.data(), static_cast<unsigned int>(std::min<size_t>(bytes.size(), UINT32_MAX)));
    int orientation = 1;
    // IFD 0 describes the main picture; an embedded thumbnail has a directory of its own.
    const ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    // Type, count and size are checked before two bytes are read as a short, as the entry comes
    // from the file. An entry that fails, or a value outside 1 to 8, leaves the orientation at 1.
    if (entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2) {
        const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
        if (value >= 1 && value <= 8) orientation = value;
    }
    exif_data_unref(exif);
    return orientation;
}

// Orientations 5 to 8 involve a quarter turn or a transposition, so a stored 4 x 3 picture is
// shown as 3 x 4. The orientation must already be within 1 to 8.
bool swapsSides(int orientation) { return orientation >= 5; }

}  // namespace

// The picture as the camera held it: `orientation` says where the stored rows and
// columns belong (2 mirrored, 3 turned half round, 4 flipped, 5 transposed, 6 turned a
// quarter clockwise, 7 transposed the other way, 8 turned a quarter anticlockwise).
Picture uprightPicture(Picture stored, int orientation) {
    if (orientation == 1) return stored;
    const uint32_t w = stored.width;
    const uint32_t h = stored.height;
    Picture shown;
    shown.width = swapsSides(orientation) ? h : w;
    shown.height = swapsSides(orientation) ? w : h;
    shown.rgb.resize(stored.rgb.size());
    // The loop runs over the shown pixels and looks up the stored pixel for each, so every place
    // in the result is filled exactly once.
    for (uint32_t y = 0; y < shown.height; ++y) {
        for (uint32_t x = 0; x < shown.width; ++x) {
            uint32_t sx = x;
            uint32_t sy = y;
            // clang-format off
            switch (orientation) {
                case 2: sx = w - 1 - x; break;
                case 3: sx = w - 1 - x; sy = h - 1 - y; break;
                case 4: sy = h - 1 - y; break;
                case 5: sx = y; sy = x; break;
                // With a stored 4 x 3 picture, shown (0, 0) comes from stored (0, 2), the bottom
                // left, and shown (2, 0) from stored (0, 0): the old top left ends at the top
                // right, a quarter turn clockwise.
                case 6: sx = y; sy = h - 1 - x; break;
                case 7: sx = w - 1 - y; sy = h - 1 - x; break;
                case 8: sx = w - 1 - y; sy = x; break;
                default: break;
            }
            // clang-format on
            const uint8_t* from = stored.rgb.data() + (size_t{sy} * w + sx) * 3;
            std::copy(from, from + 3, shown.rgb.data() + (size_t{y} * shown.width + x) * 3);
        }
    }
    return shown;
}

namespace {

// Ink to light: CMYK as libjpeg hands it over, inverted (0 is full ink) when an Adobe
// marker says the file was written that way, as print software writes it.
void cmykToRgb(const uint8_t* cmyk, uint8_t* rgb, uint32_t pixels, bool inverted) {
    for (uint32_t i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
        // Both conventions are brought to 255 meaning no ink. Without an Adobe marker, cyan 55 and
        // black 155 become 200 and 100, and red is (200 * 100 + 127) / 255 = 78.
        const uint32_t k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const uint32_t paper = inverted ? cmyk[c] : 255u - cmyk[c];
            rgb[c] = static_cast<uint8_t>((paper * k + 127) / 255);
        }
    }
}

// After the header: the frame's size checked, and the data up to the end of image
// present (its marker appears nowhere else after the first scan starts).
void checkJpegHeader(jpeg_decompress_struct& info, JpegErrorManager& errors, const std::vector<uint8_t>& bytes,
                     uint64_t maxPixels) {
    // The same limits as checkDimensions, but reported through the error manager: this runs under
    // decodeJpeg's setjmp, whose branch releases the decompressor and the heap objects.
    if (info.image_width == 0 || info.image_height == 0 || uint64_t{info.image_width} * info.image_height > maxPixels) {
        std::snprintf(errors.message, sizeof errors.message, "size %ux%u not accepted; at most %llu pixels",
                      info.image_width, info.image_height, static_cast<unsigned long long>(maxPixels));
        std::longjmp(errors.escape, 1);
    }
    // After jpeg_read_header the source points behind the first scan's header, so the end marker
    // of a thumbnail embedded in an earlier segment is not mistaken for the picture's own.
    const uint8_t* scan = info.src->next_input_byte;
    const uint8_t* end = bytes.data() + bytes.size();
    bool ended = false;
    for (const uint8_t* at = scan; at + 1 < end && !ended; ++at) ended = at[0] == 0xFF && at[1] == 0xD9;
    if (!ended) {
        // No libjpeg call failed here, so the code is set by hand to make jpegFailure choose the
        // message for a file cut short.
        info.err->msg_code = JWRN_JPEG_EOF;
        std::longjmp(errors.escape, 1);
    }
}

// Reads the header (and, unless `headerOnly`, the pixels) of a JPEG. Everything that
// must be released after a longjmp lives outside this frame's automatic C++ objects.
Picture decodeJpeg(const std::string& path, const std::vector<uint8_t>& bytes, bool headerOnly, uint64_t maxPixels) {
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onJpegError;
    errors.base.emit_message = onJpegWarning;
    // Both pointers are set before setjmp and not changed afterwards, so they still hold their
    // values when a longjmp returns there and the objects can be deleted.
    auto* picture = new Picture;
    auto* row = new std::vector<uint8_t>;
    // The first pass returns 0 and goes on; a longjmp from a libjpeg callback or checkJpegHeader
    // comes back here with 1. The exception is thrown from this frame, so it does not have to
    // unwind through libjpeg's C code.
    if (setjmp(errors.escape)) {
        const std::string message = jpegFailure(path, info, errors.message);
        jpeg_destroy_decompress(&info);
        delete picture;
        delete row;
        throw UsageError(message);
    }
    // From here on a libjpeg error jumps to the branch above, so the error manager and setjmp must
    // both be in place before this call.
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    checkJpegHeader(info, errors, bytes, maxPixels);
    picture->width = info.image_width;
    picture->height = info.image_height;
    if (!headerOnly) {
        // libjpeg turns YCCK into CMYK but not CMYK into RGB, so both ink spaces are requested as
        // CMYK and finished by cmykToRgb; other pictures are requested as RGB directly.
        const bool ink = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        info.out_color_space = ink ? JCS_CMYK : JCS_RGB;
        jpeg_start_decompress(&info);
        picture->width = info.output_width;
        picture->height = info.output_height;
        picture->rgb.resize(static_cast<size_t>(picture->width) * picture->height * 3);
        row->resize(static_cast<size_t>(picture->width) * 4);
        while (info.output_scanline < info.output_height) {
            // The target row is worked out before the read, because jpeg_read_scanlines advances
            // output_scanline.
            uint8_t* out = picture->rgb.data() + static_cast<size_t>(info.output_scanline) * picture->width * 3;
            // Ink rows need four bytes a pixel and would overrun a three-byte row, so they go
            // through the scratch row; RGB rows are decoded straight into place.
            JSAMPROW into = ink ? row->data() : out;
            jpeg_read_scanlines(&info, &into, 1);
            if (ink) cmykToRgb(row->data(), out, picture->width, info.saw_Adobe_marker);
        }
        jpeg_finish_decompress(&info);
    }
    // Destroying is valid in any state, so it also serves the header-only path, where
    // decompression never started.
    jpeg_destroy_decompress(&info);
    Picture result = std::move(*picture);
    delete picture;
    delete row;
    return result;
}

// ---- WebP --------------------------------------------------------------------------

// The header's features, the RIFF container checked to hold all the data it announces.
WebPBitstreamFeatures checkWebp(const std::string& path, const std::vector<uint8_t>& bytes, uint64_t maxPixels) {
    // The size is little-endian and counts what follows the first 8 bytes: an announced 100 needs
    // a file of at least 108. Extra bytes behind it are accepted.
    const uint64_t riffSize = uint64_t{bytes[4]} | (uint64_t{bytes[5]} << 8) | (uint64_t{bytes[6]} << 16) |
                              (uint64_t{bytes[7]} << 24);
    if (riffSize + 8 > bytes.size()) throw UsageError(path + ": the WebP data ends early (the file is cut short)");
    WebPBitstreamFeatures features{};
    const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (status == VP8_STATUS_NOT_ENOUGH_DATA)
        throw UsageError(path + ": the WebP data ends early (the file is cut short)");
    if (status != VP8_STATUS_OK)
        throw UsageError(path + ": not a readable WebP (error " + std::to_string(status) + ")");
    if (features.has_animation) throw UsageError(path + ": an animated WebP; only still pictures are shown");
    checkDimensions(path, static_cast<uint32_t>(features.width), static_cast<uint32_t>(features.height), maxPixels);
    return features;
}

Picture decodeWebp(const std::string& path, const std::vector<uint8_t>& bytes, Colour background, uint64_t maxPixels) {
    // Called for its refusals; the returned features are not needed, since the decoder reports the
    // size again.
    checkWebp(path, bytes, maxPixels);
    int width = 0;
    int height = 0;
    // libwebp allocates this buffer and its alpha is straight, as flattenRgba expects; it must go
    // back through WebPFree.
    uint8_t* rgba = WebPDecodeRGBA(bytes.data(), bytes.size(), &width, &height);
    if (rgba == nullptr) throw UsageError(path + ": broken WebP (its picture data cannot be decoded)");
    Picture picture{static_cast<uint32_t>(width), static_cast<uint32_t>(height), {}};
    picture.rgb = flattenRgba(rgba, size_t{picture.width} * picture.height, background);
    WebPFree(rgba);
    return picture;
}

// ---- TIFF --------------------------------------------------------------------------

// libtiff's last complaint on this thread; its warnings (unknown tags and the like) are
// not for the person running segue.
thread_local std::string tiffMessage;

// Each error replaces the one before, and text beyond 511 characters is cut. The callback gets no
// handle of ours, which is why the message lives in a thread-local variable.
void onTiffError(const char* module, const char* format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    tiffMessage = text;
    (void)module;
}

// A TIFF read from memory through libtiff's client interface.
struct TiffSource {
    // Borrowed: the bytes must outlive the open TIFF that reads them.
    const std::vector<uint8_t>* bytes;
    uint64_t at = 0;
};

tmsize_t tiffRead(thandle_t handle, void* into, tmsize_t size) {
    auto* source = static_cast<TiffSource*>(handle);
    // The position is clamped to the end, so a seek beyond it leaves 0 bytes. In a 100-byte file
    // at position 90, a request for 20 returns 10, and the short count tells libtiff the data has
    // ended.
    const uint64_t left = source->bytes->size() - std::min<uint64_t>(source->at, source->bytes->size());
    const uint64_t count = std::min<uint64_t>(left, static_cast<uint64_t>(size));
    std::memcpy(into, source->bytes->data() + source->at, count);
    source->at += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    // Offsets are unsigned, so a negative step arrives as a huge number and the addition wraps
    // round to the right position. SEEK_SET takes the offset unchanged.
    if (whence == SEEK_CUR) offset += source->at;
    if (whence == SEEK_END) offset += source->bytes->size();
    source->at = offset;
    return offset;
}

// The bytes belong to the caller, so closing and unmapping have nothing to release.
int tiffClose(thandle_t) { return 0; }

toff_t tiffSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->bytes->size(); }

// Offers the whole file as a mapping, so libtiff can take data straight from memory instead of
// copying it through tiffRead. The cast drops const only to fit the interface; the file is opened
// for reading.
int tiffMap(thandle_t handle, void** base, toff_t* size) {
    auto* source = static_cast<TiffSource*>(handle);
    *base = const_cast<uint8_t*>(source->bytes->data());
    *size = source->bytes->size();
    return 1;
}

void tiffUnmap(thandle_t, void*, toff_t) {}

// An open TIFF, its first picture's header checked and every strip or tile of it in
// the file.
class TiffFile {
public:
    TiffFile(const std::string& path, const std::vector<uint8_t>& bytes, uint64_t maxPixels) : source_{&bytes} {
        // libtiff's handlers are global to the process, so they are installed once, by the first
        // TIFF opened; initialisation of a static local is thread-safe.
        static const bool quiet = [] {
            TIFFSetWarningHandler(nullptr);
            TIFFSetErrorHandler(onTiffError);
            return true;
        }();
        (void)quiet;
        // Otherwise a failure that reports nothing could be shown with the message of an earlier
        // picture on this thread.
        tiffMessage.clear();
        // Checked before libtiff opens the file, so a directory offset beyond the end is reported
        // as truncation and not as an unreadable TIFF.
        if (firstDirectory(bytes) >= bytes.size()) {
            throw UsageError(path + ": the TIFF data ends early (the file is cut short)");
        }
        tiff_ = TIFFClientOpen(path.c_str(), "r", &source_, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                               tiffUnmap);
        if (tiff_ == nullptr) throw UsageError(path + ": not a readable TIFF (" + tiffMessage + ")");
        // A missing tag leaves the field at 0, which checkDimensions then refuses as an empty
        // picture.
        TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width_);
        TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height_);
        uint16_t orientation = ORIENTATION_TOPLEFT;
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_ORIENTATION, &orientation);
        orientation_ = orientation >= 1 && orientation <= 8 ? orientation : 1;
        // The destructor does not run for an object whose constructor throws, so the handle is
        // closed here before the exception goes on.
        try {
            checkDimensions(path, width_, height_, maxPixels);
            for (uint32_t i = 0; i < TIFFNumberOfStrips(tiff_); ++i) {
                if (TIFFGetStrileOffset(tiff_, i) + TIFFGetStrileByteCount(tiff_, i) > bytes.size()) {
                    throw UsageError(path + ": the TIFF data ends early (the file is cut short)");
                }
            }
        } catch (...) {
            TIFFClose(tiff_);
            throw;
        }
    }
    ~TiffFile() { TIFFClose(tiff_); }
    // libtiff holds the address of source_, and the destructor closes the handle; a copy would
    // leave two owners of one handle.
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    // TIFF numbers its orientations as Exif does.
    int orientation() const { return orientation_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    // The pixels as stored, rows top to bottom, over the background.
    Picture read(const std::string& path, Colour background) {
        // libtiff would flip rows and columns for the orientation but never transpose;
        // all of it is done afterwards, one way for every orientation.
        TIFFSetField(tiff_, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        // One packed 32-bit pixel each; the constructor has already held the pixel count to the
        // limit.
        std::vector<uint32_t> raster(size_t{width_} * height_);
        // The final 1 makes libtiff stop at the first error, so damaged data fails instead of
        // giving a partly filled picture.
        if (!TIFFReadRGBAImageOriented(tiff_, width_, height_, raster.data(), ORIENTATION_TOPLEFT, 1)) {
            throw UsageError(path + ": broken TIFF (" + tiffMessage + ")");
        }
        Picture picture{width_, height_, std::vector<uint8_t>(raster.size() * 3)};
        const uint8_t back[3] = {background.r, background.g, background.b};
        for (size_t i = 0; i < raster.size(); ++i) {
            // libtiff hands over colours already multiplied by their alpha.
            const uint32_t pixel = raster[i];
            const uint32_t value[3] = {TIFFGetR(pixel), TIFFGetG(pixel), TIFFGetB(pixel)};
            const uint32_t a = TIFFGetA(pixel);
            for (size_t c = 0; c < 3; ++c) {
                // Only the background is scaled by the remaining alpha. A stored 100 at alpha 128
                // over 255 gives 100 + (255 * 127 + 127) / 255 = 227; the cap keeps a colour
                // larger than its alpha from wrapping past 255.
                picture.rgb[i * 3 + c] =
                    static_cast<uint8_t>(std::min<uint32_t>(255, value[c] + (back[c] * (255 - a) + 127) / 255));
            }
        }
        return picture;
    }

private:
    // Where the header says the first directory is; writers often put it last.
    static uint64_t firstDirectory(const std::vector<uint8_t>& bytes) {
        const bool little = bytes[0] == 'I';
        // The version number 43 marks BigTIFF, and its byte order decides whether it sits in byte
        // 2 or 3. BigTIFF keeps an 8-byte offset at byte 8, classic TIFF a 4-byte one at byte 4.
        const bool big = bytes[2] == 43 || bytes[3] == 43;
        const size_t at = big ? 8 : 4;
        const size_t size = big ? 8 : 4;
        // The largest value is past the end of any file, so the constructor reports a header this
        // short as cut off.
        if (bytes.size() < at + size) return UINT64_MAX;
        uint64_t offset = 0;
        for (size_t i = 0; i < size; ++i) {
            // Bytes are taken from least to most significant. A big-endian 00 00 01 00 at byte 4
            // is read from byte 7 backwards: byte 6 holds 1 and is shifted by 8, giving 256.
            const uint64_t byte = bytes[at + (little ? i : size - 1 - i)];
            offset |= byte << (8 * i);
        }
        return offset;
    }

    TiffSource source_;
    TIFF* tiff_ = nullptr;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    int orientation_ = 1;
};

// Runs before any decoder, since checkWebp and firstDirectory index header bytes on the strength
// of the signature having matched.
void checkPictureKind(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) throw UsageError(path + ": the file is empty");
    if (!isPng(bytes) && !isJpeg(bytes) && !isWebp(bytes) && !isTiff(bytes)) {
        throw UsageError(path + ": not a PNG, JPEG, WebP or TIFF picture");
    }
}

}  // namespace

std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::error_code error;
    // Asked first because opening a folder as a stream can succeed on Linux and fail only on
    // reading. A missing path gives false here and is reported by the open below.
    if (std::filesystem::is_directory(path, error)) throw UsageError(path + ": is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError(path + ": cannot be opened for reading");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw UsageError(path + ": cannot be read");
    return bytes;
}

bool isStillPicture(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) throw UsageError(path + ": is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError(path + ": cannot be opened for reading");
    std::vector<uint8_t> head(16);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // A file shorter than 16 bytes is cut to what was read, so padding zeros are not compared; the
    // longest signature tested needs 12.
    head.resize(static_cast<size_t>(in.gcount()));
    if (head.empty()) throw UsageError(path + ": the file is empty");
    if (startsWith(head, {'G', 'I', 'F', '8'})) {
        throw UsageError(path +
                         ": a GIF, which is not shown (256 colours band every gradient); use a still picture "
                         "or a video clip");
    }
    return isPng(head) || isJpeg(head) || isWebp(head) || isTiff(head);
}

Picture readPicture(const std::string& path, Colour background) {
    return decodePicture(path, readFileBytes(path), background);
}

Picture decodePicture(const std::string& name, const std::vector<uint8_t>& bytes, Colour background,
                      uint64_t maxPixels) {
    checkPictureKind(name, bytes);
    if (isPng(bytes)) return decodePng(name, bytes, background, maxPixels);
    if (isWebp(bytes)) return decodeWebp(name, bytes, background, maxPixels);
    if (isTiff(bytes)) {
        // The handle is closed by the destructor, also when read throws.
        TiffFile tiff(name, bytes, maxPixels);
        return uprightPicture(tiff.read(name, background), tiff.orientation());
    }
    // Only JPEG is left after checkPictureKind and the branches above. Its Exif orientation is
    // read separately, because libjpeg returns the rows as stored.
    return uprightPicture(decodeJpeg(name, bytes, false, maxPixels), exifOrientation(bytes));
}

PictureSize checkPicture(const std::string& path) { return checkPictureBytes(path, readFileBytes(path)); }

PictureSize checkPictureBytes(const std::string& name, const std::vector<uint8_t>& bytes, uint64_t maxPixels) {
    checkPictureKind(name, bytes);
    if (isPng(bytes)) {
        png_image image = beginPng(name, bytes, maxPixels);
        // Frees only libpng's reading state; width and height are plain fields of the struct and
        // stay readable.
        png_image_free(&image);
        return {image.width, image.height};
    }
    if (isWebp(bytes)) {
        const WebPBitstreamFeatures features = checkWebp(name, bytes, maxPixels);
        return {static_cast<uint32_t>(features.width), static_cast<uint32_t>(features.height)};
    }
    if (isTiff(bytes)) {
        const TiffFile tiff(name, bytes, maxPixels);
        if (swapsSides(tiff.orientation())) return {tiff.height(), tiff.width()};
        return {tiff.width(), tiff.height()};
    }
    // Header only: the width and height are filled in and the pixel vector stays empty.
    const Picture header = decodeJpeg(name, bytes, true, maxPixels);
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
    // The first pass has no buffer and only measures the encoded size; the second writes into a
    // vector of that size. The stride of 0 means packed rows, so rgb must hold width * height * 3
    // bytes.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgb.data(), 0, nullptr)) {
        throw UsageError(std::string("cannot encode PNG: ") + image.message);
    }
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.rgb.data(), 0, nullptr)) {
        throw UsageError(std::string("cannot encode PNG: ") + image.message);
    }
    // The second pass sets the size to the bytes it wrote, and the vector is trimmed to match.
    bytes.resize(size);
    return bytes;
}

void prepareOutputFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::exists(folder, error) && !fs::is_directory(folder, error)) {
        throw UsageError("--out " + folder + ": is a file, not a folder");
    }
    // An existing folder is not an error here, and missing parents are made too. The call also
    // resets the error code left by the queries above.
    fs::create_directories(folder, error);
    // Making a file in a folder takes both write and search permission, so both are asked for.
    if (error || ::access(folder.c_str(), W_OK | X_OK) != 0) {
        throw UsageError("--out " + folder + ": cannot be made or written to");
    }
}

void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    TemporaryFile file(path, path);
    file.write(bytes);
    // Comes last, so an exception from write leaves the commit undone.
    file.commit();
}

}  // namespace segue
