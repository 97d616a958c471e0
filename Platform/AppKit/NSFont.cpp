#include "Platform/AppKit/NSFont.h"

#include "Platform/CoreFoundation/NSString.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>
#include <functional>

NS_DEFINE_CLASS(NSFont, NSObject)

namespace {

// Qt's font database answers only once a QGuiApplication exists.
bool haveFontDatabase()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The platform takes 0 and negative sizes as the default size; a size read
// from a preference file may also be no number at all.
double effectiveSize(double size)
{
    return std::isfinite(size) && size > 0 ? size : NSFont::kDefaultPointSize;
}

// The installed spelling of the family, or a null string when there is none.
QString installedFamily(const QString& name)
{
    if (name.isEmpty())
        return {};
    if (!haveFontDatabase())
        return name;
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families)
        if (family == name)
            return family;
    for (const QString& family : families)
        if (family.compare(name, Qt::CaseInsensitive) == 0)
            return family;
    return {};
}

}   // namespace

NSFont::NSFont(NSString* family, double size) : m_family(NSRetain(family)), m_size(size) {}

NSFont::~NSFont()
{
    NSRelease(m_family);
}

NSFont* NSFont::fontWithName(const NSString* fontName, double fontSize)
{
    if (!fontName)
        return nullptr;
    const QString family = installedFamily(fontName->qString());
    if (family.isNull())
        return nullptr;
    return NSAutorelease(new NSFont(NSString::stringWithQString(family), effectiveSize(fontSize)));
}

NSFont* NSFont::systemFontOfSize(double fontSize)
{
    QString family;
    if (haveFontDatabase())
        family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (family.isEmpty())
        family = QStringLiteral("Sans");
    return NSAutorelease(new NSFont(NSString::stringWithQString(family), effectiveSize(fontSize)));
}

BOOL NSFont::isEqual(const NSObject* other) const
{
    if (other == this)
        return YES;
    auto* font = dynamic_cast<const NSFont*>(other);
    return font && font->m_size == m_size && font->m_family->isEqualToString(m_family);
}

NSUInteger NSFont::hash() const
{
    return m_family->hash() ^ (std::hash<double>{}(m_size) << 1);
}

NSString* NSFont::copyDescription() const
{
    return new NSString(QStringLiteral("%1 %2pt").arg(m_family->qString()).arg(m_size));
}
