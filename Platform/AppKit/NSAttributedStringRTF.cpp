// NSAttributedString's RTF and RTFD forms and reading files.
#include "Platform/AppKit/NSAttributedString.h"

#include "Platform/AppKit/NSTextAttachment.h"
#include "Platform/AppKit/RTFReader.h"
#include "Platform/AppKit/RTFWriter.h"
#include "Platform/CoreFoundation/LenientUTF8Decoder.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSPropertyListSerialization.h"
#include "Platform/Foundation/NSFileWrapper.h"

namespace {

// Used for both reading and writing, so the folders written here can be read back.
NSString* const kRTFName = "TXT.rtf"_ns;

// The single way into the reader. Returns +1, or nil for missing data. The folder is where
// attachments are looked up, and is null when the RTF stands alone.
NSAttributedString* readRTF(const NSData* data, const NSFileWrapper* folder, NSDictionary** documentAttributes)
{
    if (!data)
        return nullptr;
    return RTFReader::read(static_cast<const UInt8*>(data->bytes()), data->length(), folder, documentAttributes);
}

// The folder of our RTFD data: a property list of file names and bytes.
NSFileWrapper* folderOfData(const NSData* data)
{
    // Null data, or a property list that is not a dictionary, gives null, which tells initWithRTFD
    // to try plain RTF instead.
    auto* files = dynamic_cast<NSDictionary*>(
        data ? NSPropertyListSerialization::propertyListWithData(data, NSPropertyListImmutable, nullptr, nullptr)
             : nullptr);
    if (!files)
        return nullptr;
    NSMutableDictionary* children = NSMutableDictionary::dictionary();
    for (id key : *files) {
        auto* name = dynamic_cast<NSString*>(key);
        auto* bytes = dynamic_cast<NSData*>(files->objectForKey(key));
        // Entries that are not a name with bytes are skipped, so one odd entry does not spoil the
        // rest.
        if (!name || !bytes)
            continue;
        NSFileWrapper* child = NSFileWrapper::initRegularFileWithContents(bytes);
        children->setObject(child, name);
        // The wrapper was created at +1 and the dictionary holds its own reference, so ours is
        // given up.
        child->release();
    }
    return NSAutorelease(NSFileWrapper::initDirectoryWithFileWrappers(children));
}

// The same test as checkRange in NSAttributedString.cpp, but answered with a result: the methods
// that write RTF return nil for a bad range instead of raising.
bool checkedRange(NSRange range, NSUInteger length)
{
    return range.location <= length && range.length <= length - range.location;
}

}   // namespace

NSAttributedString* NSAttributedString::initWithRTF(const NSData* data, NSDictionary** documentAttributes)
{
    return readRTF(data, nullptr, documentAttributes);
}

// A regular file is read as the RTF itself. A folder must contain TXT.rtf as a regular file, and
// is passed on so the reader can reach the files beside it.
NSAttributedString* NSAttributedString::initWithRTFDFileWrapper(const NSFileWrapper* wrapper,
                                                                NSDictionary** documentAttributes)
{
    if (!wrapper)
        return nullptr;
    if (wrapper->isRegularFile())
        return readRTF(wrapper->regularFileContents(), nullptr, documentAttributes);
    auto* text = dynamic_cast<NSFileWrapper*>(wrapper->fileWrappers()->objectForKey(kRTFName));
    if (!text || !text->isRegularFile())
        return nullptr;
    return readRTF(text->regularFileContents(), wrapper, documentAttributes);
}

NSAttributedString* NSAttributedString::initWithRTFD(const NSData* data, NSDictionary** documentAttributes)
{
    // Once the data is a dictionary, the answer of the folder is final: one without TXT.rtf gives
    // nil and is not tried again as plain RTF.
    if (NSFileWrapper* folder = folderOfData(data))
        return initWithRTFDFileWrapper(folder, documentAttributes);
    // Plain RTF is RTFD without attachments.
    return readRTF(data, nullptr, documentAttributes);
}

