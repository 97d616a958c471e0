// The classic status codes the File Manager and its neighbours answer, and
// how a POSIX errno value maps onto them.
#pragma once

#include "Platform/CoreFoundation/MacTypes.h"

constexpr OSStatus noErr = 0;
constexpr OSStatus paramErr = -50;
constexpr OSErr unimpErr = -4;
constexpr OSErr procNotFound = -600;
constexpr OSErr dirFulErr = -33;
constexpr OSErr dskFulErr = -34;
constexpr OSErr nsvErr = -35;
constexpr OSErr ioErr = -36;
constexpr OSErr bdNamErr = -37;
constexpr OSErr eofErr = -39;
constexpr OSErr tmfoErr = -42;
constexpr OSErr fnfErr = -43;
constexpr OSErr wPrErr = -44;
constexpr OSErr fLckdErr = -45;
constexpr OSErr fBsyErr = -47;
constexpr OSErr dupFNErr = -48;
constexpr OSErr permErr = -54;
constexpr OSErr memFullErr = -108;
constexpr OSErr dirNFErr = -120;
constexpr OSErr notAFileErr = -1302;
constexpr OSErr diffVolErr = -1303;
constexpr OSErr errFSBadFSRef = -1401;
constexpr OSErr errFSBadBuffer = -1403;
constexpr OSErr errFSNotAFolder = -1407;
constexpr OSErr errFSNameTooLong = -1410;
constexpr OSErr errFSNoMoreItems = -1417;
constexpr OSErr errFSRefsDifferent = -1420;
constexpr OSErr errFSIteratorNotSupported = -1424;
constexpr OSErr errFSQuotaExceeded = -1425;
constexpr OSStatus kLSApplicationNotFoundErr = -10814;
constexpr OSStatus kLSUnknownErr = -10810;

// ENOENT -> fnfErr, ENOTDIR -> dirNFErr, EEXIST -> dupFNErr, EACCES and
// EPERM -> permErr, ENOTEMPTY and EBUSY -> fBsyErr, ENOSPC -> dskFulErr,
// EROFS -> wPrErr, EXDEV -> diffVolErr, ENAMETOOLONG -> bdNamErr, EISDIR ->
// notAFileErr, EINVAL -> paramErr, ENOMEM -> memFullErr, EMFILE and
// ENFILE -> tmfoErr, EDQUOT -> errFSQuotaExceeded; anything else ioErr.
OSErr MacErrorFromErrno(int errnoValue);
