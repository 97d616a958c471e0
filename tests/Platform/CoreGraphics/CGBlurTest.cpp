/*
 * Blurs raw 8-bit buffers in place and measures the result instead of comparing it with stored
 * images. One test reads the kernel back from a blurred line and checks its spread, total, centre
 * and reach; the other checks that interleaved channels stay apart, that edges fade and that a
 * deviation of zero changes nothing.
 */
#include "Platform/CoreGraphics/CGBlur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

TEST(CGBlurTest, SpreadsAsAGaussianOfTheGivenDeviation)
{
    for (double sigma : {1.0, 2.5, 6.0, 12.0}) {
        SCOPED_TRACE(sigma);
        // One bright column in the middle of a wide strip: the blurred row is
        // the kernel, whose spread is the deviation.
        const int width = 201, height = 121;
        std::vector<uint8_t> pixels(width * height, 0);
        for (int y = 0; y < height; ++y)
            pixels[y * width + width / 2] = 255;
        // The vertical pass sees a constant column and changes nothing but the edges.
        CGBlurDetail::gaussianBlur(pixels.data(), width, height, width, 1, sigma);
        // Row 60 is the middle one of 121, away from the fading ends. Variance is the mean squared
        // distance from column 100, weighted by pixel value.
        double mass = 0, variance = 0;
        for (int x = 0; x < width; ++x) {
            const double v = pixels[60 * width + x];
            mass += v;
            variance += v * (x - width / 2) * (x - width / 2);
        }
        variance /= mass;
        // The slack grows with the deviation: 0.45 at 1, 2.1 at 12.
        EXPECT_NEAR(std::sqrt(variance), sigma, sigma * 0.15 + 0.3);
        EXPECT_NEAR(mass, 255, 255 * 0.1) << "the blur keeps the total";
        double centre = 0;
        for (int x = 0; x < width; ++x)
            centre += pixels[60 * width + x] * double(x);
        EXPECT_NEAR(centre / mass, width / 2, 0.5) << "the blur does not shift";
        const int reach = CGBlurDetail::blurExtent(sigma);
        EXPECT_EQ(pixels[60 * width + width / 2 - reach - 1], 0) << "nothing beyond the extent";
    }
}

TEST(CGBlurTest, ChannelsBlurApartAndEdgesFadeToNothing)
{
    const int width = 20, height = 20;
    std::vector<uint8_t> pixels(width * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            pixels[(y * width + x) * 4 + 0] = 200;   // red everywhere
            pixels[(y * width + x) * 4 + 3] = 255;
        }
    CGBlurDetail::gaussianBlur(pixels.data(), width, height, width * 4, 4, 3);
    // At least nine pixels, three deviations, from each edge, so the flat colour survives.
    const uint8_t* centre = &pixels[(10 * width + 10) * 4];
    EXPECT_NEAR(centre[0], 200, 2);
    EXPECT_EQ(centre[1], 0);
    EXPECT_NEAR(centre[3], 255, 2);
    // The corner loses about half its weight across and half again down, so its alpha falls far
    // below 200.
    EXPECT_LT(pixels[3], 200) << "beyond the edge counts as transparent";
    std::vector<uint8_t> same(pixels);
    CGBlurDetail::gaussianBlur(pixels.data(), width, height, width * 4, 4, 0);
    EXPECT_EQ(pixels, same) << "no deviation, no change";
}
