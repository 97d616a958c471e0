/*
 * Decodes and encodes image files through Qt's readers and writers. A source only retains the
 * encoded data; the type, count and image calls each open a new reader over it, so nothing decoded
 * is kept between calls. Files and data URLs are read into memory in full and then take the same
 * route as plain data. A destination fixes its encoder when created, accepts one image and an
 * optional quality, and encodes once when finalized, into the caller's data or into a file. One
 * table translates between type identifiers and Qt's format names for both sides.
 */
#include "Platform/CoreGraphics/ImageIO.h"

#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreGraphics/Qt/CGImageQt.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <vector>

NS_DEFINE_CLASS(CGImageSource, NSObject)
NS_DEFINE_CLASS(CGImageDestination, NSObject)

const CFStringRef kCGImagePropertyPixelWidth = "PixelWidth"_cf;
const CFStringRef kCGImagePropertyPixelHeight = "PixelHeight"_cf;
const CFStringRef kCGImageDestinationLossyCompressionQuality = "kCGImageDestinationLossyCompressionQuality"_cf;

namespace {

struct TypeName {
    const char* identifier;
    const char* format;   // Qt's name of the format
};

// The order here is the order of the identifier lists handed out. A format that Qt reads but this
// table lacks still decodes, though its type comes back as null.
constexpr TypeName kTypes[] = {
    {"public.png", "png"},         {"public.jpeg", "jpeg"},      {"public.tiff", "tiff"},
    {"com.compuserve.gif", "gif"}, {"com.microsoft.bmp", "bmp"}, {"com.microsoft.ico", "ico"},
};

const TypeName* typeOfIdentifier(CFStringRef identifier)
{
    if (!identifier)
        return nullptr;
    const QString& text = identifier->qString();
    for (const TypeName& type : kTypes)
        if (text == QLatin1String(type.identifier))
            return &type;
    return nullptr;
}

const TypeName* typeOfFormat(const QByteArray& format)
{
    // Qt has two names for each of these formats, and the table holds just the longer one.
    const QByteArray name = format == "jpg" ? QByteArray("jpeg") : format == "tif" ? QByteArray("tiff") : format;
    for (const TypeName& type : kTypes)
        if (name == type.format)
            return &type;
    return nullptr;
}

CFArrayRef copyIdentifiers(const QList<QByteArray>& formats)
{
    CFMutableArrayRef identifiers = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    // Walking the table rather than the formats gives each identifier once, even when Qt lists
    // both jpg and jpeg. The caller owns the array.
    for (const TypeName& type : kTypes)
        if (formats.contains(QByteArray(type.format)))
            CFArrayAppendValue(identifiers, NSConstantUTF8String(type.identifier, strlen(type.identifier)));
    return identifiers;
}

QByteArray bytesOf(CFDataRef data)
{
    // No bytes are copied, so the result is valid only while the data object lives and keeps its
    // buffer.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                                   static_cast<qsizetype>(CFDataGetLength(data)));
}

// libjpeg fills a cut-off file with grey and calls it a warning; a file whose
// end-of-image marker is missing is taken as truncated instead.
bool looksTruncated(const QByteArray& bytes, const QByteArray& format)
{
    if (format != "jpeg")
        return false;
    // Looks at the last 64 bytes, so a little padding may follow the marker, while an earlier one,
    // such as that of an embedded thumbnail, does not count. In a file of 1000 bytes the search
    // starts at 936; in a shorter one than 64 it starts at 0.
    const qsizetype tail = std::max<qsizetype>(0, bytes.size() - 64);
    return bytes.indexOf("\xFF\xD9", tail) < 0;
}

bool filePath(CFURLRef url, QString& path)
{
    std::string native;
    if (!url || !url->isFileURL() || !url->fileSystemPath(native))
        return false;
    path = QString::fromStdString(native);
    return true;
}

// The bytes of a data URL (RFC 2397: "data:[<media type>][;base64],<data>",
// percent-encoded unless base64); false when the URL is not one or is malformed.
bool dataURLBytes(CFURLRef url, QByteArray& bytes)
{
    if (!url || !url->absoluteString())
        return false;
    const QByteArray text = url->absoluteString()->qString().toUtf8();
    if (!text.startsWith("data:"))
        return false;
    const qsizetype comma = text.indexOf(',');
    if (comma < 0)
        return false;
    // Skips the 5 characters of "data:". In "data:text/plain;base64,TWFu" the comma is at 22, so
    // the header is the 17 characters "text/plain;base64" and the payload decodes to "Man".
    const QByteArray header = text.mid(5, comma - 5);
    // Percent escapes are undone before base64, so padding written as %3D is read as an equals
    // sign.
    const QByteArray payload = QByteArray::fromPercentEncoding(text.mid(comma + 1));
    if (!header.endsWith(";base64")) {
        bytes = payload;
        return true;
    }
    // Without the abort option Qt would skip bad characters and return damaged bytes as a success.
    auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    bytes = *decoded;
    return true;
}

CGImageSourceRef sourceOfBytes(const QByteArray& bytes, CFDictionaryRef options)
{
    // The bytes are copied into a new data object. The source takes its own reference, and the one
    // held here is dropped on return.
    auto data = CFRef<CFDataRef>::adopt(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), static_cast<CFIndex>(bytes.size())));
    return CGImageSourceCreateWithData(data, options);
}

}   // namespace

