// The user's standard places, on the XDG base-directory layout.
//
// Differs from the platform: only the user domain has places (other domain
// masks give an empty list), and Library has no Linux counterpart, so it is
// the user's data folder, as Application Support is.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

class NSArray;

enum NSSearchPathDirectory : NSUInteger {
    NSApplicationDirectory = 1,
    NSLibraryDirectory = 5,
    NSUserDirectory = 7,
    NSDocumentDirectory = 9,
    NSDesktopDirectory = 12,
    NSCachesDirectory = 13,
    NSApplicationSupportDirectory = 14,
    NSDownloadsDirectory = 15,
    NSMoviesDirectory = 17,
    NSMusicDirectory = 18,
    NSPicturesDirectory = 19,
};

enum NSSearchPathDomainMask : NSUInteger {
    NSUserDomainMask = 1,
    NSLocalDomainMask = 2,
    NSNetworkDomainMask = 4,
    NSSystemDomainMask = 8,
    NSAllDomainsMask = 0x0ffff,
};

// All answers are autoreleased.

// "$TMPDIR/pendrels-<uid>/" (TMPDIR defaults to /tmp), made with mode 0700.
// /tmp is shared, so an existing folder of that name that is not a real
// folder owned by this user with mode 0700 is refused: a fresh private folder
// made by mkdtemp beside it is used instead (the same one for the rest of the
// process), and one "Warning: " line says so. Ends with a slash, as on the platform.
NSString* NSTemporaryDirectory();
// $HOME, else the password database's home folder.
NSString* NSHomeDirectory();
// The login name of the real user id.
NSString* NSUserName();
// The full name from the password database (the GECOS field up to its first
// comma); the login name when that is empty.
NSString* NSFullUserName();

// User domain: Application Support and Library = $XDG_DATA_HOME
// (~/.local/share); Caches = $XDG_CACHE_HOME (~/.cache); Desktop, Documents,
// Downloads, Music, Pictures and Movies = the XDG user folders
// ($XDG_CONFIG_HOME/user-dirs.dirs; ~/Desktop, ~/Documents, ... when not
// listed); User = the home folder's parent; Applications = ~/.local/bin.
// Without `expandTilde` the home folder is written as "~".
NSArray* NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, NSSearchPathDomainMask domainMask,
                                             BOOL expandTilde);
