// The one record of the platform's text layout types the system keeps using:
// an RGBA colour of four single-precision components, nominally 0 to 1.
#pragma once

struct ATSURGBAlphaColor {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;
};