CGImageSource::CGImageSource(CFDataRef data) : m_data(NSRetain(data)) {}

CGImageSource::~CGImageSource()
{
    NSRelease(m_data);
}

CFTypeID CGImageSource::cfTypeID() const
{
    return kCFTypeIDCGImageSource;
}

CFTypeID CGImageSourceGetTypeID()
{
    return kCFTypeIDCGImageSource;
}

CGImageSourceRef CGImageSourceCreateWithData(CFDataRef data, CFDictionaryRef)
{
    // The content is not examined here: unreadable bytes still give a source, and show up later as
    // a count of 0 or a null image.
    return data ? new CGImageSource(data) : nullptr;
}

CGImageSourceRef CGImageSourceCreateWithURL(CFURLRef url, CFDictionaryRef options)
{
    QByteArray bytes;
    // False covers both other kinds of URL and malformed data URLs; the latter then fail in
    // filePath because they are not file URLs.
    if (dataURLBytes(url, bytes))
        return sourceOfBytes(bytes, options);
    QString path;
    if (!filePath(url, path))
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    bytes = file.readAll();
    // readAll returns what it got before a read error, so the error state has to be checked before
    // the bytes are used.
    if (file.error() != QFileDevice::NoError)
        return nullptr;
    return sourceOfBytes(bytes, options);
}

CGImageSourceRef CGImageSourceCreateWithDataProvider(CGDataProviderRef provider, CFDictionaryRef options)
{
    if (!provider)
        return nullptr;
    auto data = CFRef<CFDataRef>::adopt(CGDataProviderCopyData(provider));
    return CGImageSourceCreateWithData(data, options);
}

CFArrayRef CGImageSourceCopyTypeIdentifiers()
{
    return copyIdentifiers(QImageReader::supportedImageFormats());
}

CFStringRef CGImageSourceGetType(CGImageSourceRef source)
{
    if (!source)
        return nullptr;
    QByteArray bytes = bytesOf(source->data());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const TypeName* type = typeOfFormat(QImageReader::imageFormat(&buffer));
    return type ? NSConstantUTF8String(type->identifier, strlen(type->identifier)) : nullptr;
}

size_t CGImageSourceGetCount(CGImageSourceRef source)
{
    if (!source)
        return 0;
    QByteArray bytes = bytesOf(source->data());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return 0;
    const int count = reader.imageCount();
    // A reader may give 0 or a negative number when it cannot tell how many images there are.
    // canRead has already succeeded, so at least one is assumed.
    return count > 0 ? size_t(count) : 1;
}

CGImageSourceStatus CGImageSourceGetStatus(CGImageSourceRef source)
{
    if (!source || CFDataGetLength(source->data()) == 0)
        return kCGImageStatusReadingHeader;
    // Rests on the reader recognising the data, not on a full decode.
    return CGImageSourceGetCount(source) > 0 ? kCGImageStatusComplete : kCGImageStatusUnknownType;
}

CGImageRef CGImageSourceCreateImageAtIndex(CGImageSourceRef source, size_t index, CFDictionaryRef)
{
    if (!source || CFDataGetLength(source->data()) == 0)
        return nullptr;
    QByteArray bytes = bytesOf(source->data());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Index 0 is read without a jump, since formats that hold a single image may not support
    // jumping and would report failure.
    if (index > 0 && !reader.jumpToImage(static_cast<int>(index)))
        return nullptr;
    QImage image = reader.read();
    if (image.isNull() || looksTruncated(bytes, reader.format()))
        return nullptr;
    return CGImageQt::create(std::move(image));
}

CFDictionaryRef CGImageSourceCopyPropertiesAtIndex(CGImageSourceRef source, size_t index, CFDictionaryRef options)
{
    // The size comes from a full decode, so this costs as much as creating the image and returns
    // null in the same cases.
    auto image = CFRef<CGImageRef>::adopt(CGImageSourceCreateImageAtIndex(source, index, options));
    if (!image)
        return nullptr;
    CFMutableDictionaryRef properties =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    const long width = long(CGImageGetWidth(image)), height = long(CGImageGetHeight(image));
    auto w = CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, kCFNumberLongType, &width));
    auto h = CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, kCFNumberLongType, &height));
    // The dictionary retains keys and values through its callbacks, so the local references can go
    // at the end of the function.
    CFDictionarySetValue(properties, kCGImagePropertyPixelWidth, w.get());
    CFDictionarySetValue(properties, kCGImagePropertyPixelHeight, h.get());
    return properties;
}

