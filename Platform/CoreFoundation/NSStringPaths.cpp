// NSString's path methods, with Foundation's rules for slashes and dots.
#include "Platform/CoreFoundation/NSString.h"

#include "Platform/CoreFoundation/NSArray.h"

#include <QStringList>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// The new string starts with one reference and NSAutorelease hands that to the pool, so callers of
// the public path methods own nothing and must retain what they keep.
NSString* autoreleased(QString text)
{
    return NSAutorelease(new NSString(std::move(text)));
}

// Called before the argument's m_text is read, so that nil raises an exception instead of being
// dereferenced.
void requireObject(const void* object, const char* method)
{
    if (!object)
        NSException::raise(NSInvalidArgumentException, "-[NSString %s]: nil argument", method);
}

// Runs of slashes become one and a trailing slash goes, except for "/" itself.
QString fixSlashes(QStringView path)
{
    QString out;
    out.reserve(path.size());
    for (QChar c : path) {
        // The test looks at the output, not the input, so a run of any length keeps its first
        // slash: "//a///b/" has become "/a/b/" when the loop ends.
        if (c == u'/' && out.endsWith(u'/'))
            continue;
        out += c;
    }
    // Runs are already collapsed, so removing one character is enough; the size test keeps the
    // root path.
    if (out.size() > 1 && out.endsWith(u'/'))
        out.chop(1);
    return out;
}

// An empty HOME counts as unset and falls through to the password database. The result is empty
// when neither source gives a folder, and callers must test for that. Slashes are fixed here
// because stringByAbbreviatingWithTildeInPath compares the result with a slash-fixed path.
QString homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return fixSlashes(QString::fromUtf8(home));
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return fixSlashes(QString::fromUtf8(entry->pw_dir));
    return QString();
}

// Where the extension's dot is in a slash-fixed path, or -1: a name that
// starts or ends with its only dot has none.
qsizetype extensionDot(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so the name starts at 0. In "/a.b/c" the name starts
    // at 5 and the last dot is at 2, so a folder's dot is not taken for the file's.
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= nameStart || dot == path.size() - 1)
        return -1;
    return dot;
}

QString expandTilde(const QString& path)
{
    if (!path.startsWith(u'~'))
        return path;
    // The tilde part runs to the first slash or to the end, so both "~" and "~/x" give 1, meaning
    // the current user; "~name/x" looks up the name in between.
    qsizetype slash = path.indexOf(u'/');
    if (slash < 0)
        slash = path.size();
    QString home;
    if (slash == 1) {
        home = homeFolder();
    } else {
        const QByteArray user = path.mid(1, slash - 1).toUtf8();
        if (const passwd* entry = getpwnam(user.constData()); entry && entry->pw_dir)
            home = fixSlashes(QString::fromUtf8(entry->pw_dir));
    }
    if (home.isEmpty())
        return path;   // an unknown user: left as it is, as the platform does
    // The remainder keeps its leading slash. With "/" as home, "~/x" first becomes "//x", which
    // fixSlashes reduces to "/x".
    return fixSlashes(home + path.mid(slash));
}

}   // namespace

NSString* NSString::lastPathComponent() const
{
    QString path = fixSlashes(m_text);
    if (path == u"/")
        return autoreleased(path);
    // A path without a slash gives -1 + 1 = 0 and so comes back whole.
    return autoreleased(path.mid(path.lastIndexOf(u'/') + 1));
}

NSString* NSString::pathExtension() const
{
    QString path = fixSlashes(m_text);
    qsizetype dot = extensionDot(path);
    return autoreleased(dot < 0 ? QString() : path.mid(dot + 1));
}

NSString* NSString::stringByDeletingLastPathComponent() const
{
    QString path = fixSlashes(m_text);
    if (path == u"/")
        return autoreleased(path);
    qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return autoreleased(QString());
    // The only slash is the root's, so "/a" gives "/"; cutting at the slash would give an empty
    // string.
    if (slash == 0)
        return autoreleased(QStringLiteral("/"));
    return autoreleased(path.left(slash));
}

NSString* NSString::stringByDeletingPathExtension() const
{
    QString path = fixSlashes(m_text);
    qsizetype dot = extensionDot(path);
    // Even with no extension to remove, the slash-fixed path is returned, not the original text:
    // "a//b/" gives "a/b".
    return autoreleased(dot < 0 ? path : path.left(dot));
}

