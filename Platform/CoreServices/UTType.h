// Uniform type identifiers: a table of declared types with their
// conformance, filename extensions and MIME types, including the system's
// own document and bundle types.
//
// Tags are matched without regard to case. A tag no declared type has gets a
// dynamic identifier of our own form, "dyn.ext.<tag>" (or "dyn.mime.<tag>"),
// followed by ":<identifier>" when it was made conforming to one; a dynamic
// type conforms to public.data, public.item and that identifier. Differs
// from the platform, whose dynamic identifiers are an opaque encoding.
#pragma once

#include "Platform/CoreFoundation/CFString.h"

#include <string>
#include <vector>

extern const CFStringRef kUTTagClassFilenameExtension;   // "public.filename-extension"
extern const CFStringRef kUTTagClassMIMEType;   // "public.mime-type"

extern const CFStringRef kUTTypeItem;
extern const CFStringRef kUTTypeContent;
extern const CFStringRef kUTTypeData;
extern const CFStringRef kUTTypeDirectory;
extern const CFStringRef kUTTypeFolder;
extern const CFStringRef kUTTypeVolume;
extern const CFStringRef kUTTypePackage;
extern const CFStringRef kUTTypeBundle;
extern const CFStringRef kUTTypeApplication;
extern const CFStringRef kUTTypeApplicationBundle;
extern const CFStringRef kUTTypeText;
extern const CFStringRef kUTTypePlainText;
extern const CFStringRef kUTTypeHTML;
extern const CFStringRef kUTTypeRTF;
extern const CFStringRef kUTTypeXML;
extern const CFStringRef kUTTypePropertyList;
extern const CFStringRef kUTTypeImage;
extern const CFStringRef kUTTypePNG;
extern const CFStringRef kUTTypeJPEG;
extern const CFStringRef kUTTypeTIFF;
extern const CFStringRef kUTTypeGIF;
extern const CFStringRef kUTTypePDF;
extern const CFStringRef kUTTypeRTFD;
extern const CFStringRef kUTTypeMovie;
extern const CFStringRef kUTTypeVideo;
extern const CFStringRef kUTTypeURL;
extern const CFStringRef kUTTypeFileURL;

// +1. The first declared type with the tag that conforms to `conformingTo`
// (nil: any), else a dynamic identifier. nil for a nil tag or an unknown class.
CFStringRef UTTypeCreatePreferredIdentifierForTag(CFStringRef tagClass, CFStringRef tag, CFStringRef conformingTo);
// Case-insensitive; a type conforms to itself and, through the table, to
// every type above it.
Boolean UTTypeConformsTo(CFStringRef inUTI, CFStringRef inConformsToUTI);
Boolean UTTypeEqual(CFStringRef inUTI1, CFStringRef inUTI2);
// +1. The first extension or MIME type of a declared type; nil when none.
CFStringRef UTTypeCopyPreferredTagWithClass(CFStringRef inUTI, CFStringRef inTagClass);
// +1. What the type is called, in the user's language where shared-mime-info
// has a translation: the comment of the type's MIME type ("PNG image"), or
// our own name for the folder, package, bundle and application types and the
// system's own types. nil for a dynamic type and one with neither.
CFStringRef UTTypeCopyDescription(CFStringRef inUTI);

namespace UTTypeDetail {

// The MIME type the desktop gives the file at the path (shared-mime-info:
// its name first, its content when the name says nothing), links followed;
// "inode/directory" for a folder, empty when nothing stands there.
std::string mimeTypeOfFile(const std::string& path);
// The extensions of the declared types that conform to the type (itself
// among them), in table order, each once; empty for an unknown type.
std::vector<std::string> extensionsConformingTo(const std::string& identifier);

}   // namespace UTTypeDetail
