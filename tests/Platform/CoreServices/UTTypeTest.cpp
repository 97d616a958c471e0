/*
 * Checks the lookup from file extensions and MIME types to type identifiers, and whether one type
 * conforms to another. Both tests walk a table and name the current row with SCOPED_TRACE, so a
 * failure tells which input broke. Lookups go through a helper that turns the returned CFString
 * into a std::string and releases it, with "(nil)" standing for no result.
 */
#include "Platform/CoreServices/UTType.h"

#include "Platform/CoreFoundation/NSString.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string preferred(CFStringRef tagClass, const char* tag, CFStringRef conformingTo = nullptr)
{
    // The created identifier belongs to the caller, so its text is copied into a std::string
    // before CFRelease; the bytes from UTF8String() need not outlive it.
    CFStringRef identifier =
        UTTypeCreatePreferredIdentifierForTag(tagClass, NSString::stringWithUTF8String(tag), conformingTo);
    if (!identifier)
        return "(nil)";
    std::string text = identifier->UTF8String();
    CFRelease(identifier);
    return text;
}

}   // namespace

TEST(UTTypeTest, ExtensionsAndMIMETypesGiveDeclaredTypes)
{
    struct Case {
        CFStringRef tagClass;
        const char* tag;
        const char* identifier;
    };
    // An upper-case "JPG" still finds public.jpeg. A tag without a declared type gives an
    // identifier built from the tag: "xyz" becomes dyn.ext.xyz, while a MIME type gets the
    // dyn.mime. prefix.
    const Case kCases[] = {
        {kUTTagClassFilenameExtension, "png", "public.png"},
        {kUTTagClassFilenameExtension, "JPG", "public.jpeg"},
        {kUTTagClassFilenameExtension, "app", "com.apple.application-bundle"},
        {kUTTagClassFilenameExtension, "pendspace", "com.riruvezidoz.pendspace"},
        {kUTTagClassFilenameExtension, "plist", "com.apple.property-list"},
        {kUTTagClassFilenameExtension, "xyz", "dyn.ext.xyz"},
        {kUTTagClassMIMEType, "image/tiff", "public.tiff"},
        {kUTTagClassMIMEType, "x-unknown/thing", "dyn.mime.x-unknown/thing"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(preferred(c.tagClass, c.tag), c.identifier);
    }
    EXPECT_EQ(preferred("public.other-class"_cf, "png"), "(nil)");
    // A constraint the declared type does not meet gives a dynamic type that meets it.
    EXPECT_EQ(preferred(kUTTagClassFilenameExtension, "png", kUTTypeText), "dyn.ext.png:public.text");
    CFStringRef tag = UTTypeCopyPreferredTagWithClass(kUTTypeJPEG, kUTTagClassFilenameExtension);
    EXPECT_TRUE(tag && tag->isEqualToString("jpg"_ns));
    CFRelease(tag);
}

TEST(UTTypeTest, ConformanceFollowsTheTable)
{
    struct Case {
        const char* type;
        CFStringRef conformsTo;
        bool expected;
    };
    // A dynamic type counts as data, and a constraint after its colon adds to that: dyn.ext.xyz is
    // no image, dyn.ext.xyz:public.image is one. An undeclared identifier does not even conform to
    // item.
    const Case kCases[] = {
        {"public.png", kUTTypeImage, true},
        {"public.png", kUTTypeData, true},
        {"public.png", kUTTypeItem, true},
        {"PUBLIC.PNG", kUTTypePNG, true},
        {"public.png", kUTTypeText, false},
        {"com.apple.application-bundle", kUTTypePackage, true},
        {"com.riruvezidoz.pendrel", kUTTypePackage, true},
        {"com.apple.framework", kUTTypePackage, false},
        {"public.html", kUTTypeText, true},
        {"dyn.ext.xyz", kUTTypeData, true},
        {"dyn.ext.xyz", kUTTypeImage, false},
        {"dyn.ext.xyz:public.image", kUTTypeImage, true},
        {"com.example.unknown", kUTTypeItem, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(UTTypeConformsTo(NSString::stringWithUTF8String(c.type), c.conformsTo), c.expected);
    }
    EXPECT_FALSE(UTTypeConformsTo(nullptr, kUTTypeItem));
}
