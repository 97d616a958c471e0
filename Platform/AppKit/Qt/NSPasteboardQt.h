// Pasteboard items as Qt MIME data and back: the type table's MIME types,
// text/plain for strings, text/uri-list for URLs (one item per URL), and
// "application/x-pendrels-type.<type>" for types the table does not know.
// Data this process made carries a mark of its own, so it is told apart from
// what another program offers.
#pragma once

#include <QString>
#include <QtGlobal>

class NSArray;
class NSPasteboard;
class NSString;
class QMimeData;

namespace NSPasteboardQt {

QString mimeTypeForType(const NSString* type);
// Autoreleased; nil for the formats that are no pasteboard type of their own
// (URLs, which become items, and Qt's and our own bookkeeping).
NSString* typeForMimeType(const QString& mimeType);
bool typeConformsTo(const NSString* type, const NSString* identifier);

// A new QMimeData (the caller owns it) offering the items, marked with the serial.
QMimeData* createMimeData(const NSArray* items, quint64 serial);
// Autoreleased array of new items, each marked foreign.
NSArray* itemsFromMimeData(const QMimeData* data);
// The serial createMimeData marked the data with in this process; 0 for
// data of another process or none.
quint64 ownSerial(const QMimeData* data);
quint64 nextSerial();

// The general pasteboard and the clipboard.
void publish(NSPasteboard* board, const NSArray* items);
// The clipboard's items when another program changed it since the last
// look; nil when it did not.
NSArray* clipboardItemsIfChanged(NSPasteboard* board);

}   // namespace NSPasteboardQt
