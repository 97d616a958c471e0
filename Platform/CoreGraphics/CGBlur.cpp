/*
 * Blurs 8-bit interleaved pixels in place, one axis after the other. gaussianBlur picks the method
 * by sigma: below 2 a weighted kernel, otherwise three box passes over the rows and three down the
 * columns, with sizes from boxesFor. Every pass reads from one buffer and writes another, because
 * a sample is still needed after its own output has been written. blurExtent repeats the same
 * choice of method, so its thresholds have to move together with those of gaussianBlur.
 */
#include "Platform/CoreGraphics/CGBlur.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace CGBlurDetail {

namespace {

struct Box {
    int size;
    int left;   // pixels before the centre the box reaches
};

// The SVG filter effects' approximation: three boxes of size d, or for an even
// d two of size d offset to either side and one of d + 1 centred.
void boxesFor(double sigma, Box boxes[3])
{
    // Sigma 2 gives 3.76 + 0.5, so d is 4; sigma 2.5 gives 4.70 + 0.5, so d is 5.
    const int d = std::max(1, static_cast<int>(std::floor(sigma * 3 * std::sqrt(2 * std::numbers::pi) / 4 + 0.5)));
    if (d % 2 == 1) {
        for (int i = 0; i < 3; ++i)
            boxes[i] = {d, d / 2};
    } else {
        // An even box has no centre pixel. For d = 4 the boxes reach 2, 1 and 2 pixels to the left
        // and 1, 2 and 2 to the right: 5 on both sides, so the half-pixel shifts cancel and the
        // image does not move.
        boxes[0] = {d, d / 2};
        boxes[1] = {d, d / 2 - 1};
        boxes[2] = {d + 1, d / 2};
    }
}

// One box pass over `count` samples `step` apart, from `in` to `out`.
void boxLine(const uint8_t* in, uint8_t* out, int count, ptrdiff_t step, Box box)
{
    // The division by the box size becomes a multiplication by a fraction of 2^24. As scale is
    // rounded down, sum * scale is at most 255 * 2^24, and adding the half for rounding still fits
    // 32 bits. A wider sample type or a larger shift would overflow.
    const uint32_t scale = (1u << 24) / static_cast<uint32_t>(box.size);
    const int right = box.size - 1 - box.left;
    uint32_t sum = 0;
    // Primes the window for x = 0, which covers samples 0 to right; a line shorter than that ends
    // the loop early.
    for (int k = 0; k <= std::min(right, count - 1); ++k)
        sum += in[k * step];
    for (int x = 0; x < count; ++x) {
        // Here sum holds the samples from x - left to x + right that lie inside the line. The
        // divisor stays the full box size at the ends, which is what makes outside samples count
        // as 0.
        out[x * step] = static_cast<uint8_t>((sum * scale + (1u << 23)) >> 24);
        const int enter = x + right + 1;
        const int leave = x - box.left;
        if (enter < count)
            sum += in[enter * step];
        // The leaving sample is read left steps after out at that position was written, so in and
        // out must not be the same line.
        if (leave >= 0)
            sum -= in[leave * step];
    }
}

// Box passes along rows: each channel of each row through a scratch line.
void boxRows(uint8_t* pixels, int width, int height, ptrdiff_t stride, int channels, const Box* boxes, int passes)
{
    std::vector<uint8_t> scratch(static_cast<size_t>(width) * channels);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels + y * stride;
        for (int pass = 0; pass < passes; ++pass) {
            // Passes alternate between row to scratch and scratch to row, so no copy is needed
            // between them.
            const bool toScratch = pass % 2 == 0;
            for (int c = 0; c < channels; ++c)
                boxLine(toScratch ? row + c : scratch.data() + c, toScratch ? scratch.data() + c : row + c, width,
                        channels, boxes[pass]);
        }
        // After an odd number of passes the result is in scratch: with three, the last one wrote
        // there. Only width * channels bytes go back, so padding at the end of a row is left
        // alone.
        if (passes % 2 == 1)
            std::copy(scratch.begin(), scratch.end(), row);
    }
}

