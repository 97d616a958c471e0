/*
 * Looks up type identifiers in one static table of declarations, each with its direct parents,
 * extensions and MIME types. A tag is turned into an identifier by scanning that table in order,
 * and a tag without a match becomes a dynamic identifier whose text carries the tag and the
 * required parent. Conformance climbs from a type through its parents, and unpacks dynamic
 * identifiers by parsing that text. Descriptions come from a short list of names first and then
 * from Qt's MIME database, which also classifies files on disk.
 */
#include "Platform/CoreServices/UTType.h"

#include "Platform/CoreFoundation/NSString.h"

#include <QMimeDatabase>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <sys/stat.h>
#include <vector>

const CFStringRef kUTTagClassFilenameExtension = "public.filename-extension"_cf;
const CFStringRef kUTTagClassMIMEType = "public.mime-type"_cf;

// The constants are tied to the table in declarations() only by their text. An identifier changed
// here but not there is no longer found, and then conforms to nothing but itself.
const CFStringRef kUTTypeItem = "public.item"_cf;
const CFStringRef kUTTypeContent = "public.content"_cf;
const CFStringRef kUTTypeData = "public.data"_cf;
const CFStringRef kUTTypeDirectory = "public.directory"_cf;
const CFStringRef kUTTypeFolder = "public.folder"_cf;
const CFStringRef kUTTypeVolume = "public.volume"_cf;
const CFStringRef kUTTypePackage = "com.apple.package"_cf;
const CFStringRef kUTTypeBundle = "com.apple.bundle"_cf;
const CFStringRef kUTTypeApplication = "com.apple.application"_cf;
const CFStringRef kUTTypeApplicationBundle = "com.apple.application-bundle"_cf;
const CFStringRef kUTTypeText = "public.text"_cf;
const CFStringRef kUTTypePlainText = "public.plain-text"_cf;
const CFStringRef kUTTypeHTML = "public.html"_cf;
const CFStringRef kUTTypeRTF = "public.rtf"_cf;
const CFStringRef kUTTypeXML = "public.xml"_cf;
const CFStringRef kUTTypePropertyList = "com.apple.property-list"_cf;
const CFStringRef kUTTypeImage = "public.image"_cf;
const CFStringRef kUTTypePNG = "public.png"_cf;
const CFStringRef kUTTypeJPEG = "public.jpeg"_cf;
const CFStringRef kUTTypeTIFF = "public.tiff"_cf;
const CFStringRef kUTTypeGIF = "com.compuserve.gif"_cf;
const CFStringRef kUTTypePDF = "com.adobe.pdf"_cf;
const CFStringRef kUTTypeRTFD = "com.apple.rtfd"_cf;
const CFStringRef kUTTypeMovie = "public.movie"_cf;
const CFStringRef kUTTypeVideo = "public.video"_cf;
const CFStringRef kUTTypeURL = "public.url"_cf;
const CFStringRef kUTTypeFileURL = "public.file-url"_cf;