// Tries the richest form first: a folder as RTFD, then any file as RTF whatever its extension, and
// last plain text.
NSAttributedString* NSAttributedString::initWithPath(const NSString* path, NSDictionary** documentAttributes)
{
    if (!path)
        return nullptr;
    // Adopting the +1 reference releases the wrapper on every return below. It stays alive to the
    // end of the method, as data is borrowed from it.
    auto wrapper = CFRef<NSFileWrapper*>::adopt(NSFileWrapper::initWithURL(NSURL::fileURLWithPath(path), 0, nullptr));
    if (!wrapper)
        return nullptr;
    if (wrapper->isDirectory())
        return initWithRTFDFileWrapper(wrapper, documentAttributes);
    NSData* data = wrapper->regularFileContents();
    if (NSAttributedString* rich = readRTF(data, nullptr, documentAttributes))
        return rich;
    // A file named .rtf that has content but is not RTF is refused rather than shown as raw text.
    // An empty .rtf file goes on and opens as an empty string.
    if (path->pathExtension()->caseInsensitiveCompare("rtf"_ns) == NSOrderedSame && data->length() > 0)
        return nullptr;
    NSStringEncoding used = NSUTF8StringEncoding;
    NSString* text = NSString::stringWithContentsOfFile(path, &used);
    if (!text) {
        // Stray bytes read as Latin-1, as the system reads outside text.
        text = NSString::stringWithQString(
            LenientUTF8Decoder::decodeAll(static_cast<const char*>(data->bytes()), data->length()));
        used = NSUTF8StringEncoding;
    }
    // Set only for plain text here; for RTF the reader receives the pointer. The encoding is the
    // one the text was read with, and UTF-8 after the fallback.
    if (documentAttributes)
        *documentAttributes = NSDictionary::dictionary(
            {{NSDocumentTypeDocumentAttribute, NSPlainTextDocumentType},
             {NSCharacterEncodingDocumentAttribute, NSNumber::numberWithUnsignedInteger(used)}});
    return new NSAttributedString(text);
}

NSData* NSAttributedString::RTFFromRange(NSRange range, const NSDictionary* documentAttributes) const
{
    if (!checkedRange(range, length()))
        return nullptr;
    // Without a map for attachments the writer has nowhere to list them, so this form yields text
    // only.
    const std::string rtf = RTFWriter::write(this, range, documentAttributes, nullptr);
    return NSData::dataWithBytes(rtf.data(), rtf.size());
}

NSFileWrapper* NSAttributedString::RTFDFileWrapperFromRange(NSRange range, const NSDictionary* documentAttributes) const
{
    if (!checkedRange(range, length()))
        return nullptr;
    std::map<std::string, NSTextAttachment*> attachments;
    // The writer fills the map with the attachments it names in the RTF, under the names used
    // there. The files below must keep those names, or a reader could not match them to the text.
    const std::string rtf = RTFWriter::write(this, range, documentAttributes, &attachments);
    NSMutableDictionary* children = NSMutableDictionary::dictionary();
    NSFileWrapper* text = NSFileWrapper::initRegularFileWithContents(NSData::dataWithBytes(rtf.data(), rtf.size()));
    children->setObject(text, kRTFName);
    text->release();
    for (auto& [name, attachment] : attachments) {
        NSFileWrapper* file = attachment->fileWrapper();
        // Attachments without a wrapper, or whose wrapper is a folder, add no file.
        if (!file || !file->isRegularFile())
            continue;
        // A new wrapper around the same contents, so the folder does not share the attachment's
        // own wrapper.
        NSFileWrapper* copy = NSFileWrapper::initRegularFileWithContents(file->regularFileContents());
        children->setObject(copy, NSString::stringWithUTF8String(name.c_str()));
        copy->release();
    }
    return NSAutorelease(NSFileWrapper::initDirectoryWithFileWrappers(children));
}

// Flattens the folder into the dictionary that folderOfData reads: text with one picture gives two
// entries, TXT.rtf and the picture. Children that are not regular files are left out.
NSData* NSAttributedString::RTFDFromRange(NSRange range, const NSDictionary* documentAttributes) const
{
    NSFileWrapper* folder = RTFDFileWrapperFromRange(range, documentAttributes);
    if (!folder)
        return nullptr;
    NSMutableDictionary* files = NSMutableDictionary::dictionary();
    for (id key : *folder->fileWrappers())
        if (auto* child = dynamic_cast<NSFileWrapper*>(folder->fileWrappers()->objectForKey(key)))
            if (child->isRegularFile())
                files->setObject(child->regularFileContents(), key);
    return NSPropertyListSerialization::dataWithPropertyList(files, NSPropertyListXMLFormat_v1_0, 0, nullptr);
}

// Reading comes first, so unreadable data returns NO before the text is touched, whatever the
// range. With readable data, a range outside the text raises in replaceCharactersInRange.
BOOL NSMutableAttributedString::replaceCharactersInRangeWithRTF(NSRange range, const NSData* rtfData)
{
    auto read = CFRef<NSAttributedString*>::adopt(initWithRTF(rtfData, nullptr));
    if (!read)
        return NO;
    replaceCharactersInRange(range, read.get());
    return YES;
}

BOOL NSMutableAttributedString::replaceCharactersInRangeWithRTFD(NSRange range, const NSData* rtfdData)
{
    // Plain RTF is accepted here as well, through the fallback in initWithRTFD. The adopted
    // reference is released on return; the receiver has by then retained the dictionaries it uses.
    auto read = CFRef<NSAttributedString*>::adopt(initWithRTFD(rtfdData, nullptr));
    if (!read)
        return NO;
    replaceCharactersInRange(range, read.get());
    return YES;
}
