// FSFindFolder: the platform's standard folders, at their XDG places.
//
// User places only (kOnSystemDisk, kOnAppropriateDisk and kUserDomain all
// mean the user's): 'pref' $XDG_CONFIG_HOME, 'asup' and 'dlib'
// $XDG_DATA_HOME, 'cach' $XDG_CACHE_HOME, 'temp' NSTemporaryDirectory, 'trsh'
// $XDG_DATA_HOME/Trash, 'font' $XDG_DATA_HOME/fonts, 'cusr' the home folder,
// 'usrs' its parent, 'apps' ~/.local/bin, and 'desk', 'docs', 'down', 'pdoc',
// 'mdoc' and 0xB5'doc' the XDG user folders. Any other type or domain gives
// fnfErr. Differs from the platform: the trash folder (with its files/ and
// info/ folders) is made when asked for even without kCreateFolder, since
// the freedesktop.org trash exists only once something was trashed while the
// platform's always exists.
#pragma once

#include "Platform/Carbon/Files.h"

constexpr SInt16 kOnSystemDisk = -32768;
constexpr SInt16 kOnAppropriateDisk = -32767;
constexpr SInt16 kSystemDomain = -32766;
constexpr SInt16 kLocalDomain = -32765;
constexpr SInt16 kNetworkDomain = -32764;
constexpr SInt16 kUserDomain = -32763;

constexpr Boolean kCreateFolder = true;
constexpr Boolean kDontCreateFolder = false;

constexpr OSType FOUR_CHAR_CODE(const char (&code)[5])
{
    return (OSType(UInt8(code[0])) << 24) | (OSType(UInt8(code[1])) << 16) | (OSType(UInt8(code[2])) << 8) |
        OSType(UInt8(code[3]));
}

constexpr OSType kPreferencesFolderType = FOUR_CHAR_CODE("pref");
constexpr OSType kApplicationSupportFolderType = FOUR_CHAR_CODE("asup");
constexpr OSType kDomainLibraryFolderType = FOUR_CHAR_CODE("dlib");
constexpr OSType kCachedDataFolderType = FOUR_CHAR_CODE("cach");
constexpr OSType kTemporaryFolderType = FOUR_CHAR_CODE("temp");
constexpr OSType kTrashFolderType = FOUR_CHAR_CODE("trsh");
constexpr OSType kFontsFolderType = FOUR_CHAR_CODE("font");
constexpr OSType kCurrentUserFolderType = FOUR_CHAR_CODE("cusr");
constexpr OSType kUsersFolderType = FOUR_CHAR_CODE("usrs");
constexpr OSType kApplicationsFolderType = FOUR_CHAR_CODE("apps");
constexpr OSType kDesktopFolderType = FOUR_CHAR_CODE("desk");
constexpr OSType kDocumentsFolderType = FOUR_CHAR_CODE("docs");
constexpr OSType kDownloadsFolderType = FOUR_CHAR_CODE("down");
constexpr OSType kPictureDocumentsFolderType = FOUR_CHAR_CODE("pdoc");
constexpr OSType kMovieDocumentsFolderType = FOUR_CHAR_CODE("mdoc");
constexpr OSType kMusicDocumentsFolderType = 0xB5646F63;   // 'µdoc' in Mac Roman

// kCreateFolder makes a missing folder (and its parents, mode 0700).
OSErr FSFindFolder(SInt16 vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef);
