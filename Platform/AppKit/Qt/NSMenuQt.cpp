// Menus shown as QMenus, built afresh each time one pops up.
#include "Platform/AppKit/NSMenu.h"

#include "Platform/AppKit/ArrayOf.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/Qt/AppKitQt.h"
#include "Platform/AppKit/Qt/NSWindowQt.h"
#include "Platform/CoreGraphics/CGQtBridge.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidgetAction>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Allocated once and never destroyed, so it can still be used while other statics are being torn
// down.
std::optional<QRect>& nextAnchor()
{
    static auto* anchor = new std::optional<QRect>;
    return *anchor;
}

// Below the anchor where the menu fits, else above it; inside its screen.
QPoint placeAtAnchor(const QRect& anchor, const QSize& size)
{
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, the room is just the menu's size at the anchor.
    const QRect room = screen ? screen->geometry() : QRect(anchor.topLeft(), size);
    // QRect's bottom is its last row, so an anchor with top 10 and height 20 ends at 29 and the
    // menu starts at 30.
    QPoint point(anchor.left(), anchor.bottom() + 1);
    // The menu goes above only if it overflows below and fits above; when neither side has room it
    // stays below.
    if (point.y() + size.height() > room.bottom() + 1 && anchor.top() - size.height() >= room.top())
        point.setY(anchor.top() - size.height());
    // Shifted left until its right edge fits; a menu wider than the screen starts at the screen's
    // left edge.
    if (point.x() + size.width() > room.right() + 1)
        point.setX(std::max(room.left(), room.right() + 1 - size.width()));
    return point;
}

NSMenu::Presenter& presenter()
{
    static auto* current = new NSMenu::Presenter;
    return *current;
}

void tellDelegate(NSMenu* menu, const char* selector)
{
    const SEL sel = sel_registerName(selector);
    // Delegate methods are optional, so each is looked up by name before it is sent.
    id delegate = menu->delegate();
    if (delegate && delegate->respondsToSelector(sel))
        delegate->performSelector(sel, menu);
}

QString shortcutText(NSMenuItem* item)
{
    NSString* key = item->keyEquivalent();
    if (!key || key->length() == 0)
        return {};
    QString text = QString::fromUtf8(key->UTF8String());
    NSEventModifierFlags flags = item->keyEquivalentModifierMask();
    // An upper-case letter as the key stands for Shift as well, even if the mask doesn't contain
    // it: "S" is shown with Shift.
    if (text.size() == 1 && text.at(0).isUpper())
        flags |= NSEventModifierFlagShift;
    const int modifiers = int(AppKitQt::qtModifiers(flags).toInt());
    // An arrow or function key is its name ("Ctrl+Up"), not its private-use
    // character, which no font draws.
    if (text.size() == 1)
        if (const int named = AppKitQt::qtKeyForCharacter(text.at(0).unicode()))
            return QKeySequence(named | modifiers).toString(QKeySequence::NativeText);
    // Parsing the upper-case text yields the key's code, which is then joined with the modifiers
    // for the platform's own spelling.
    return QKeySequence(QKeySequence(text.toUpper())[0].key() | modifiers).toString(QKeySequence::NativeText);
}

QFont fontOf(const NSFont* font)
{
    QFont qfont = QApplication::font();
    if (font) {
        qfont.setFamily(QString::fromUtf8(font->familyName()->UTF8String()));
        // A point is one device-independent pixel, as in all the kit's text.
        qfont.setPixelSize(std::max(1, int(std::lround(font->pointSize()))));
    }
    return qfont;
}

// A view row: the view is the content of a borderless window of its own,
// whose widget sits in the menu for as long as it is open, so the view gets
// its clicks the way any window's views do.
struct ViewRow {
    NSMenuItem* item;   // retained
    NSWindow* window;   // owned
    QWidget* widget;
};

