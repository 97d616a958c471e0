// The top-level widget of a window: it paints the window's background,
// turns Qt's input into NSEvents for the window, and reports what the
// window manager did to it (moves, resizes, activation, hiding).
#pragma once

#include "Platform/AppKit/NSWindow.h"

#include <QImage>
#include <QWidget>

#include <span>
#include <vector>

class WindowWidget : public QWidget {
public:
    explicit WindowWidget(NSWindow* window);
    ~WindowWidget() override;
    NSWindow* window() const { return m_window; }
    // Set while the window itself moves or resizes the widget.
    bool applyingFrame = false;
    // Without a compositing manager a clear window paints what lies beneath
    // it itself. For the windows of the desktop, below and normal levels
    // (the widgets, the edit canvas) that is composed from what this process
    // knows, never read off the screen: the desktop (X11Compositing) and this
    // process's own windows beneath, rendered from their own content; so
    // neither another program's window nor a stale copy of ours shows
    // through. Above those (menus, popovers, the bar) it is what the screen
    // showed when the window came up. Taken before the window is shown, and
    // again when it moves, when the desktop or compositing changes and when a
    // window of ours beneath it changes; none while a compositor runs. False
    // when the window needs the screen beneath it and cannot read it while it
    // is shown.
    bool takeBackdrop(bool showing);
    // The backdrop in force (null while a compositor runs, none was taken or
    // the window renders for a capture), for the views' clears.
    QImage backdrop() const;
    // Where the backdrop was taken (root-window pixels), whether it was
    // composed from our windows, and those of them it shows (compared only:
    // they may be gone).
    const QRect& backdropArea() const { return m_backdropArea; }
    bool composedBackdrop() const { return m_composedBackdrop; }
    const std::vector<NSWindow*>& backdropWindows() const { return m_backdropWindows; }
    // Those of the windows that lie in the area.
    static std::vector<NSWindow*> overlapping(std::span<NSWindow* const> windows, const QRect& area);
    // The window's own pixels (its views over its background, no backdrop),
    // premultiplied, at the screen's pixel density.
    QImage renderOwn();
    // Shows or hides the content view's widget: without a compositor nothing
    // honours the window's opacity, so a window at alpha 0 shows only what
    // lies beneath it.
    void showContent();
    // A new native window in place of the shown one, at the same place.
    void recreate();
    // Where the window lies, in root-window pixels.
    QRect nativeArea() const;
    // Whether it keeps a backdrop in force (backdrop() is not null).
    bool keepsBackdrop() const;
    // What lies beneath the window changed in `area` (root-window pixels).
    // Windows of ours above it take their backdrops afresh (soon, once per
    // pass).
    static void beneathChanged(NSWindow* window, const QRect& area);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Drops go to the window's registered views (Qt/NSDraggingQt.cpp).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    void mouseButton(QMouseEvent* event, bool down);
    void keyEvent(QKeyEvent* event, bool down);
    // A move or resize the window manager or the user made: the window hears it.
    void geometryChangedOutside();
    NSPoint baseLocation(const QPointF& position) const;
    // devicePixelRatioF() of a window: its screen's, found without the
    // widget's own search for its screen.
    qreal screenRatio() const;
    void sendToCarbon(UInt32 kind, QMouseEvent* event, int clickCount);

    NSWindow* m_window;   // the owner
    qint64 m_shownAt = 0;   // when last shown, ms since the epoch
    QImage m_backdrop;   // in device pixels
    QRect m_backdropArea;   // where it was taken, root-window pixels
    bool m_composedBackdrop = false;
    std::vector<NSWindow*> m_backdropWindows;
    QRect m_shownArea;   // where it was last painted, root-window pixels
    mutable qreal m_ratio = 0;   // its screen's, read again when the screen changes; 0 unknown
    bool m_rendering = false;   // renderOwn() is at work
    Qt::KeyboardModifiers m_modifiers;
    QPointF m_lastPress;
    qint64 m_lastPressTime = 0;
    int m_clickCount = 0;
    Qt::MouseButton m_lastButton = Qt::NoButton;
};

struct NSWindow::Impl {
    WindowWidget* widget = nullptr;   // owned
    bool flagsApplied = false;
};
