// The RTF and RTFD reader: the bytes are read as RTF, and as the "TXT.rtf" of
// an RTFD folder that also holds a picture and a text file its
// \NeXTGraphic groups may name. Whatever is read is measured (the layout the
// drawing uses), written as RTF and read back with the same characters, and
// written as RTFD data and read back likewise.
#include "fuzz/FuzzSupport.h"

#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/Foundation/NSFileWrapper.h"

#include <cmath>
#include <cstdlib>

namespace {

// A picture for the folder's attachment, read once.
NSData* g_picture = nullptr;

// What must hold of any text the reader made.
void exercise(const NSAttributedString* text)
{
    const NSUInteger length = text->length();
    NSUInteger covered = 0;
    text->enumerateAttributesInRange(NSMakeRange(0, length), 0, [&](NSDictionary* attributes, NSRange range, BOOL*) {
        FuzzSupport::check(attributes != nullptr && range.location == covered && range.length > 0,
                           "runs that do not tile the text");
        covered += range.length;
    });
    FuzzSupport::check(covered == length, "runs that do not cover the text");
    const NSSize size = text->size();
    FuzzSupport::check(std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0 && size.height >= 0,
                       "a size that is not finite or negative");

    NSData* rtf = text->RTFFromRange(NSMakeRange(0, length), nullptr);
    FuzzSupport::check(rtf != nullptr, "text that cannot be written as RTF");
    NSAttributedString* again = NSAttributedString::initWithRTF(rtf, nullptr);
    FuzzSupport::check(again != nullptr, "written RTF that does not read");
    FuzzSupport::check(again->string()->isEqualToString(text->string()), "written RTF that reads other characters");
    again->release();

    NSData* rtfd = text->RTFDFromRange(NSMakeRange(0, length), nullptr);
    FuzzSupport::check(rtfd != nullptr, "text that cannot be written as RTFD");
    NSAttributedString* folder = NSAttributedString::initWithRTFD(rtfd, nullptr);
    FuzzSupport::check(folder != nullptr, "written RTFD that does not read");
    FuzzSupport::check(folder->length() == length, "written RTFD that reads another length");
    folder->release();
}

}   // namespace

FuzzSupport::Application FuzzSupport::application()
{
    return Application::Gui;
}

void FuzzSupport::setUp()
{
    NSAutoreleaseScope pool;
    g_picture = NSRetain(NSData::dataWithContentsOfFile(
        NSString::stringWithUTF8String(PENDRELS_SOURCE_DIR "/tests/fixtures/bundles/Images/swatch.png")));
    if (!g_picture)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    NSAutoreleaseScope pool;
    NSData* data = NSData::dataWithBytes(bytes, size);
    NSDictionary* attributes = nullptr;
    if (NSAttributedString* text = NSAttributedString::initWithRTF(data, &attributes)) {
        exercise(text);
        text->release();
    }

    NSFileWrapper* rtf = NSFileWrapper::initRegularFileWithContents(data);
    NSFileWrapper* picture = NSFileWrapper::initRegularFileWithContents(g_picture);
    NSFileWrapper* note = NSFileWrapper::initRegularFileWithContents(NSData::dataWithBytes("note", 4));
    NSFileWrapper* folder = NSFileWrapper::initDirectoryWithFileWrappers(
        NSDictionary::dictionary({{"TXT.rtf"_ns, rtf}, {"pixel.png"_ns, picture}, {"note.txt"_ns, note}}));
    rtf->release();
    picture->release();
    note->release();
    if (NSAttributedString* text = NSAttributedString::initWithRTFDFileWrapper(folder, &attributes)) {
        exercise(text);
        text->release();
    }
    folder->release();
    return 0;
}