// What a destination gathers before it is finalized. Either data is set and receives the bytes, or
// it is null and path names the file.
struct CGImageDestination::Impl {
    const TypeName* type = nullptr;
    CFMutableDataRef data = nullptr;   // retained
    QString path;
    CFRef<CGImageRef> image;
    // -1 leaves the choice to the Qt writer; a value taken from properties lies in 0 to 100.
    int quality = -1;
    bool finalized = false;

    ~Impl() { NSRelease(data); }
};

CGImageDestination::CGImageDestination(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CGImageDestination::~CGImageDestination() = default;

CFTypeID CGImageDestination::cfTypeID() const
{
    return kCFTypeIDCGImageDestination;
}

CFTypeID CGImageDestinationGetTypeID()
{
    return kCFTypeIDCGImageDestination;
}

CFArrayRef CGImageDestinationCopyTypeIdentifiers()
{
    QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    formats.removeAll("gif");
    formats.removeAll("ico");
    return copyIdentifiers(formats);
}

namespace {

const TypeName* encodableType(CFStringRef identifier)
{
    const TypeName* type = typeOfIdentifier(identifier);
    // The type must be in the table and also writable by the image plugins present at run time.
    if (!type || !QImageWriter::supportedImageFormats().contains(QByteArray(type->format)))
        return nullptr;
    return type;
}

// Changes the quality only when the properties hold a usable number, so a later call without one
// keeps the earlier setting.
void takeProperties(CGImageDestination::Impl& impl, CFDictionaryRef properties)
{
    if (!properties)
        return;
    auto number =
        static_cast<CFNumberRef>(CFDictionaryGetValue(properties, kCGImageDestinationLossyCompressionQuality));
    double quality = 0;
    // The cast above checks nothing, so the type is compared before the value is read as a number.
    // 0.85 gives 85, and 1.7 gives 170, which is cut to 100.
    if (number && CFGetTypeID(number) == CFNumberGetTypeID() && CFNumberGetValue(number, kCFNumberDoubleType, &quality))
        impl.quality = std::clamp(static_cast<int>(std::lround(quality * 100)), 0, 100);
}

}   // namespace

CGImageDestinationRef CGImageDestinationCreateWithData(CFMutableDataRef data, CFStringRef type, size_t,
                                                       CFDictionaryRef options)
{
    const TypeName* encoder = encodableType(type);
    if (!data || !encoder)
        return nullptr;
    auto impl = std::make_unique<CGImageDestination::Impl>();
    impl->type = encoder;
    // Kept until the destination is destroyed, because the bytes are written when it is finalized
    // and not before.
    impl->data = NSRetain(data);
    takeProperties(*impl, options);
    return new CGImageDestination(std::move(impl));
}

CGImageDestinationRef CGImageDestinationCreateWithURL(CFURLRef url, CFStringRef type, size_t, CFDictionaryRef options)
{
    const TypeName* encoder = encodableType(type);
    QString path;
    if (!encoder || !filePath(url, path))
        return nullptr;
    auto impl = std::make_unique<CGImageDestination::Impl>();
    impl->type = encoder;
    impl->path = path;
    takeProperties(*impl, options);
    return new CGImageDestination(std::move(impl));
}

void CGImageDestinationSetProperties(CGImageDestinationRef destination, CFDictionaryRef properties)
{
    if (destination)
        takeProperties(destination->impl(), properties);
}

void CGImageDestinationAddImage(CGImageDestinationRef destination, CGImageRef image, CFDictionaryRef properties)
{
    // The first image wins; a later one is ignored together with its properties.
    if (!destination || !image || destination->impl().image)
        return;
    destination->impl().image = CFRef<CGImageRef>::retain(image);
    takeProperties(destination->impl(), properties);
}

bool CGImageDestinationFinalize(CGImageDestinationRef destination)
{
    if (!destination)
        return false;
    CGImageDestination::Impl& impl = destination->impl();
    if (impl.finalized || !impl.image)
        return false;
    // Set before the encoding starts, so a destination whose write failed cannot be finalized
    // again.
    impl.finalized = true;
    QByteArray bytes;
    {
        // Encoding into memory first means that a failed write touches neither the caller's data
        // nor an existing file. The block also ends the writer and the buffer before the bytes are
        // used.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, impl.type->format);
        writer.setQuality(impl.quality);
        if (!writer.write(CGImageQt::image(impl.image)))
            return false;
    }
    if (impl.data) {
        // Appends, so whatever the data object already holds stays in front.
        CFDataAppendBytes(impl.data, reinterpret_cast<const UInt8*>(bytes.constData()), CFIndex(bytes.size()));
        return true;
    }
    // QSaveFile writes to a temporary file and replaces the target on commit, so a short write
    // leaves the old file in place.
    QSaveFile file(impl.path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}
