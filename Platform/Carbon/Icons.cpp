#include "Platform/Carbon/Icons.h"

#include "Platform/Carbon/FilesDetail.h"
#include "Platform/CoreGraphics/CGQtBridge.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

struct OpaqueIconRef {
    std::atomic<int> count{1};
    std::string name;
};

OSErr GetIconRefFromFileInfo(const FSRef* inRef, UniCharCount, const UniChar*, FSCatalogInfoBitmap,
                             const FSCatalogInfo*, IconServicesUsageFlags, IconRef* outIconRef, SInt16* outLabel)
{
    if (!outIconRef)
        return paramErr;
    *outIconRef = nullptr;
    FilesDetail::Item item;
    if (OSErr status = FilesDetail::resolve(inRef, item))
        return status;
    std::string name;
    if (S_ISDIR(item.info.st_mode)) {
        name = "folder";
    } else {
        static const QMimeDatabase database;
        const QMimeType type = database.mimeTypeForFile(QString::fromUtf8(item.path.c_str()));
        name = (type.iconName().isEmpty() ? type.genericIconName() : type.iconName()).toStdString();
    }
    auto* icon = new OpaqueIconRef;
    icon->name = name;
    *outIconRef = icon;
    if (outLabel)
        *outLabel = 0;
    return noErr;
}

OSErr AcquireIconRef(IconRef theIconRef)
{
    if (!theIconRef)
        return paramErr;
    theIconRef->count.fetch_add(1);
    return noErr;
}

OSErr ReleaseIconRef(IconRef theIconRef)
{
    if (!theIconRef)
        return paramErr;
    if (theIconRef->count.fetch_sub(1) == 1)
        delete theIconRef;
    return noErr;
}

namespace {

struct Registration {
    OSType creator;
    OSType type;
    IconRef icon;   // one reference of the table's
};

std::vector<Registration>& registrations()
{
    static auto* table = new std::vector<Registration>;
    return *table;
}

}   // namespace

OSErr RegisterIconRefFromFSRef(OSType creator, OSType iconType, const FSRef* iconFile, IconRef* theIconRef)
{
    if (!theIconRef)
        return paramErr;
    *theIconRef = nullptr;
    FilesDetail::Item item;
    if (OSErr status = FilesDetail::resolve(iconFile, item))
        return status;
    UnregisterIconRef(creator, iconType);
    auto* icon = new OpaqueIconRef;
    icon->name = item.path;
    registrations().push_back(Registration{creator, iconType, icon});
    AcquireIconRef(icon);
    *theIconRef = icon;
    return noErr;
}

namespace {

// The system's own icons by type, as the freedesktop.org icon naming
// standard names them.
const char* systemIconName(OSType iconType)
{
    static const struct {
        const char code[5];
        const char* name;
    } kIcons[] = {
        {"fldr", "folder"},         {"docu", "text-x-generic"},  {"APPL", "application-x-executable"},
        {"caut", "dialog-warning"}, {"stop", "dialog-error"},    {"note", "dialog-information"},
        {"trsh", "user-trash"},     {"ftrh", "user-trash-full"}, {"hdsk", "drive-harddisk"},
        {"cddr", "media-optical"},  {"help", "help-browser"},    {"home", "user-home"},
        {"desk", "user-desktop"},   {"srvr", "network-server"},  {"untd", "unknown"},
    };
    for (const auto& icon : kIcons)
        if (FOUR_CHAR_CODE(icon.code) == iconType)
            return icon.name;
    return nullptr;
}

}   // namespace

OSErr GetIconRef(SInt16, OSType creator, OSType iconType, IconRef* theIconRef)
{
    if (!theIconRef)
        return paramErr;
    *theIconRef = nullptr;
    for (const Registration& entry : registrations())
        if (entry.creator == creator && entry.type == iconType) {
            AcquireIconRef(entry.icon);
            *theIconRef = entry.icon;
            return noErr;
        }
    if (creator == kSystemIconsCreator)
        if (const char* name = systemIconName(iconType)) {
            auto* icon = new OpaqueIconRef;
            icon->name = name;
            *theIconRef = icon;
            return noErr;
        }
    return noSuchIconErr;
}

OSErr UnregisterIconRef(OSType creator, OSType iconType)
{
    auto& table = registrations();
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it->creator == creator && it->type == iconType) {
            ReleaseIconRef(it->icon);
            table.erase(it);
            return noErr;
        }
    return noSuchIconErr;
}

namespace IconsDetail {

std::string themeName(IconRef icon)
{
    return icon ? icon->name : std::string();
}

}   // namespace IconsDetail

namespace {

// The freedesktop.org icon folders (its icon theme standard): platforms
// with no desktop theme of their own, such as Qt's offscreen one, search
// only Qt's resources and name no theme.
void addFreedesktopSearchPaths()
{
    QStringList paths = QIcon::themeSearchPaths();
    QStringList wanted{QDir::homePath() + QLatin1String("/.icons")};
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + QLatin1String("/.local/share"));
    wanted << dataHome + QLatin1String("/icons");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& folder : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        wanted << folder + QLatin1String("/icons");
    bool added = false;
    for (const QString& folder : wanted)
        if (!paths.contains(folder) && QFileInfo(folder).isDir()) {
            paths << folder;
            added = true;
        }
    if (added)
        QIcon::setThemeSearchPaths(paths);
    // No theme at all: freedesktop.org's base theme, which every theme inherits.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("hicolor"));
}

