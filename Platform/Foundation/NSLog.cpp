/*
 * Formats a message, puts the local time, program name, process id and thread id before it, and
 * writes the line to standard error. NSLog just packs its arguments for NSLogv.
 */
#include "Platform/Foundation/NSLog.h"

#include "Platform/CoreFoundation/StringFormat.h"

#include <QDateTime>
#include <cerrno>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

void NSLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NSLogv(format, args);
    va_end(args);
}

void NSLogv(const char* format, va_list args)
{
    // No autoreleased objects: NSLog may run on a thread without a pool.
    const QString message = StringFormat::format(QString::fromUtf8(format ? format : ""), args);
    std::string line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
    line += ' ';
    line += program_invocation_short_name;
    line += '[' + std::to_string(getpid()) + ':' + std::to_string(static_cast<long>(syscall(SYS_gettid))) + "] ";
    line += message.toStdString();
    line += '\n';
    size_t written = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An
    // interrupted call is repeated; another error silently drops the rest of the line.
    while (written < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
}
