/*
 * Translates errno values to classic status codes with one stateless switch. Several values share
 * a code, EACCES and EPERM for example, so the errno cannot be recovered from the answer.
 */
#include "Platform/Carbon/MacErrors.h"

#include <cerrno>

OSErr MacErrorFromErrno(int errnoValue)
{
    switch (errnoValue) {
    case 0:
        return noErr;
    case ENOENT:
        return fnfErr;
    case ENOTDIR:
        return dirNFErr;
    case EEXIST:
        return dupFNErr;
    case EACCES:
    case EPERM:
        return permErr;
    case ENOTEMPTY:
    case EBUSY:
        return fBsyErr;
    case ENOSPC:
        return dskFulErr;
    case EDQUOT:
        return errFSQuotaExceeded;
    case EROFS:
        return wPrErr;
    case EXDEV:
        return diffVolErr;
    case ENAMETOOLONG:
        return bdNamErr;
    case EISDIR:
        return notAFileErr;
    case EINVAL:
        return paramErr;
    case ENOMEM:
        return memFullErr;
    case EMFILE:
    case ENFILE:
        return tmfoErr;
    // Unlisted values, such as ELOOP, still report a failure and never noErr.
    default:
        return ioErr;
    }
}
