// The Qt side of Icon Services: icon names from the MIME type database, and
// icon images from the desktop's icon theme (freedesktop.org icon theme
// standard), with a plain page when no theme has one. Nothing outside
// Platform/Carbon includes this header.
#pragma once

#include "Platform/CoreGraphics/CGImage.h"

#include <string>

namespace IconsQt {

enum class Mode { Normal, Selected, Disabled };

// The theme icon name of the file's type ("text-plain"...).
std::string iconNameForFile(const std::string& path);
// +1: the icon of that name (or an image file, for a name that is a path)
// at the size in pixels; a plain page when neither a theme nor the file has it.
CGImageRef createImage(const std::string& name, int width, int height, Mode mode);

}   // namespace IconsQt
