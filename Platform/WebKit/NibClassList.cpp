// The web kit's classes that interface files may create.
#include "Platform/AppKit/NSNib.h"

NS_NIB_CLASS_LIST
{
    NS_NIB_USE(WebView);
}
