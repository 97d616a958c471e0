// AppKit on Qt Widgets: the application, responders, views, windows,
// events, screens, menus, cursors, tracking areas and the animator proxies,
// with NSGraphicsContext, NSColor, NSFont and NSImage for drawing.
//
// The shape (details in each header):
// - NSApplication wraps the QApplication; its run is the one main loop.
// - Every NSView owns one private backing QWidget that paints by calling
//   drawRect: with a Core Graphics context in the view's own orientation;
//   the view hierarchy owns lifetime, never a Qt parent.
// - NSWindow owns one top-level widget; frames are in screen coordinates
//   (origin at the bottom left of the primary screen, y up), converted to
//   Qt's in Qt/AppKitQt.cpp alone. Levels become Qt flags and EWMH hints
//   (X11/X11WindowLevels.cpp); the desktop band is unmanaged and kept at the
//   bottom of the stack.
// - Events: Qt input becomes NSEvents that the window dispatches (hitTest:,
//   the view that took the mouse down, the first responder, tracking areas,
//   cursor rectangles, the main menu's key equivalents). Command is the Ctrl
//   key, Option Alt, Control the Super key, Shift Shift. Mouse events of a
//   window also go to its Carbon event target.
// - Delegates and actions go by selector name through the classes' method
//   tables; the few delegate methods whose arguments are not objects are C++
//   interfaces found with dynamic_cast (NSWindowDelegate).
// - Text views edit their text storage on a QTextEdit (NSTextView.h).
// - Documents (NSDocument.h, NSDocumentController.h) save in one step, a
//   whole file or folder written beside the old one and exchanged with it;
//   their questions are alerts through the presenter.
// - Alerts and file panels go through a presenter (PanelPresenter.h): Qt's
//   dialogs with a QApplication, else a headless one that tests program;
//   the shared colour and font panels hold Qt's dialogs.
// - Controls draw through their cells (NSCell.h), tables through their
//   columns' cells and the delegate's views (NSTableView.h); bezels and
//   knobs come from the desktop style (ControlDrawing.h).
// - Animations run on QuartzCore's player (Qt's animation timer); animator
//   proxies change the real property through the values between.
// - The desktop picture (NSWorkspace.h) is the desktop's own setting where
//   XDG_CURRENT_DESKTOP names one that keeps it (gsettings, Plasma's script
//   call, xfconf-query), else the X root window's pixmap.
//
// Knowingly different from the platform:
// - A window's frame is its client area: title bars are the window manager's.
// - Views are never scaled (bounds have the frame's size); layers are flags.
// - terminate: ends the loop that run started instead of exiting.
// - Menus are built afresh as QMenus each time they pop up; there is no menu
//   bar (NSMenu::menuBarHeight is 0), main-menu key equivalents still work.
// - The pasteboard is the desktop's clipboard through Qt's MIME data, types
//   mapped by CoreServices' type table; drags run on QDrag with the
//   draggingSession: callbacks emulated around it (NSDragging.h).
// - One desktop picture for every screen; the root window's is known only
//   when this program set it (NSWorkspace.h).
// Main thread only.
#pragma once

#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSAnimationContext.h"
#include "Platform/AppKit/NSAnimationEffect.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSColorPanel.h"
#include "Platform/AppKit/NSCursor.h"
#include "Platform/AppKit/NSDocument.h"
#include "Platform/AppKit/NSDocumentController.h"
#include "Platform/AppKit/NSDragging.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSFontManager.h"
#include "Platform/AppKit/NSFontPanel.h"
#include "Platform/AppKit/NSGeometry.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSOpenPanel.h"
#include "Platform/AppKit/NSPanel.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSResponder.h"
#include "Platform/AppKit/NSRunningApplication.h"
#include "Platform/AppKit/NSSavePanel.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSTextView.h"
#include "Platform/AppKit/NSTrackingArea.h"
#include "Platform/AppKit/NSValue.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSViewController.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/AppKit/NSWorkspace.h"
// Controls and cells, tables, scroll views.
#include "Platform/AppKit/NSBox.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSButtonCell.h"
#include "Platform/AppKit/NSCell.h"
#include "Platform/AppKit/NSClipView.h"
#include "Platform/AppKit/NSControl.h"
#include "Platform/AppKit/NSImageCell.h"
#include "Platform/AppKit/NSImageView.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSPopUpButtonCell.h"
#include "Platform/AppKit/NSProgressIndicator.h"
#include "Platform/AppKit/NSRulerView.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSScroller.h"
#include "Platform/AppKit/NSSegmentedControl.h"
#include "Platform/AppKit/NSSlider.h"
#include "Platform/AppKit/NSSliderCell.h"
#include "Platform/AppKit/NSSplitView.h"
#include "Platform/AppKit/NSStepper.h"
#include "Platform/AppKit/NSStepperCell.h"
#include "Platform/AppKit/NSTabView.h"
#include "Platform/AppKit/NSTabViewItem.h"
#include "Platform/AppKit/NSTableColumn.h"
#include "Platform/AppKit/NSTableRowView.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSTextFieldCell.h"
#include "Platform/AppKit/NSTokenField.h"
