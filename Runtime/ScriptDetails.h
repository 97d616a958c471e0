// ScriptDetails: the dictionary that describes one placed instance ("bundle",
// "owner", "properties", "id", "name", "preview"), as pendspaces, the
// favourites, the script bar's and drawer's lists and exported
// "pendrelconfig" files store it.
//
// Details are read from files the user may have been sent, so every accessor
// answers nil for a value of the wrong type as for a missing one.
#pragma once

#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"

class NSImage;

// Accessors of a details dictionary; each answers nil when the key is missing.
namespace NSDictionaryScriptDetailsHelpers {

// "bundle" with a leading "~" expanded.
NSString* scriptBundle(const NSDictionary* self);
// "owner": the uuid of the bundle the instance was made from.
NSString* scriptOwner(const NSDictionary* self);
// "properties": the instance's widget properties.
NSDictionary* scriptProperties(const NSDictionary* self);
// "id": the details' own identifier.
NSString* scriptUUID(const NSDictionary* self);
// "name": the display name of a stored instance.
NSString* scriptName(const NSDictionary* self);
// The picture of the "preview" data (autoreleased); nil without one or when
// the data is no image.
NSImage* scriptPreviewImage(const NSDictionary* self);

}   // namespace NSDictionaryScriptDetailsHelpers

namespace ScriptDetails {

// A copy of the details (+1) sharing no container with them: "properties"
// is the live dictionary of a running instance's model, and a stored copy
// must not change with it. Whoever hands details on to be kept (the
// favourites, a placed instance's GetDetails) hands such a copy. nil when
// the details are not a property list.
NSMutableDictionary* CreateDeepCopy(const NSDictionary* details);

}   // namespace ScriptDetails