namespace {

// conformsTo lists direct parents only; conforms() finds the rest by climbing. The first entry of
// extensions and of mimeTypes is the preferred one that UTTypeCopyPreferredTagWithClass returns,
// so the order inside the lists matters.
struct Declaration {
    const char* identifier;
    std::vector<const char*> conformsTo;
    std::vector<const char*> extensions;
    std::vector<const char*> mimeTypes;
};

const std::vector<Declaration>& declarations()
{
    // Built on the first call and never changed, so pointers into it stay valid. Row order matters
    // too: the first row that has the tag and conforms wins a lookup, and extensionsConformingTo
    // returns extensions in this order. A parent must have a row of its own for the climb to go
    // past it. public.content has no parent, so a type reaches public.item only through another
    // branch, such as public.data.
    static const std::vector<Declaration> table = {
        {"public.item", {}, {}, {}},
        {"public.content", {}, {}, {}},
        {"public.data", {"public.item"}, {}, {"application/octet-stream"}},
        {"public.directory", {"public.item"}, {}, {"inode/directory"}},
        {"public.folder", {"public.directory"}, {}, {}},
        {"public.volume", {"public.folder"}, {}, {}},
        {"com.apple.package", {"public.directory"}, {}, {}},
        {"com.apple.bundle", {"public.directory"}, {"bundle"}, {}},
        {"com.apple.resolvable", {"public.item"}, {}, {}},
        {"public.symlink", {"public.item", "com.apple.resolvable"}, {}, {"inode/symlink"}},
        {"public.executable", {"public.item"}, {}, {"application/x-executable"}},
        {"com.apple.application", {"public.executable"}, {}, {}},
        {"com.apple.application-bundle",
         {"com.apple.application", "com.apple.bundle", "com.apple.package"},
         {"app"},
         {}},
        {"com.apple.plugin", {"com.apple.bundle", "com.apple.package"}, {"plugin"}, {}},
        {"com.apple.framework", {"com.apple.bundle"}, {"framework"}, {}},
        {"public.text", {"public.data", "public.content"}, {}, {}},
        {"public.plain-text", {"public.text"}, {"txt", "text"}, {"text/plain"}},
        {"public.utf8-plain-text", {"public.plain-text"}, {}, {}},
        {"public.source-code", {"public.plain-text"}, {}, {}},
        {"public.script", {"public.source-code"}, {}, {}},
        {"public.shell-script", {"public.script"}, {"sh", "command"}, {"application/x-shellscript"}},
        {"public.python-script", {"public.script"}, {"py"}, {"text/x-python"}},
        {"public.perl-script", {"public.script"}, {"pl", "pm"}, {"text/x-perl"}},
        {"public.ruby-script", {"public.script"}, {"rb"}, {"text/x-ruby"}},
        {"com.netscape.javascript-source", {"public.source-code"}, {"js"}, {"text/javascript"}},
        {"public.c-source", {"public.source-code"}, {"c"}, {"text/x-csrc"}},
        {"public.html", {"public.text"}, {"html", "htm"}, {"text/html"}},
        {"public.css", {"public.text"}, {"css"}, {"text/css"}},
        {"public.xml", {"public.text"}, {"xml"}, {"application/xml", "text/xml"}},
        {"public.json", {"public.text"}, {"json"}, {"application/json"}},
        {"public.rtf", {"public.text"}, {"rtf"}, {"text/rtf"}},
        {"com.apple.rtfd", {"com.apple.package"}, {"rtfd"}, {}},
        {"com.apple.applescript.text", {"public.script"}, {"applescript"}, {}},
        {"com.apple.property-list", {"public.data"}, {"plist"}, {"application/x-plist"}},
        {"com.apple.ical.ics", {"public.data", "public.content"}, {"ics"}, {"text/calendar"}},
        {"public.image", {"public.data", "public.content"}, {}, {}},
        {"public.png", {"public.image"}, {"png"}, {"image/png"}},
        {"public.jpeg", {"public.image"}, {"jpg", "jpeg", "jpe"}, {"image/jpeg"}},
        {"public.tiff", {"public.image"}, {"tif", "tiff"}, {"image/tiff"}},
        {"com.compuserve.gif", {"public.image"}, {"gif"}, {"image/gif"}},
        {"com.microsoft.bmp", {"public.image"}, {"bmp"}, {"image/bmp"}},
        {"com.apple.icns", {"public.image"}, {"icns"}, {"image/x-icns"}},
        {"public.svg-image", {"public.image", "public.xml"}, {"svg"}, {"image/svg+xml"}},
        {"com.adobe.pdf", {"public.data", "public.content"}, {"pdf"}, {"application/pdf"}},
        {"public.audiovisual-content", {"public.data", "public.content"}, {}, {}},
        {"public.audio", {"public.audiovisual-content"}, {}, {}},
        {"public.movie", {"public.audiovisual-content"}, {}, {}},
        {"public.video", {"public.movie"}, {}, {}},
        {"public.archive", {"public.data"}, {}, {}},
        {"public.zip-archive", {"public.archive"}, {"zip"}, {"application/zip"}},
        {"org.gnu.gnu-zip-archive", {"public.archive"}, {"gz", "gzip"}, {"application/gzip"}},
        {"public.tar-archive", {"public.archive"}, {"tar"}, {"application/x-tar"}},
        {"public.url", {"public.data"}, {}, {}},
        {"public.file-url", {"public.url"}, {}, {}},
        // The system's own types: widget bundles and pendspaces are
        // packages, exported instances property lists.
        {"com.riruvezidoz.pendrel", {"com.apple.package", "com.apple.bundle"}, {"pendrel"}, {}},
        {"com.riruvezidoz.pendspace", {"com.apple.package"}, {"pendspace"}, {}},
        {"com.riruvezidoz.pendrelconfig", {"com.apple.property-list"}, {"pendrelconfig"}, {}},
        {"com.darerod.glet", {"public.data"}, {"glet"}, {}},
    };
    return table;
}

// Names of the types that have no MIME type of their own to take a comment from.
const char* ownDescription(const QString& identifier)
{
    // UTTypeCopyDescription asks this list before the MIME database, so an entry here wins:
    // public.symlink is "Alias" although its row has the MIME type inode/symlink.
    static const std::pair<const char*, const char*> names[] = {
        {"public.item", "Item"},
        {"public.data", "Document"},
        {"public.directory", "Folder"},
        {"public.folder", "Folder"},
        {"public.volume", "Volume"},
        {"com.apple.package", "Package"},
        {"com.apple.bundle", "Bundle"},
        {"public.symlink", "Alias"},
        {"public.executable", "Unix Executable File"},
        {"com.apple.application", "Application"},
        {"com.apple.application-bundle", "Application"},
        {"com.apple.plugin", "Plug-in"},
        {"com.apple.framework", "Framework"},
        {"public.text", "Text"},
        {"public.image", "Image"},
        {"public.source-code", "Source Code"},
        {"com.riruvezidoz.pendrel", "Widget"},
        {"com.riruvezidoz.pendspace", "Workspace"},
        {"com.riruvezidoz.pendrelconfig", "Widget Settings"},
        {"com.darerod.glet", "Glet Widget"},
    };
    for (const auto& [type, name] : names) {
        if (identifier.compare(QLatin1String(type), Qt::CaseInsensitive) == 0)
            return name;
    }
    return nullptr;
}

QString textOf(CFStringRef string)
{
    // A nil string becomes an empty QString, so the callers can pass an optional argument without
    // a check.
    return string ? string->qString() : QString();
}

// Returns a pointer into the static table, which the caller does not own. Dynamic identifiers have
// no row and give nullptr, so callers must treat them separately or accept that result.
const Declaration* find(const QString& identifier)
{
    for (const Declaration& d : declarations()) {
        if (identifier.compare(QLatin1String(d.identifier), Qt::CaseInsensitive) == 0)
            return &d;
    }
    return nullptr;
}

bool matchesTag(const std::vector<const char*>& tags, const QString& tag)
{
    for (const char* t : tags) {
        if (tag.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Climbs depth first from the type towards the target and stops at the first branch that reaches
// it. public.png against public.data goes public.png, public.image, public.data and matches at
// depth 2. The outer callers start at depth 0.
bool conforms(const QString& type, const QString& target, int depth)
{
    if (type.compare(target, Qt::CaseInsensitive) == 0)
        return true;
    // Bounds the recursion should a row ever name itself as an ancestor, and also for dynamic
    // identifiers nested in one another. The equality test comes first, so a match exactly at the
    // limit still counts.
    if (depth > 16)
        return false;
    if (type.startsWith(QLatin1String("dyn."), Qt::CaseInsensitive)) {
        // The text after the first colon is the identifier the type was made conforming to, and
        // the climb goes on from there: "dyn.ext.foo:com.apple.package" reaches public.directory
        // through com.apple.package. Without a colon there is no further parent.
        const qsizetype colon = type.indexOf(QLatin1Char(':'));
        // Holds whatever follows the colon, so even a dynamic type made for com.apple.package
        // conforms to public.data, which the declared package type does not.
        if (target == QLatin1String("public.data") || target == QLatin1String("public.item"))
            return true;
        return colon >= 0 && conforms(type.mid(colon + 1), target, depth + 1);
    }
    const Declaration* declaration = find(type);
    if (!declaration)
        return false;
    // Several parents mean several branches. com.apple.application-bundle reaches public.directory
    // through com.apple.bundle, after the branch through com.apple.application has ended at
    // public.item.
    for (const char* parent : declaration->conformsTo) {
        if (conforms(QLatin1String(parent), target, depth + 1))
            return true;
    }
    return false;
}

}   // namespace

CFStringRef UTTypeCreatePreferredIdentifierForTag(CFStringRef tagClass, CFStringRef tag, CFStringRef conformingTo)
{
    if (!tag || !tagClass)
        return nullptr;
    const bool byExtension = tagClass->isEqualToString(kUTTagClassFilenameExtension);
    const bool byMIME = tagClass->isEqualToString(kUTTagClassMIMEType);
    if (!byExtension && !byMIME)
        return nullptr;
    const QString text = textOf(tag);
    // Both conditions must hold in the same row. "PNG" with public.data matches the png extension
    // and climbs to public.data, giving public.png. With com.apple.package the row fails the
    // climb, no other row has the tag, and the result is "dyn.ext.png:com.apple.package".
    for (const Declaration& d : declarations()) {
        if (matchesTag(byExtension ? d.extensions : d.mimeTypes, text) &&
            (!conformingTo || conforms(QLatin1String(d.identifier), textOf(conformingTo), 0)))
            return new NSString(QString::fromLatin1(d.identifier));
    }
    // Lowercasing gives "FOO" and "foo" the same identifier text. conforms() relies on this form:
    // the "dyn." prefix marks the type and the colon introduces its parent, so a change here must
    // be matched there.
    QString dynamic = QLatin1String(byExtension ? "dyn.ext." : "dyn.mime.") + text.toLower();
    if (conformingTo)
        dynamic += QLatin1Char(':') + textOf(conformingTo);
    return new NSString(dynamic);
}

Boolean UTTypeConformsTo(CFStringRef inUTI, CFStringRef inConformsToUTI)
{
    if (!inUTI || !inConformsToUTI)
        return false;
    return conforms(textOf(inUTI), textOf(inConformsToUTI), 0);
}

Boolean UTTypeEqual(CFStringRef inUTI1, CFStringRef inUTI2)
{
    // Compares the text only, so a dynamic identifier never equals a declared one. Two nil
    // arguments are not equal either.
    return inUTI1 && inUTI2 && textOf(inUTI1).compare(textOf(inUTI2), Qt::CaseInsensitive) == 0;
}

CFStringRef UTTypeCopyPreferredTagWithClass(CFStringRef inUTI, CFStringRef inTagClass)
{
    if (!inUTI || !inTagClass)
        return nullptr;
    const Declaration* declaration = find(textOf(inUTI));
    if (!declaration)
        return nullptr;
    // The last alternative is a temporary vector, so the whole expression yields a copy, and
    // binding it to a const reference keeps that copy alive until the end of the function. An
    // unknown tag class gives an empty list and so nil.
    const auto& tags = inTagClass->isEqualToString(kUTTagClassFilenameExtension) ? declaration->extensions
        : inTagClass->isEqualToString(kUTTagClassMIMEType)                       ? declaration->mimeTypes
                                                                                 : std::vector<const char*>();
    // For public.jpeg the extension is "jpg" and the MIME type "image/jpeg"; public.folder has
    // neither and gives nil.
    return tags.empty() ? nullptr : new NSString(QString::fromLatin1(tags.front()));
}

CFStringRef UTTypeCopyDescription(CFStringRef inUTI)
{
    if (!inUTI)
        return nullptr;
    const QString identifier = textOf(inUTI);
    if (const char* own = ownDescription(identifier))
        return new NSString(QString::fromLatin1(own));
    const Declaration* declaration = find(identifier);
    if (!declaration)
        return nullptr;
    static const QMimeDatabase database;
    // Takes the first MIME type that the database knows and has a comment for; for public.xml,
    // text/xml is tried only when application/xml gives nothing. Parents are not consulted, so
    // public.movie, without a MIME type or a name of its own, has no description.
    for (const char* mime : declaration->mimeTypes) {
        const QMimeType type = database.mimeTypeForName(QLatin1String(mime));
        if (type.isValid() && !type.comment().isEmpty())
            return new NSString(type.comment());
    }
    return nullptr;
}

std::vector<std::string> UTTypeDetail::extensionsConformingTo(const std::string& identifier)
{
    const QString wanted = QString::fromStdString(identifier);
    std::vector<std::string> extensions;
    for (const Declaration& declaration : declarations()) {
        // The climb runs from each row up to the wanted type, so subtypes at any distance are
        // found. For com.apple.package the result is app, plugin, rtfd, pendrel, pendspace.
        if (!conforms(QLatin1String(declaration.identifier), wanted, 0))
            continue;
        // The search through what was already collected drops repeats without disturbing table
        // order, which a sorted set would lose.
        for (const char* extension : declaration.extensions)
            if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
                extensions.emplace_back(extension);
    }
    return extensions;
}

std::string UTTypeDetail::mimeTypeOfFile(const std::string& path)
{
    struct stat info {};
    // stat follows links, so a link to a folder is reported as a folder and a dangling link gives
    // the empty string.
    if (::stat(path.c_str(), &info) != 0)
        return {};
    // Only a regular file's content is read: a FIFO would block.
    if (S_ISDIR(info.st_mode))
        return "inode/directory";
    if (!S_ISREG(info.st_mode))
        return "inode/special";
    const QString file = QString::fromStdString(path);
    static const QMimeDatabase database;
    // Qt falls back to application/octet-stream when neither name nor content is recognised, so an
    // existing regular file gets a non-empty answer.
    return database.mimeTypeForFile(file).name().toStdString();
}