void addViewRow(QMenu* qmenu, NSMenuItem* item, std::vector<ViewRow>& rows)
{
    NSView* view = item->view();
    const NSSize size = view->frame().size;
    auto* window = new NSWindow(NSMakeRect(0, 0, size.width, size.height), NSWindowStyleMaskBorderless,
                                NSBackingStoreBuffered, NO);
    // The row owns the window and dropViewRows releases it, so closing must not release it as
    // well.
    window->setReleasedWhenClosed(NO);
    window->setContentView(view);
    QWidget* widget = window->impl()->widget;
    auto* container = new QWidget;
    container->setFixedSize(int(std::lround(size.width)), int(std::lround(size.height)));
    // The window's widget becomes a child of a plain container, which belongs to the action and
    // thus to the QMenu. It must be taken out again before the QMenu is destroyed, or Qt would
    // delete it along with the container.
    widget->setParent(container);
    widget->setGeometry(0, 0, container->width(), container->height());
    widget->show();
    auto* action = new QWidgetAction(qmenu);
    action->setDefaultWidget(container);
    action->setData(QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    qmenu->addAction(action);
    rows.push_back({NSRetain(item), window, widget});
}

// The views go back to their items, out of the menu's widgets.
void dropViewRows(std::vector<ViewRow>& rows)
{
    for (ViewRow& row : rows) {
        row.item->setHighlighted(NO);
        row.widget->hide();
        // Detaching saves the widget from being deleted with the QMenu; the NSWindow released
        // below still owns it.
        row.widget->setParent(nullptr);
        NSView* view = row.item->view();
        // The view is removed only if it is still in this row's window; by now it may have been
        // put elsewhere.
        if (view && view->window() == row.window) {
            // Leaving its superview may drop a reference, so the view is held until the window has
            // let go of it.
            NSRetain(view);
            view->removeFromSuperview();
            row.window->setContentView(nullptr);
            NSRelease(view);
        }
        NSRelease(row.window);
        NSRelease(row.item);
    }
    rows.clear();
}

// Fills the QMenu; the items stay reachable through each action's data.
void fill(QMenu* qmenu, NSMenu* menu, NSFont* font, std::vector<ViewRow>& rows)
{
    // The delegate may change the items, so it is told before update() and before the item list is
    // read.
    tellDelegate(menu, "menuNeedsUpdate:");
    menu->update();
    // A font given to popUp applies to the submenus too; without one each menu uses its own.
    NSFont* menuFont = font ? font : menu->font();
    if (menuFont)
        qmenu->setFont(fontOf(menuFont));
    for (NSMenuItem* item : arrayOf<NSMenuItem>(menu->itemArray())) {
        if (item->isHidden())
            continue;
        if (item->isSeparatorItem()) {
            qmenu->addSeparator();
            continue;
        }
        // A view stands for the whole row, so the item's title, image, state and submenu are not
        // used.
        if (item->view()) {
            addViewRow(qmenu, item, rows);
            continue;
        }
        QString title = QString::fromUtf8(item->title()->UTF8String());
        // Qt takes a single ampersand as a mnemonic mark, so "Cut & Paste" must be passed as "Cut
        // && Paste" to appear unchanged.
        title.replace('&', "&&");
        if (item->indentationLevel() > 0)
            title.prepend(QString(int(item->indentationLevel()) * 4, QChar(' ')));
        QAction* action = nullptr;
        if (NSMenu* submenu = item->submenu()) {
            QMenu* child = qmenu->addMenu(title);
            // Submenus are filled right away, not when they open, so their delegates are asked for
            // updates at this point as well.
            fill(child, submenu, font, rows);
            action = child->menuAction();
        } else {
            action = qmenu->addAction(title);
            const QString shortcut = shortcutText(item);
            // QMenu shows the text after a tab in its shortcut column. No QAction shortcut is set,
            // so this is display only.
            if (!shortcut.isEmpty())
                action->setText(title + '\t' + shortcut);
        }
        action->setEnabled(item->isEnabled());
        // Any state other than off, mixed included, is shown as a check mark.
        if (item->state() != NSControlStateValueOff) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (NSImage* image = item->image())
            if (CGImageRef pixels = image->CGImageForProposedRect(nullptr, nullptr, nullptr))
                action->setIcon(QIcon(QPixmap::fromImage(CGImageGetQImage(pixels))));
        if (item->toolTip())
            action->setToolTip(QString::fromUtf8(item->toolTip()->UTF8String()));
        // The pointer carries no reference, so the item must stay alive until popUp has read the
        // picked action.
        action->setData(QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    }
}

}   // namespace

void AppKitQt::setNextMenuAnchor(const QRect& anchor)
{
    // Holds for one pop-up: popUp takes the value and clears it.
    nextAnchor() = anchor;
}

void NSMenu::setPresenterForTesting(Presenter newPresenter)
{
    presenter() = std::move(newPresenter);
}

BOOL NSMenu::popUp(NSPoint screenLocation, NSView* view, NSFont* font)
{
    // The delegate or the item's action may let go of the menu or the view, so both are held until
    // the end.
    NSRetain(this);
    NSRetain(view);
    tellDelegate(this, "menuWillOpen:");
    NSMenuItem* chosen = nullptr;
    const std::optional<QRect> anchor = nextAnchor();
    // Cleared before the menu runs, so a pop-up opened meanwhile or later doesn't inherit this
    // position.
    nextAnchor().reset();
    // A presenter replaces the QMenu entirely and returns the chosen item itself; update() is
    // called here because fill() doesn't run.
    if (presenter()) {
        update();
        chosen = NSRetain(presenter()(this, screenLocation));
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMenu qmenu;
        std::vector<ViewRow> rows;
        fill(&qmenu, this, font, rows);
        // A view that draws its own highlight asks its item.
        QObject::connect(&qmenu, &QMenu::hovered, &qmenu, [&rows](QAction* hovered) {
            for (ViewRow& row : rows) {
                const BOOL now = hovered && hovered->data().value<quintptr>() == reinterpret_cast<quintptr>(row.item);
                if (now != row.item->isHighlighted()) {
                    row.item->setHighlighted(now);
                    if (NSView* view = row.item->view())
                        view->setNeedsDisplay(YES);
                }
            }
        });
        if (m_minimumWidth > 0)
            qmenu.setMinimumWidth(int(m_minimumWidth));
        // Set only while exec runs, because qmenu is a local and cancelTracking must not reach it
        // afterwards.
        m_tracking = &qmenu;
        const QPoint where =
            anchor ? placeAtAnchor(*anchor, qmenu.sizeHint()) : AppKitQt::toQtScreenPoint(screenLocation).toPoint();
        // exec runs its own event loop until the menu closes, and gives null when it is dismissed
        // without a choice.
        QAction* picked = qmenu.exec(where);
        m_tracking = nullptr;
        // View rows deal with their own clicks and are not reported as choices. The item is
        // retained here because the menu may change before its action is sent.
        if (picked && picked->data().isValid() && !qobject_cast<QWidgetAction*>(picked))
            chosen = NSRetain(reinterpret_cast<NSMenuItem*>(picked->data().value<quintptr>()));
        dropViewRows(rows);
    }
    tellDelegate(this, "menuDidClose:");
    // The menu has closed when the action goes, as on the platform.
    NSMenu* owner = chosen ? chosen->menu() : nullptr;
    // The item's own menu sends the action, which for a submenu's item is not this one. Without a
    // choice, or with an item that no longer has a menu, nothing is sent and the result is false.
    if (owner)
        owner->sendActionOfItem(chosen, view);
    NSRelease(chosen);
    NSRelease(view);
    NSRelease(this);
    return owner != nullptr;
}

void NSMenu::cancelTracking()
{
    // Closing the QMenu ends the exec in popUp, which then cleans up as usual.
    if (m_tracking)
        static_cast<QMenu*>(m_tracking)->close();
}

void NSMenu::cancelAllTracking()
{
    // Bounded: a popup that refuses to close stays the active one.
    for (int left = 32; left > 0; --left) {
        // Popups close from the innermost outwards: once the active one is gone, the one beneath
        // it becomes active.
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        popup->close();
    }
}
