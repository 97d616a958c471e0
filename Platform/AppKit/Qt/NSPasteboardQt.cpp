/*
 * Translates pasteboard items to Qt MIME data and back, and ties the general pasteboard to the
 * system clipboard. Publishing stamps the data with a per-process nonce and a rising serial before
 * handing it to QClipboard. A later look reads the clipboard when a change was signalled and the
 * stamp is not that of the last publication. This rests on g_published and g_clipboardChanged,
 * which depend on watchClipboard having connected the change signal.
 */
#include "Platform/AppKit/Qt/NSPasteboardQt.h"

#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreServices/UTType.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRandomGenerator>
#include <QUrl>

#include <cstring>

namespace {

const QString kPrivatePrefix = QStringLiteral("application/x-pendrels-type.");
const QString kSourceMark = QStringLiteral("application/x-pendrels-source");
const QString kURIList = QStringLiteral("text/uri-list");
const QString kText = QStringLiteral("text/plain");

// Random per process, so no other process makes the same mark by chance.
quint64 processNonce()
{
    // The low bit is forced to one, so the nonce is never zero. It is drawn on the first call and
    // then kept, which ownSerial needs to recognise marks made earlier.
    static const quint64 nonce = QRandomGenerator::system()->generate64() | 1;
    return nonce;
}

bool isURLType(const NSString* type)
{
    return type->isEqualToString(NSPasteboardTypeFileURL) || type->isEqualToString(NSPasteboardTypeURL);
}

// The serial of the last publication to the clipboard, and whether the
// clipboard changed since the general pasteboard last looked.
quint64 g_published = 0;
bool g_clipboardChanged = false;
bool g_watching = false;

void watchClipboard()
{
    // QClipboard needs a QGuiApplication. Without one g_watching stays false, so a later call
    // tries again once the application exists.
    if (g_watching || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    g_watching = true;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [] { g_clipboardChanged = true; });
    g_clipboardChanged = true;   // what the clipboard held before we looked
}

}   // namespace

// Tries the fixed types, then the type table, then falls back to the private prefix. For example,
// dyn.mime.image/foo gives image/foo, because dyn.mime. is nine characters long.
QString NSPasteboardQt::mimeTypeForType(const NSString* type)
{
    if (type->isEqualToString(NSPasteboardTypeString))
        return kText;
    if (isURLType(type))
        return kURIList;
    const QString& text = type->qString();
    if (text.startsWith(QLatin1String("dyn.mime.")))
        return text.mid(9);
    if (CFStringRef mime = UTTypeCopyPreferredTagWithClass(type, kUTTagClassMIMEType)) {
        QString result = mime->qString();
        CFRelease(mime);
        // public.data's octet stream would merge every unknown type into one.
        if (result != QLatin1String("application/octet-stream"))
            return result;
    }
    return kPrivatePrefix + text;
}

NSString* NSPasteboardQt::typeForMimeType(const QString& mimeType)
{
    // Parameters are cut off first, so text/plain;charset=utf-16 is treated as text/plain.
    const QString mime = mimeType.section(QLatin1Char(';'), 0, 0).trimmed();
    if (mime == kURIList || mime == kSourceMark || mime.startsWith(QLatin1String("application/x-qt-")))
        return nullptr;
    if (mime.startsWith(kPrivatePrefix))
        return NSString::stringWithQString(mime.mid(kPrivatePrefix.size()));
    if (mime == kText || mime == QLatin1String("text/plain;charset=utf-8") || mime == QLatin1String("UTF8_STRING"))
        return NSPasteboardTypeString;
    CFStringRef type =
        UTTypeCreatePreferredIdentifierForTag(kUTTagClassMIMEType, NSString::stringWithQString(mime), nullptr);
    return type ? NSAutorelease(const_cast<NSString*>(type)) : nullptr;
}

bool NSPasteboardQt::typeConformsTo(const NSString* type, const NSString* identifier)
{
    return UTTypeConformsTo(type, identifier);
}

quint64 NSPasteboardQt::nextSerial()
{
    // Counting starts at 1, which leaves 0 free to mean data not made here.
    static quint64 serial = 0;
    return ++serial;
}

