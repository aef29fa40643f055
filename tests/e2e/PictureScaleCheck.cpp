// Checks a screenshot's picture against the scaling rule it was drawn by. The picture is given as
// raw 8-bit RGB (ImageMagick's "rgb:" output of the crop where the picture lies) with its size and
// the rule, fit or integer. The 640 by 480 frame behind it is read back from the destination
// pixels that show one frame pixel alone; the frame is then scaled again by the rule and every
// destination pixel whose frame pixels were all read back must come out the same.
//     picture_scale_check <picture.rgb> <width> <height> <fit|integer>
// Prints what it checked; the exit status is 0 only when nothing differs and most was checked.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sdl/PixelPath.h"

namespace {

constexpr int32_t FrameW = 640, FrameH = 480;

// For each destination pixel along one axis, the frame pixel it shows and the weight of the next.
std::vector<qv::TStretchTap> Taps(int32_t src, int32_t dst, bool fit) {
    if (fit) return qv::SharpBilinearTaps(src, dst);
    std::vector<qv::TStretchTap> taps(static_cast<size_t>(dst));
    for (int32_t x = 0; x < dst; ++x)
        taps[static_cast<size_t>(x)].Source = static_cast<int32_t>(int64_t{x} * src / dst);
    return taps;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: picture_scale_check <picture.rgb> <width> <height> <fit|integer>\n");
        return 2;
    }
    const int32_t w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    const bool fit = std::strcmp(argv[4], "fit") == 0;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (w <= 0 || h <= 0 || rgb.size() != static_cast<size_t>(w) * h * 3) {
        std::fprintf(stderr, "picture_scale_check: %s does not hold %dx%d RGB pixels\n", argv[1], w, h);
        return 2;
    }
    const auto cols = Taps(FrameW, w, fit), rows = Taps(FrameH, h, fit);
    // The frame read back as 565 (the screen widened each channel from its top bits).
    std::vector<uint16_t> frame(FrameW * FrameH, 0);
    std::vector<bool> known(FrameW * FrameH, false);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const qv::TStretchTap cx = cols[static_cast<size_t>(x)], cy = rows[static_cast<size_t>(y)];
            if (cx.Weight != 0 || cy.Weight != 0) continue;
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            const size_t at = static_cast<size_t>(cy.Source) * FrameW + cx.Source;
            frame[at] = static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
            known[at] = true;
        }
    std::vector<uint32_t> again(static_cast<size_t>(w) * h);
    qv::TPixelConverter(qv::TPixelLayout::Xrgb8888())
        .Scale(frame.data(), FrameW, FrameH, again.data(), w * 4, w, h,
               fit ? qv::TScaleFilter::SharpBilinear : qv::TScaleFilter::Nearest);
    int64_t checked = 0, differing = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const qv::TStretchTap cx = cols[static_cast<size_t>(x)], cy = rows[static_cast<size_t>(y)];
            bool all = true;
            for (int32_t dy = 0; dy <= (cy.Weight ? 1 : 0); ++dy)
                for (int32_t dx = 0; dx <= (cx.Weight ? 1 : 0); ++dx)
                    all = all && known[static_cast<size_t>(cy.Source + dy) * FrameW + cx.Source + dx];
            if (!all) continue;
            ++checked;
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            const uint32_t want = again[static_cast<size_t>(y) * w + x];
            if (p[0] != ((want >> 16) & 0xFF) || p[1] != ((want >> 8) & 0xFF) || p[2] != (want & 0xFF))
                ++differing;
        }
    const double share = static_cast<double>(checked) / (static_cast<double>(w) * h);
    std::printf("%s %dx%d: %lld of %lld pixels checked (%.0f%%), %lld differ\n", argv[4], w, h,
                static_cast<long long>(checked), static_cast<long long>(int64_t{w} * h), share * 100.0,
                static_cast<long long>(differing));
    return differing == 0 && share >= 0.5 ? 0 : 1;
}
