// The Gaussian blur behind shadows and the blur filter of Core Image: three
// box blurs per axis for a standard deviation of 2 or more (the box sizes of
// the SVG filter effects), an exact kernel below. The cost per pixel does not
// grow with the standard deviation. Pixels outside the buffer count as 0.
// Not a platform interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace CGBlurDetail {

// `channels` interleaved 8-bit channels a pixel (1 for a mask, 4 for
// premultiplied colour), rows `stride` bytes apart, blurred in place.
void gaussianBlur(uint8_t* pixels, int width, int height, ptrdiff_t stride, int channels, double sigma);

// How far (in pixels) the blur spreads a pixel: the margin to leave around a
// shape so that its blur is not cut off.
int blurExtent(double sigma);

}   // namespace CGBlurDetail