QMimeData* NSPasteboardQt::createMimeData(const NSArray* items, quint64 serial)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    bool haveText = false;
    for (id value : *items) {
        auto* item = static_cast<NSPasteboardItem*>(value);
        for (id typeValue : *item->types()) {
            auto* type = static_cast<NSString*>(typeValue);
            NSData* data = item->dataForType(type);
            if (!data)
                continue;
            const QByteArray bytes(static_cast<const char*>(data->bytes()), qsizetype(data->length()));
            // URLs are gathered and set together at the end, since text/uri-list is a single
            // format and setUrls replaces what it held.
            if (isURLType(type)) {
                const QUrl url(QString::fromUtf8(bytes), QUrl::StrictMode);
                if (url.isValid())
                    urls.append(url);
            } else if (type->isEqualToString(NSPasteboardTypeString)) {
                // The MIME data holds one text, so the first item with a string supplies it: items
                // holding "a" and "b" publish "a".
                if (!haveText)
                    mime->setText(QString::fromUtf8(bytes));
                haveText = true;
            } else {
                const QString format = mimeTypeForType(type);
                if (!mime->hasFormat(format))
                    mime->setData(format, bytes);
            }
        }
    }
    if (!urls.isEmpty())
        mime->setUrls(urls);
    // The mark is 16 bytes, the nonce in bytes 0 to 7 and the serial in 8 to 15, in the machine's
    // byte order. ownSerial must read the same layout.
    QByteArray mark(16, '\0');
    const quint64 nonce = processNonce();
    std::memcpy(mark.data(), &nonce, 8);
    std::memcpy(mark.data() + 8, &serial, 8);
    mime->setData(kSourceMark, mark);
    return mime;
}

quint64 NSPasteboardQt::ownSerial(const QMimeData* data)
{
    if (!data || !data->hasFormat(kSourceMark))
        return 0;
    const QByteArray mark = data->data(kSourceMark);
    if (mark.size() != 16)
        return 0;
    quint64 nonce = 0;
    quint64 serial = 0;
    std::memcpy(&nonce, mark.constData(), 8);
    std::memcpy(&serial, mark.constData() + 8, 8);
    return nonce == processNonce() ? serial : 0;
}

NSArray* NSPasteboardQt::itemsFromMimeData(const QMimeData* data)
{
    NSMutableArray* items = NSMutableArray::array();
    if (!data)
        return items;
    auto newItem = [items] {
        auto* item = new NSPasteboardItem;
        item->setForeign(YES);
        items->addObject(item);
        item->release();
        return item;
    };
    if (data->hasUrls())
        for (const QUrl& url : data->urls()) {
            NSPasteboardItem* item = newItem();
            item->setString(NSString::stringWithQString(QString::fromUtf8(url.toEncoded())),
                            url.isLocalFile() ? NSPasteboardTypeFileURL : NSPasteboardTypeURL);
        }
    // The remaining formats go on the first item. Two URLs and a text give two items, with the
    // text on the first.
    NSPasteboardItem* first = items->count() ? static_cast<NSPasteboardItem*>(items->objectAtIndex(0)) : nullptr;
    for (const QString& format : data->formats()) {
        NSString* type = typeForMimeType(format);
        if (!type)
            continue;
        if (!first)
            first = newItem();
        // Several formats can map to one type, such as text/plain with and without a charset; the
        // first in formats() order is kept.
        if (first->availableTypeFromArray(NSArray::arrayWithObject(type)))
            continue;
        if (type->isEqualToString(NSPasteboardTypeString)) {
            first->setString(NSString::stringWithQString(data->text()), type);
        } else {
            const QByteArray bytes = data->data(format);
            first->setData(NSData::dataWithBytes(bytes.constData(), NSUInteger(bytes.size())), type);
        }
    }
    return items;
}

void NSPasteboardQt::publish(NSPasteboard* board, const NSArray* items)
{
    (void)board;
    watchClipboard();
    if (!g_watching)
        return;
    g_published = nextSerial();
    QGuiApplication::clipboard()->setMimeData(createMimeData(items, g_published));
    // setMimeData may signal dataChanged before it returns, so the flag is cleared afterwards. A
    // signal that comes later is caught by the serial check in clipboardItemsIfChanged.
    g_clipboardChanged = false;
}

NSArray* NSPasteboardQt::clipboardItemsIfChanged(NSPasteboard* board)
{
    (void)board;
    watchClipboard();
    if (!g_watching || !g_clipboardChanged)
        return nullptr;
    // Cleared before reading, so a change signalled during the read is seen at the next look.
    g_clipboardChanged = false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const quint64 serial = ownSerial(data);
    // With 3 published last, a clipboard marked 3 is our own data coming back, while a serial of 2
    // or 0 is read as new content.
    if (serial != 0 && serial == g_published)
        return nullptr;
    return itemsFromMimeData(data);
}
