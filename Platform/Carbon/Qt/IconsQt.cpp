#include "Platform/Carbon/Qt/IconsQt.h"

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
#include <mutex>

namespace IconsQt {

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

}   // namespace

std::string iconNameForFile(const std::string& path)
{
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(QString::fromUtf8(path.c_str()));
    return (type.iconName().isEmpty() ? type.genericIconName() : type.iconName()).toStdString();
}

CGImageRef createImage(const std::string& name, int width, int height, Mode mode)
{
    const QIcon::Mode qtMode = mode == Mode::Selected ? QIcon::Selected
        : mode == Mode::Disabled                      ? QIcon::Disabled
                                                      : QIcon::Normal;
    const QSize pixels(width, height);
    QImage image = themeImage(name, pixels, qtMode);
    if (image.isNull())
        image = plainPage(pixels, qtMode);
    return CGImageCreateWithQImage(image);
}

}   // namespace IconsQt
