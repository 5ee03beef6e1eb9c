#pragma once

// Photos as cameras, print software and image editors write them, made for the tests:
// JPEGs with an Exif orientation, in CMYK or YCCK, and PNGs with transparency.

#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace segue::testing {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// A width x height picture of four flat quadrants, `channels` bytes a pixel, each
// quadrant filled with its own bytes: top left, top right, bottom left, bottom right.
inline std::vector<uint8_t> quadrants(uint32_t width, uint32_t height, size_t channels,
                                      const std::vector<std::vector<uint8_t>>& fills) {
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t{width} * height * channels);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const std::vector<uint8_t>& fill = fills[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
            pixels.insert(pixels.end(), fill.begin(), fill.begin() + static_cast<long>(channels));
        }
    }
    return pixels;
}

// An APP1 segment's content ("Exif\0\0" and the TIFF data) holding only an orientation.
inline std::vector<uint8_t> exifWithOrientation(int orientation, ExifByteOrder order) {
    ExifData* exif = exif_data_new();
    exif_data_set_byte_order(exif, order);
    ExifEntry* entry = exif_entry_new();
    exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
    exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
    exif_set_short(entry->data, order, static_cast<ExifShort>(orientation));
    exif_entry_unref(entry);
    unsigned char* data = nullptr;
    unsigned int size = 0;
    exif_data_save_data(exif, &data, &size);
    std::vector<uint8_t> bytes(data, data + size);
    std::free(data);
    exif_data_unref(exif);
    return bytes;
}

struct JpegLayout {
    J_COLOR_SPACE input = JCS_RGB;  // JCS_RGB: 3 bytes a pixel; JCS_CMYK: 4
    J_COLOR_SPACE stored = JCS_YCbCr;
    bool adobeMarker = false;   // libjpeg writes one for CMYK and YCCK unless told not to
    std::vector<uint8_t> exif;  // an APP1 segment's content, if any
};

// The pixels encoded as a JPEG at quality 95 without chroma subsampling.
inline std::vector<uint8_t> encodeJpeg(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                                       const JpegLayout& layout) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = layout.input == JCS_CMYK ? 4 : 3;
    info.in_color_space = layout.input;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, layout.stored);
    jpeg_set_quality(&info, 95, TRUE);
    for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    info.write_Adobe_marker = layout.adobeMarker ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    if (!layout.exif.empty()) {
        jpeg_write_marker(&info, JPEG_APP0 + 1, layout.exif.data(), static_cast<unsigned>(layout.exif.size()));
    }
    const size_t rowBytes = size_t{width} * static_cast<size_t>(info.input_components);
    while (info.next_scanline < height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + info.next_scanline * rowBytes;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// A PNG of the given simplified-API format (PNG_FORMAT_RGBA, PNG_FORMAT_GA, or a
// colour-mapped one with its colour map).
inline std::vector<uint8_t> encodePngAs(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                                        png_uint_32 format, const std::vector<uint8_t>& colormap = {}) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    image.colormap_entries = static_cast<png_uint_32>(colormap.size() / 4);
    png_alloc_size_t size = 0;
    const void* map = colormap.empty() ? nullptr : colormap.data();
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map))
        throw std::runtime_error(image.message);
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, map))
        throw std::runtime_error(image.message);
    bytes.resize(size);
    return bytes;
}

}  // namespace segue::testing