// Desktops without a theme of their own (or with one that lacks mime-type
// icons, like hicolor) fall back to a full freedesktop theme when one is
// installed.
void chooseFallbackTheme()
{
    static std::once_flag once;
    std::call_once(once, [] {
        addFreedesktopSearchPaths();
        const QString fallback = QIcon::fallbackThemeName();
        if (!fallback.isEmpty() && fallback != QLatin1String("hicolor"))
            return;
        for (const char* theme : {"Adwaita", "breeze", "gnome", "oxygen", "Tango"}) {
            for (const QString& folder : QIcon::themeSearchPaths()) {
                if (QFileInfo::exists(QDir(folder).filePath(QLatin1String(theme) + QLatin1String("/index.theme")))) {
                    QIcon::setFallbackThemeName(QLatin1String(theme));
                    return;
                }
            }
        }
    });
}

QImage themeImage(const std::string& name, QSize pixels, QIcon::Mode mode)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    // A registered icon names its image file.
    if (!name.empty() && name.front() == '/') {
        const QIcon file(QString::fromStdString(name));
        if (!file.isNull())
            return file.pixmap(pixels, mode).toImage();
    }
    chooseFallbackTheme();
    QIcon icon = QIcon::fromTheme(QString::fromStdString(name));
    if (icon.isNull())
        icon = QIcon::fromTheme(name == "folder" ? QStringLiteral("folder") : QStringLiteral("text-x-generic"));
    if (icon.isNull())
        return {};
    return icon.pixmap(pixels, mode).toImage();
}

// A sheet of paper with a folded corner, for when no theme has an icon.
QImage plainPage(QSize pixels, QIcon::Mode mode)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = pixels.width(), h = pixels.height();
    const qreal fold = std::min(w, h) * 0.25;
    const QRectF page(w * 0.15, h * 0.05, w * 0.7, h * 0.9);
    QPainterPath outline;
    outline.moveTo(page.topLeft());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.bottomRight());
    outline.lineTo(page.bottomLeft());
    outline.closeSubpath();
    painter.setPen(QPen(QColor(120, 120, 120), std::max(1.0, std::min(w, h) / 32)));
    painter.setBrush(mode == QIcon::Disabled ? QColor(235, 235, 235) : QColor(250, 250, 250));
    painter.drawPath(outline);
    painter.drawLine(QPointF(page.right() - fold, page.top()), QPointF(page.right() - fold, page.top() + fold));
    painter.drawLine(QPointF(page.right() - fold, page.top() + fold), QPointF(page.right(), page.top() + fold));
    return image;
}

CGRect placeIcon(CGRect rect, IconAlignmentType align)
{
    if (align == kAlignNone)
        return rect;
    const CGFloat side = std::min(rect.size.width, rect.size.height);
    CGRect square = CGRectMake(rect.origin.x, rect.origin.y, side, side);
    switch (align & 0x0C) {
    case kAlignLeft:
        break;
    case kAlignRight:
        square.origin.x = rect.origin.x + rect.size.width - side;
        break;
    default:
        square.origin.x = rect.origin.x + (rect.size.width - side) / 2;
        break;
    }
    switch (align & 0x03) {
    case kAlignTop:
        square.origin.y = rect.origin.y + rect.size.height - side;
        break;
    case kAlignBottom:
        break;
    default:
        square.origin.y = rect.origin.y + (rect.size.height - side) / 2;
        break;
    }
    return square;
}

}   // namespace

OSStatus PlotIconRefInContext(CGContextRef inContext, const CGRect* inRect, IconAlignmentType inAlign,
                              IconTransformType inTransform, const RGBColor*, PlotIconRefFlags inFlags,
                              IconRef inIconRef)
{
    if (!inContext || !inRect || !inIconRef)
        return paramErr;
    const CGRect target = placeIcon(CGRectStandardize(*inRect), inAlign);
    if (CGRectIsEmpty(target) || (inFlags & kPlotIconRefNoImage))
        return noErr;
    // Rendered at the size it covers on the surface, so it stays crisp.
    const CGRect device = CGContextConvertRectToDeviceSpace(inContext, target);
    auto side = [](CGFloat extent) { return std::clamp(static_cast<int>(std::ceil(extent)), 1, 1024); };
    const QSize pixels(side(device.size.width), side(device.size.height));
    QIcon::Mode mode = QIcon::Normal;
    if (inTransform & kTransformSelected)
        mode = QIcon::Selected;
    if ((inTransform & 0xFF) == kTransformDisabled || (inTransform & 0xFF) == kTransformOffline)
        mode = QIcon::Disabled;
    QImage image = themeImage(inIconRef->name, pixels, mode);
    if (image.isNull())
        image = plainPage(pixels, mode);
    auto picture = CFRef<CGImageRef>::adopt(CGImageCreateWithQImage(image));
    CGContextDrawImage(inContext, target, picture);
    return noErr;
}