NSString* NSString::stringByAppendingPathComponent(const NSString* component) const
{
    requireObject(component, "stringByAppendingPathComponent:");
    // An empty receiver must not contribute a separator, or the relative "b" would turn into the
    // absolute "/b".
    if (m_text.isEmpty())
        return autoreleased(fixSlashes(component->m_text));
    if (component->m_text.isEmpty())
        return autoreleased(fixSlashes(m_text));
    // The separator is added unconditionally because fixSlashes removes any surplus: "/a/" and
    // "/b" join as "/a///b" and end as "/a/b".
    return autoreleased(fixSlashes(m_text + u'/' + component->m_text));
}

NSString* NSString::stringByAppendingPathExtension(const NSString* extension) const
{
    requireObject(extension, "stringByAppendingPathExtension:");
    QString path = fixSlashes(m_text);
    // The platform refuses an extension with a slash, and a path with no name to extend.
    if (extension->m_text.contains(u'/') || path.isEmpty() || path == u"/")
        return nullptr;
    // A trailing slash has already gone, so "a/" with "txt" gives "a.txt".
    return autoreleased(path + u'.' + extension->m_text);
}

// Works on the raw text, because fixSlashes would lose the trailing slash that counts as a
// component: "/a//b/" gives "/", "a", "b", "/". With no names at all, "//" gives a single "/".
NSArray* NSString::pathComponents() const
{
    auto* components = NSMutableArray::array();
    auto add = [components](const QString& text) {
        NSString* element = new NSString(text);
        components->addObject(element);
        // The array holds its own reference, so the one from new is given up here.
        element->release();
    };
    if (m_text.startsWith(u'/'))
        add(QStringLiteral("/"));
    const QStringList names = m_text.split(u'/', Qt::SkipEmptyParts);
    for (const QString& name : names)
        add(name);
    if (!names.isEmpty() && m_text.endsWith(u'/'))
        add(QStringLiteral("/"));   // a trailing slash is a component of its own
    return components;
}

NSString* NSString::pathWithComponents(const NSArray* components)
{
    QString path;
    if (components) {
        for (id element : *components) {
            // Nil elements, objects that are not strings and empty strings are skipped without
            // raising.
            if (!element || !element->isKindOfClass(NSString::classObject()))
                continue;
            const QString& name = static_cast<const NSString*>(element)->m_text;
            if (name.isEmpty())
                continue;
            // No separator follows a leading "/" component, so "/", "a", "b" become "/a/b".
            if (!path.isEmpty() && !path.endsWith(u'/'))
                path += u'/';
            path += name;
        }
    }
    return autoreleased(fixSlashes(path));
}

NSString* NSString::stringByExpandingTildeInPath() const
{
    return autoreleased(expandTilde(m_text));
}

NSString* NSString::stringByAbbreviatingWithTildeInPath() const
{
    QString path = fixSlashes(m_text);
    QString home = homeFolder();
    if (home.isEmpty() || home == u"/")
        return autoreleased(path);
    if (path == home)
        return autoreleased(QStringLiteral("~"));
    // The added slash makes the match end at a component boundary; otherwise a home of "/home/ab"
    // would also match "/home/abc/x".
    if (path.startsWith(home + u'/'))
        return autoreleased(u'~' + path.mid(home.size()));
    return autoreleased(path);
}

NSString* NSString::stringByStandardizingPath() const
{
    // The tilde must be expanded before the test for a leading slash, since "~/x" only becomes
    // absolute by that step.
    QString path = expandTilde(m_text);
    if (path.isEmpty())
        return autoreleased(path);
    const bool absolute = path.startsWith(u'/');
    std::vector<QString> kept;
    for (const QString& name : path.split(u'/', Qt::SkipEmptyParts)) {
        if (name == u".")
            continue;
        // The platform resolves ".." through the file system in absolute paths;
        // this takes the parent by name, which differs only across symbolic links.
        if (name == u".." && absolute) {
            // At the root there is no parent to drop, so "/../a" gives "/a". A relative path keeps
            // its "..", since what lies above its start is unknown.
            if (!kept.empty())
                kept.pop_back();
            continue;
        }
        kept.push_back(name);
    }
    QString out = absolute ? QStringLiteral("/") : QString();
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i)
            out += u'/';
        out += kept[i];
    }
    return autoreleased(out);
}

BOOL NSString::isAbsolutePath() const
{
    // A leading tilde counts as absolute without being expanded, even when the user it names does
    // not exist.
    return m_text.startsWith(u'/') || m_text.startsWith(u'~');
}
