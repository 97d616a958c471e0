// NSWorkspace's trash: Qt's moveToTrash, which keeps the freedesktop.org
// trash layout (files/ and info/*.trashinfo in $XDG_DATA_HOME/Trash, or the
// volume's own .Trash-<uid> for a file on another device), so the desktop's
// file manager shows the file there and can put it back.
#include "Platform/AppKit/NSWorkspace.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSError.h"

#include <QFile>
#include <QString>

void NSWorkspace::recycleURLs(const NSArray* urls, std::function<void(NSDictionary* newURLs, NSError* error)> handler)
{
    NSMutableDictionary* moved = NSMutableDictionary::dictionary();
    NSError* failure = nullptr;
    if (urls)
        for (id entry : *urls) {
            auto* url = dynamic_cast<NSURL*>(entry);
            NSString* path = url && url->isFileURL() ? url->path() : nullptr;
            QString inTrash;
            if (path && path->length() > 0 && QFile::moveToTrash(QString::fromUtf8(path->UTF8String()), &inTrash)) {
                NSString* trashed = NSString::stringWithUTF8String(inTrash.toUtf8().constData());
                if (NSURL* trashedURL = trashed ? NSURL::fileURLWithPath(trashed) : nullptr)
                    moved->setObject(trashedURL, url);
                continue;
            }
            if (!failure) {
                NSDictionary* info = path ? NSDictionary::dictionary({{NSFilePathErrorKey, path}}) : nullptr;
                failure = NSError::errorWithDomain(NSCocoaErrorDomain, NSFileWriteUnknownError, info);
            }
        }
    if (handler)
        handler(moved, failure);
}