// Box passes down the columns, all columns at once, row by row, so memory is
// read in order: one running sum per byte of a row.
void boxColumns(uint8_t* pixels, int width, int height, ptrdiff_t stride, int channels, const Box* boxes, int passes)
{
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    std::vector<uint8_t> copy(rowBytes * height);
    std::vector<uint32_t> sums(rowBytes);
    for (int pass = 0; pass < passes; ++pass) {
        // The pass overwrites pixels row by row while the window still needs the unblurred rows
        // above, so each pass starts from a fresh copy.
        for (int y = 0; y < height; ++y)
            std::copy(pixels + y * stride, pixels + y * stride + rowBytes, copy.begin() + y * rowBytes);
        const Box box = boxes[pass];
        const uint32_t scale = (1u << 24) / static_cast<uint32_t>(box.size);
        const int right = box.size - 1 - box.left;
        std::fill(sums.begin(), sums.end(), 0);
        // The same sliding window as in boxLine, with whole rows entering and leaving instead of
        // single samples.
        for (int k = 0; k <= std::min(right, height - 1); ++k) {
            const uint8_t* in = copy.data() + k * rowBytes;
            for (size_t i = 0; i < rowBytes; ++i)
                sums[i] += in[i];
        }
        for (int y = 0; y < height; ++y) {
            uint8_t* out = pixels + y * stride;
            for (size_t i = 0; i < rowBytes; ++i)
                out[i] = static_cast<uint8_t>((sums[i] * scale + (1u << 23)) >> 24);
            const int enter = y + right + 1;
            const int leave = y - box.left;
            if (enter < height) {
                const uint8_t* in = copy.data() + enter * rowBytes;
                for (size_t i = 0; i < rowBytes; ++i)
                    sums[i] += in[i];
            }
            if (leave >= 0) {
                const uint8_t* in = copy.data() + leave * rowBytes;
                for (size_t i = 0; i < rowBytes; ++i)
                    sums[i] -= in[i];
            }
        }
    }
}

// Small deviations: a true Gaussian kernel of at most 13 taps, rows then columns.
void kernelBlur(uint8_t* pixels, int width, int height, ptrdiff_t stride, int channels, double sigma)
{
    // The kernel reaches three deviations: sigma 1 gives radius 3 and 7 taps, and sigma just below
    // 2 gives radius 6 and 13 taps.
    const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    std::vector<uint32_t> weights(2 * radius + 1);
    double total = 0;
    std::vector<double> raw(2 * radius + 1);
    for (int k = -radius; k <= radius; ++k)
        total += raw[k + radius] = std::exp(-(k * k) / (2 * sigma * sigma));
    // Dividing by the total makes the weights add up to 1, stored as 65536 apart from rounding.
    // The 32768 added before each shift by 16 rounds to the nearest value.
    for (int k = 0; k <= 2 * radius; ++k)
        weights[k] = static_cast<uint32_t>(std::lround(raw[k] / total * 65536));
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    std::vector<uint8_t> copy(rowBytes * height);
    for (int y = 0; y < height; ++y)
        std::copy(pixels + y * stride, pixels + y * stride + rowBytes, copy.begin() + y * rowBytes);
    // Rows: copy -> pixels.
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = copy.data() + y * rowBytes;
        uint8_t* out = pixels + y * stride;
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                uint32_t sum = 0;
                // The limits drop taps outside the row without rescaling the rest, so edges fade:
                // with sigma 1, a row of 255 becomes about 178 at x = 0.
                for (int k = std::max(-radius, -x); k <= std::min(radius, width - 1 - x); ++k)
                    sum += weights[k + radius] * in[(x + k) * channels + c];
                out[x * channels + c] = static_cast<uint8_t>(std::min<uint32_t>(255, (sum + 32768) >> 16));
            }
        }
    }
    // Columns: pixels -> copy -> pixels.
    for (int y = 0; y < height; ++y)
        std::copy(pixels + y * stride, pixels + y * stride + rowBytes, copy.begin() + y * rowBytes);
    std::vector<uint32_t> sums(rowBytes);
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int k = std::max(-radius, -y); k <= std::min(radius, height - 1 - y); ++k) {
            const uint8_t* in = copy.data() + (y + k) * rowBytes;
            const uint32_t w = weights[k + radius];
            for (size_t i = 0; i < rowBytes; ++i)
                sums[i] += w * in[i];
        }
        uint8_t* out = pixels + y * stride;
        for (size_t i = 0; i < rowBytes; ++i)
            out[i] = static_cast<uint8_t>(std::min<uint32_t>(255, (sums[i] + 32768) >> 16));
    }
}

}   // namespace

void gaussianBlur(uint8_t* pixels, int width, int height, ptrdiff_t stride, int channels, double sigma)
{
    // Written as a negated comparison so that a NaN sigma also returns here and leaves the pixels
    // as they are.
    if (!pixels || width <= 0 || height <= 0 || !(sigma > 0.2))
        return;
    if (sigma < 2) {
        kernelBlur(pixels, width, height, stride, channels, sigma);
        return;
    }
    Box boxes[3];
    boxesFor(sigma, boxes);
    boxRows(pixels, width, height, stride, channels, boxes, 3);
    boxColumns(pixels, width, height, stride, channels, boxes, 3);
}

int blurExtent(double sigma)
{
    if (!(sigma > 0.2))
        return 0;
    if (sigma < 2)
        return static_cast<int>(std::ceil(3 * sigma));
    Box boxes[3];
    boxesFor(sigma, boxes);
    // The reaches of successive boxes add up, plus one pixel of margin: sigma 2 gives 2 + 1 + 2 +
    // 1 = 6.
    return boxes[0].left + boxes[1].left + boxes[2].left + 1;
}

}   // namespace CGBlurDetail
