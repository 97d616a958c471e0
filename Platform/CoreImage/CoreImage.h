// Core Image: images, the Gaussian blur filter and contexts that draw into
// Core Graphics, built on the Core Graphics layer (CIImage.h, CIFilter.h,
// CIContext.h). Images are computed when a filter's output is read, not
// lazily when drawn; the working space is the device RGB space.
#pragma once

#include "Platform/CoreImage/CIContext.h"
#include "Platform/CoreImage/CIFilter.h"
#include "Platform/CoreImage/CIImage.h"
