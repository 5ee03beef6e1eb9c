#include "tools/segue/media/builtin_pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace segue {

namespace {

struct Rgb {
    double r, g, b;
};

Picture drawPicture(uint32_t width, uint32_t height, const std::function<Rgb(double, double)>& shade) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Coordinates from 0 to 1 across the picture, whatever its size.
            const Rgb c = shade((x + 0.5) / width, (y + 0.5) / height);
            uint8_t* out = picture.rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
            out[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0, 1.0) * 255.0 + 0.5);
            out[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0, 1.0) * 255.0 + 0.5);
            out[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0, 1.0) * 255.0 + 0.5);
        }
    }
    return picture;
}

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

bool inside(double u, double v, double left, double top, double right, double bottom) {
    return u >= left && u < right && v >= top && v < bottom;
}

// A blocky letter F: readable, and wrong way round when mirrored.
bool letterF(double u, double v, double left, double top, double size) {
    const double x = (u - left) / size;
    const double y = (v - top) / size;
    return inside(x, y, 0.0, 0.0, 0.22, 1.0) || inside(x, y, 0.0, 0.0, 0.75, 0.2) || inside(x, y, 0.0, 0.42, 0.6, 0.6);
}

}  // namespace

Picture builtinOutgoingPicture(uint32_t width, uint32_t height) {
    const double aspect = static_cast<double>(width) / std::max<uint32_t>(height, 1);
    return drawPicture(width, height, [aspect](double u, double v) {
        // A sunset: orange to magenta across, darker towards the bottom, with rings
        // around a low sun and a white F in the upper left.
        Rgb sky = mix(Rgb{1.0, 0.62, 0.12}, Rgb{0.78, 0.10, 0.55}, u);
        sky = mix(sky, Rgb{0.20, 0.05, 0.30}, v * 0.8);
        const double dx = (u - 0.62) * aspect;
        const double dy = v - 0.72;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (r < 0.16) return Rgb{1.0, 0.93, 0.45};
        if (std::fmod(r, 0.08) < 0.02) sky = mix(sky, Rgb{1.0, 0.85, 0.3}, 0.55);
        if (letterF(u, v, 0.08, 0.1, 0.3)) return Rgb{0.98, 0.98, 0.96};
        return sky;
    });
}

Picture builtinIncomingPicture(uint32_t width, uint32_t height) {
    const double aspect = static_cast<double>(width) / std::max<uint32_t>(height, 1);
    return drawPicture(width, height, [aspect](double u, double v) {
        // A sea: teal to deep blue, a checkerboard of light tiles, a green disc and a
        // yellow triangle in the upper right.
        Rgb sea = mix(Rgb{0.10, 0.75, 0.70}, Rgb{0.05, 0.15, 0.60}, v);
        const int tileX = static_cast<int>(u * 12 * aspect / 1.333);
        const int tileY = static_cast<int>(v * 9);
        if ((tileX + tileY) % 2 == 0) sea = mix(sea, Rgb{0.85, 0.95, 1.0}, 0.25);
        const double dx = (u - 0.3) * aspect;
        const double dy = v - 0.62;
        if (dx * dx + dy * dy < 0.04) return Rgb{0.25, 0.85, 0.25};
        const double tx = (u - 0.62) / 0.3;
        const double ty = (v - 0.08) / 0.35;
        if (tx >= 0 && ty >= 0 && ty <= 1 && tx <= ty) return Rgb{1.0, 0.85, 0.1};
        return sea;
    });
}

}  // namespace segue
