// NSText and NSTextView on a QTextEdit. The storage is the truth: edits made
// in code rebuild the editor's document from it (keeping the selection),
// the user's edits go from the document into the storage as they happen.
// Each storage character is one document position (a line break is the
// block boundary), so ranges carry over unchanged.
//
// A view that is neither editable nor selectable (an output, a label of
// many lines) has no editor: it keeps the document of its own, laid out
// when the text, its attributes or the width change, and drawRect: paints
// it. The editor's widgets (frame, viewport, scroll bars), its cursor and
// its selection would be paid at every change and every paint for nothing.
#include "Platform/AppKit/NSTextView.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSLayoutManager.h"
#include "Platform/AppKit/NSShadow.h"
#include "Platform/AppKit/NSTextContainer.h"
#include "Platform/AppKit/NSTextStorage.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/Qt/AppKitQt.h"
#include "Platform/AppKit/Qt/NSColorQt.h"
#include "Platform/AppKit/Qt/NSFontQt.h"
#include "Platform/AppKit/Qt/NSViewQt.h"
#include "Platform/AppKit/Qt/TextFormatQt.h"
#include "Platform/AppKit/Qt/TextLayoutQt.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreGraphics/CGQtBridge.h"
#include "Platform/Foundation/NSFileWrapper.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

NS_DEFINE_CLASS(NSText, NSView, NS_METHOD(NSText, "undo:", undo), NS_METHOD(NSText, "redo:", redo),
                NS_METHOD(NSText, "copy:", copy), NS_METHOD(NSText, "cut:", cut), NS_METHOD(NSText, "paste:", paste),
                NS_METHOD(NSText, "selectAll:", selectAll), NS_METHOD(NSText, "delete:", deleteSelection),
                NS_METHOD(NSText, "toggleRuler:", toggleRuler), NS_METHOD(NSText, "setDelegate:", setDelegate))
NS_DEFINE_CLASS(NSTextView, NSText)

NSString* const NSTextDidBeginEditingNotification = "NSTextDidBeginEditingNotification"_ns;
NSString* const NSTextDidChangeNotification = "NSTextDidChangeNotification"_ns;
NSString* const NSTextDidEndEditingNotification = "NSTextDidEndEditingNotification"_ns;
NSString* const NSTextViewDidChangeSelectionNotification = "NSTextViewDidChangeSelectionNotification"_ns;

namespace {

NSDictionary* defaultTypingAttributes()
{
    return NSDictionary::dictionary({{NSFontAttributeName, NSFont::systemFontOfSize(NSFont::systemFontSize())},
                                     {NSForegroundColorAttributeName, NSColor::blackColor()},
                                     {NSParagraphStyleAttributeName, NSParagraphStyle::defaultParagraphStyle()}});
}

// The editor of a text view; its margins are the container's inset and padding.
class Editor final : public QTextEdit {
public:
    using QTextEdit::QTextEdit;
    using QTextEdit::setViewportMargins;
};

// The text's shadow: its first character's, as the layout manager draws it.
const NSShadow* textShadow(NSTextStorage* storage)
{
    const auto* shadow = storage->length() > 0 ? dynamic_cast<const NSShadow*>(static_cast<const NSObject*>(
                                                     storage->attribute(NSShadowAttributeName, 0, nullptr)))
                                               : nullptr;
    return shadow && shadow->shadowColor() ? shadow : nullptr;
}

// The shadow as an effect on a widget that paints nothing but the text (the
// editor's viewport, or a drawing view without background). NSShadow's
// offset points up; Qt's y down. A widget with an effect of another kind
// (the view's alpha) keeps it: the drawing then casts the shadow itself.
void applyShadowEffect(QWidget* widget, const NSShadow* shadow)
{
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(widget->graphicsEffect());
    if (!shadow) {
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        if (widget->graphicsEffect())
            return;
        effect = new QGraphicsDropShadowEffect;
        widget->setGraphicsEffect(effect);
    }
    effect->setColor(NSColorQt::qColor(shadow->shadowColor(), Qt::transparent));
    effect->setBlurRadius(shadow->shadowBlurRadius());
    effect->setOffset(shadow->shadowOffset().width, -shadow->shadowOffset().height);
}

bool isBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

}   // namespace

struct NSText::Impl {
    QPointer<QTextEdit> editor;   // while selectable: a child of the view's widget, deleted with it
    // Without an editor: the document the view draws, and the selection it keeps.
    std::unique_ptr<QTextDocument> document;
    NSRange selection{0, 0};
    int layoutPasses = 0;   // of the drawn document, each time it was laid out
    bool mirroring = false;   // the document is being rebuilt from the storage
    bool takingUserEdit = false;   // a user edit is going into the storage
    int inEditorSignal = 0;   // the editor's signal is being answered
    bool editing = false;   // between textDidBeginEditing: and textDidEndEditing:
    QMetaObject::Connection contents, selectionChange;   // to the view, cut when it goes
    QPointer<QObject> events;   // the editor's event filter, gone with the view
    QMargins margins;   // last applied, so that an unchanged geometry costs no relayout
    int wrapWidth = -2;
    // The attributes last turned into a format, and that format: a view that
    // is given new text in the same style converts the style once.
    NSDictionary* formatAttributes = nullptr;
    QTextCharFormat format;
    // The drawn document holds one paragraph (and the empty one after its
    // line break: 2) in the style of formatAttributes; 0 any other text.
    // New text of the same kind in that style replaces the paragraph's.
    int plainMirror = 0;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { NSRelease(formatAttributes); }

    QTextDocument* shownDocument() const { return editor ? editor->document() : document.get(); }

    const QTextCharFormat& charFormat(NSDictionary* attributes)
    {
        if (!attributes) {
            format = TextFormatQt::charFormat(attributes);
            NSRelease(formatAttributes);
            formatAttributes = nullptr;
        } else if (attributes != formatAttributes && !(formatAttributes && attributes->isEqual(formatAttributes))) {
            format = TextFormatQt::charFormat(attributes);
            NSDictionary* copy = attributes->copy();
            NSRelease(formatAttributes);
            formatAttributes = copy;
        }
        return format;
    }

    void endEditing(NSText* view)
    {
        if (!editing)
            return;
        editing = false;
        view->postNotification("textDidEndEditing:", NSTextDidEndEditingNotification);
    }

    void makeEditor(NSText* view);
    void dropEditor(NSText* view);
    void mirror(NSText* view, QTextDocument* target);
    int layoutWidth(const NSText* view) const;
    void fitDocumentWidth(const NSText* view);
    void draw(NSText* view, NSRect dirtyRect);
};

namespace {

// The editor follows the view's widget and tells the view about its focus.
class EditorEvents final : public QObject {
public:
    EditorEvents(NSText* view, QTextEdit* editor) : QObject(editor), m_view(view), m_editor(editor) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_editor->parentWidget() && event->type() == QEvent::Resize)
            m_editor->setGeometry(m_editor->parentWidget()->rect());
        if (watched == m_editor && event->type() == QEvent::FocusIn) {
            if (NSWindow* window = m_view->window(); window && window->firstResponder() != m_view)
                window->makeFirstResponder(m_view);
        }
        if (watched == m_editor && event->type() == QEvent::FocusOut)
            m_view->textImpl()->endEditing(m_view);
        return QObject::eventFilter(watched, event);
    }

private:
    NSText* m_view;   // owns the editor
    QTextEdit* m_editor;
};

}   // namespace

// --- Life

NSText::NSText(NSRect frame)
    : NSView(frame),
      m_storage(new NSTextStorage),
      m_layoutManager(new NSLayoutManager),
      m_container(new NSTextContainer(NSMakeSize(frame.size.width, CGFLOAT_MAX_VALUE))),
      m_typingAttributes(NSRetain(defaultTypingAttributes())),
      m_backgroundColor(NSRetain(NSColor::whiteColor())),
      m_minSize(frame.size),
      m_text(std::make_unique<Impl>())
{
    m_container->setWidthTracksTextView(YES);
    m_layoutManager->addTextContainer(m_container);
    m_storage->addLayoutManager(m_layoutManager);

    m_text->makeEditor(this);
    applyBehaviour();
    applyGeometry();
}

// --- The editor, and the document drawn without one

namespace {

// Margins no geometry has: the next applyGeometry sets the real ones.
const QMargins kUnappliedMargins(-1, -1, -1, -1);

}   // namespace

void NSText::Impl::makeEditor(NSText* view)
{
    QWidget* host = view->impl()->widget;
    // The view's own shadow effect was the drawn document's.
    if (qobject_cast<QGraphicsDropShadowEffect*>(host->graphicsEffect()))
        host->setGraphicsEffect(nullptr);
    auto* made = new Editor(host);
    editor = made;
    made->setFrameShape(QFrame::NoFrame);
    made->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    made->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    made->setTabStopDistance(28);
    made->document()->setDocumentMargin(0);
    // Laid out for 72 dpi, as the layout manager and string drawing measure:
    // a point of the font is one pixel of the view, whatever the screen's dpi.
    made->document()->documentLayout()->setPaintDevice(NSFontQt::pointDevice());
    made->document()->setUndoRedoEnabled(false);
    made->setAutoFillBackground(false);
    made->viewport()->setAutoFillBackground(false);
    auto* filter = new EditorEvents(view, made);
    events = filter;
    host->installEventFilter(filter);
    made->installEventFilter(filter);
    made->setGeometry(host->rect());
    if (host->isVisible())
        made->show();

    contents = QObject::connect(made->document(), &QTextDocument::contentsChange, made,
                                [this, view](int position, int removed, int added) {
                                    if (mirroring)
                                        return;
                                    ++inEditorSignal;
                                    view->userEdited(NSUInteger(position), NSUInteger(removed), NSUInteger(added));
                                    --inEditorSignal;
                                });
    selectionChange = QObject::connect(made, &QTextEdit::selectionChanged, made, [this, view] {
        if (mirroring)
            return;
        ++inEditorSignal;
        view->postNotification("textViewDidChangeSelection:", NSTextViewDidChangeSelectionNotification);
        --inEditorSignal;
    });
    margins = kUnappliedMargins;
    wrapWidth = -2;
    if (!document)
        return;
    // The text drawn so far goes into the editor, with its selection.
    document.reset();
    const NSRange kept = selection;
    view->applyGeometry();
    view->textStorageEdited(NSMakeRange(0, view->m_storage->length()), 0);
    view->setSelectedRange(kept);
}

void NSText::Impl::dropEditor(NSText* view)
{
    QTextEdit* gone = editor;
    selection = view->selectedRange();
    endEditing(view);
    QObject::disconnect(contents);
    QObject::disconnect(selectionChange);
    delete events.data();
    editor = nullptr;
    // From the editor's own signal (a delegate told of an edit) it must
    // outlive the call; hidden, it shows nothing meanwhile.
    if (inEditorSignal > 0) {
        gone->hide();
        gone->deleteLater();
    } else {
        delete gone;
    }

    document = std::make_unique<QTextDocument>();
    plainMirror = 0;
    QTextDocument* made = document.get();
    made->setDocumentMargin(0);
    made->documentLayout()->setPaintDevice(NSFontQt::pointDevice());
    made->setUndoRedoEnabled(false);
    // What the editor gave its document: its font, its tabs and its wrapping.
    made->setDefaultFont(QApplication::font("QTextEdit"));
    QTextOption option = made->defaultTextOption();
    option.setTabStopDistance(28);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    made->setDefaultTextOption(option);
    QObject::connect(made->documentLayout(), &QAbstractTextDocumentLayout::update, made, [this] { ++layoutPasses; });
    margins = kUnappliedMargins;
    wrapWidth = -2;
    view->applyGeometry();
    fitDocumentWidth(view);
    view->textStorageEdited(NSMakeRange(0, view->m_storage->length()), 0);
}

NSText::~NSText()
{
    NSRelease(m_storage);
    NSRelease(m_layoutManager);
    NSRelease(m_container);
    NSRelease(m_typingAttributes);
    NSRelease(m_backgroundColor);
}

void NSText::dealloc()
{
    // The storage may outlive the view (a caller kept it).
    m_container->setTextView(nullptr);
    QObject::disconnect(m_text->contents);
    QObject::disconnect(m_text->selectionChange);
    delete m_text->events.data();
    NSView::dealloc();
}

NSTextView::NSTextView() : NSTextView(NSZeroRect) {}

NSTextView::NSTextView(NSRect frame) : NSText(frame)
{
    m_container->setTextView(this);
}

NSTextView::~NSTextView() = default;

// --- The editor's behaviour and geometry

void NSText::applyBehaviour()
{
    if (!m_selectable && m_text->editor)
        m_text->dropEditor(this);
    else if (m_selectable && !m_text->editor)
        m_text->makeEditor(this);
    QTextEdit* editor = m_text->editor;
    if (!editor)
        return;
    Qt::TextInteractionFlags flags = Qt::NoTextInteraction;
    if (m_editable)
        flags = Qt::TextEditorInteraction;
    else if (m_selectable)
        flags = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    // In this order: setReadOnly sets interaction flags of its own.
    editor->setReadOnly(!m_editable);
    editor->setTextInteractionFlags(flags);
    editor->setAcceptRichText(m_richText);
    editor->setFocusPolicy(m_selectable ? Qt::StrongFocus : Qt::NoFocus);
    editor->viewport()->setCursor(m_selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
    editor->document()->setUndoRedoEnabled(m_allowsUndo);
    // The view draws its own background (drawRect:); the editor stays clear.
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    editor->setPalette(palette);
    QTextCharFormat typing = TextFormatQt::charFormat(m_typingAttributes);
    editor->setCurrentCharFormat(typing);
}

void NSText::applyGeometry()
{
    auto* editor = static_cast<Editor*>(m_text->editor.data());
    QTextDocument* drawn = m_text->document.get();
    if (!editor && !drawn)
        return;
    const int padding = int(std::lround(m_container->lineFragmentPadding()));
    const int insetX = int(std::lround(m_inset.width)), insetY = int(std::lround(m_inset.height));
    const QMargins margins(insetX + padding, insetY, insetX + padding, insetY);
    if (margins != m_text->margins) {
        m_text->margins = margins;
        if (editor)
            editor->setViewportMargins(margins.left(), margins.top(), margins.right(), margins.bottom());
        else
            setNeedsDisplay(YES);
    }
    // -1: wrap at the view's width; 0: no wrapping; else the container's width.
    int wrapWidth = -1;
    if (!m_container->widthTracksTextView()) {
        const NSSize size = m_container->containerSize();
        wrapWidth = size.width >= CGFLOAT_MAX_VALUE / 2
            ? 0
            : int(std::lround(std::max<CGFloat>(1, size.width - 2 * m_container->lineFragmentPadding())));
    }
    if (wrapWidth == m_text->wrapWidth)
        return;
    m_text->wrapWidth = wrapWidth;
    if (!editor) {
        // As the editor's line wrap modes set its document.
        QTextOption option = drawn->defaultTextOption();
        option.setWrapMode(wrapWidth == 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
        drawn->setDefaultTextOption(option);
        m_text->fitDocumentWidth(this);
    } else if (wrapWidth < 0) {
        editor->setLineWrapMode(QTextEdit::WidgetWidth);
    } else if (wrapWidth == 0) {
        editor->setLineWrapMode(QTextEdit::NoWrap);
    } else {
        editor->setLineWrapMode(QTextEdit::FixedPixelWidth);
        editor->setLineWrapColumnOrWidth(wrapWidth);
    }
}

int NSText::Impl::layoutWidth(const NSText* view) const
{
    // The width of the editor's viewport: the view's widget less the margins.
    const int widget = view->impl()->widget->width() - margins.left() - margins.right();
    const int viewport = widget > 0 ? widget : int(view->frame().size.width) - margins.left() - margins.right();
    if (wrapWidth > 0)
        return wrapWidth;
    if (wrapWidth == 0) {
        // Unwrapped lines take their own widths, unless one is aligned.
        const QVariant aligned = document->documentLayout()->property("contentHasAlignment");
        if (aligned.userType() == QMetaType::Bool && !aligned.toBool())
            return 0;
    }
    return std::max(1, viewport);
}

void NSText::Impl::fitDocumentWidth(const NSText* view)
{
    // Setting the width lays the whole document out again, even when it is
    // the width it already has.
    if (document && document->textWidth() != qreal(layoutWidth(view)))
        document->setTextWidth(layoutWidth(view));
}

void NSText::setFrame(NSRect frame)
{
    NSView::setFrame(frame);
    if (m_container->widthTracksTextView())
        m_container->setContainerSize(
            NSMakeSize(frame.size.width - 2 * m_inset.width, m_container->containerSize().height));
    // The editor follows its widget's width; the drawn document follows the view's.
    m_text->fitDocumentWidth(this);
}

void NSText::setVerticallyResizable(BOOL flag)
{
    m_verticallyResizable = flag;
    sizeToFit();
}

void NSText::sizeToFit()
{
    // The container's padding and tracking may have been changed directly.
    applyGeometry();
    QTextEdit* editor = m_text->editor;
    QTextDocument* document = m_text->shownDocument();
    if (!editor)
        m_text->fitDocumentWidth(this);
    if (!m_verticallyResizable || !document)
        return;
    if (editor && m_text->wrapWidth < 0) {
        const int width = editor->viewport()->width() > 0
            ? editor->viewport()->width()
            : int(frame().size.width) - m_text->margins.left() - m_text->margins.right();
        // Setting the width lays the whole document out again, even when it
        // is the width it already has.
        if (document->textWidth() != qreal(std::max(1, width)))
            document->setTextWidth(std::max(1, width));
    }
    const CGFloat textHeight = CGFloat(std::ceil(document->size().height())) + 2 * m_inset.height;
    const CGFloat height = std::clamp(textHeight, m_minSize.height, std::max(m_minSize.height, m_maxSize.height));
    if (std::abs(height - frame().size.height) >= 0.5)
        setFrameSize(NSMakeSize(frame().size.width, height));
}

void NSText::drawRect(NSRect dirtyRect)
{
    CGFloat rgba[4];
    CGContextRef context =
        NSGraphicsContext::currentContext() ? NSGraphicsContext::currentContext()->CGContext() : nullptr;
    if (context && m_drawsBackground && m_backgroundColor && m_backgroundColor->getDrawingRGBA(rgba)) {
        CGContextSetRGBFillColor(context, rgba[0], rgba[1], rgba[2], rgba[3]);
        CGContextFillRect(context, dirtyRect);
    }
    if (!m_text->editor)
        m_text->draw(this, dirtyRect);
}

BOOL NSText::drawsNothing() const
{
    // With an editor the text is the editor's to paint.
    const bool background = m_drawsBackground && m_backgroundColor;
    return !background && (m_text->editor || m_storage->length() == 0);
}

void NSText::Impl::draw(NSText* view, NSRect dirtyRect)
{
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    if (!document || document->isEmpty() || !current)
        return;
    fitDocumentWidth(view);
    CGContextRef port = current->graphicsPort();
    const QWidget* widget = view->impl()->widget;
    const NSRect bounds = view->bounds();
    const bool flipped = view->isFlipped();
    // Where the editor's viewport would be, in the view's coordinates.
    const auto width = CGFloat(std::max(0, widget->width() - margins.left() - margins.right()));
    const auto height = CGFloat(std::max(0, widget->height() - margins.top() - margins.bottom()));
    const CGFloat top =
        flipped ? bounds.origin.y + CGFloat(margins.top()) : NSMaxY(bounds) - CGFloat(margins.top()) - height;
    const NSRect area = NSMakeRect(bounds.origin.x + CGFloat(margins.left()), top, width, height);
    const NSRect shown = CGRectIntersection(area, dirtyRect);
    if (CGRectIsNull(shown) || CGRectIsEmpty(shown))
        return;
    // The part to draw in the document's coordinates, y down from its top.
    const QRectF clip(shown.origin.x - area.origin.x,
                      flipped ? shown.origin.y - area.origin.y : NSMaxY(area) - NSMaxY(shown), shown.size.width,
                      shown.size.height);
    const CGPoint origin = CGPointMake(area.origin.x, flipped ? area.origin.y : NSMaxY(area));
    // The shadow is the widget's effect; drawn here only when the widget has another.
    const NSShadow* shadow = textShadow(view->m_storage);
    CGContextSaveGState(port);
    CGContextClipToRect(port, area);
    if (shadow && !qobject_cast<QGraphicsDropShadowEffect*>(widget->graphicsEffect()))
        shadow->set();
    CGContextDrawWithQPainter(port, area, [&](QPainter& painter) {
        painter.save();
        painter.setWorldTransform(TextLayoutQt::textTransform(painter.worldTransform(), origin, flipped));
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = QApplication::palette("QTextEdit");
        context.clip = clip;
        document->documentLayout()->draw(&painter, context);
        painter.restore();
    });
    CGContextRestoreGState(port);
}

BOOL NSText::becomeFirstResponder()
{
    if (m_text->editor && !m_text->editor->hasFocus())
        m_text->editor->setFocus(Qt::OtherFocusReason);
    return YES;
}

// --- The pointer

namespace {

// The event's point in the editor's viewport.
QPointF viewportPoint(NSText* view, QTextEdit* editor, NSEvent* event)
{
    const NSPoint inView = view->convertPoint(event->locationInWindow(), nullptr);
    const NSRect bounds = view->bounds();
    // The view is flipped: its bounds map onto its widget top down.
    const QPointF inWidget(inView.x - bounds.origin.x, inView.y - bounds.origin.y);
    QWidget* host = view->impl()->widget;
    return QPointF(editor->viewport()->mapFrom(host, inWidget.toPoint())) + (inWidget - QPointF(inWidget.toPoint()));
}

void sendPointer(NSText* view, QTextEdit* editor, NSEvent* event, QEvent::Type type)
{
    if (!editor || !editor->isEnabled())
        return;
    QWidget* viewport = editor->viewport();
    const QPointF local = viewportPoint(view, editor, event);
    const QPointF global = viewport->mapToGlobal(local);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::KeyboardModifiers modifiers = AppKitQt::qtModifiers(event->modifierFlags());
    QMouseEvent qt(type, local, global, button, held, modifiers);
    QCoreApplication::sendEvent(viewport, &qt);
}

}   // namespace

void NSText::mouseDown(NSEvent* event)
{
    QTextEdit* editor = m_text->editor;
    if (!editor || !m_selectable) {
        NSView::mouseDown(event);
        return;
    }
    if (!editor->hasFocus())
        editor->setFocus(Qt::MouseFocusReason);
    // Qt's second press of a double click is its own event (it selects the word).
    sendPointer(this, editor, event, event->clickCount() == 2 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress);
}

void NSText::mouseDragged(NSEvent* event)
{
    if (!m_text->editor || !m_selectable) {
        NSView::mouseDragged(event);
        return;
    }
    sendPointer(this, m_text->editor, event, QEvent::MouseMove);
}

void NSText::mouseUp(NSEvent* event)
{
    if (!m_text->editor || !m_selectable) {
        NSView::mouseUp(event);
        return;
    }
    sendPointer(this, m_text->editor, event, QEvent::MouseButtonRelease);
}

// --- Storage and editor

void NSText::textStorageEdited(NSRange, NSInteger)
{
    if (m_text->takingUserEdit)
        return;
    QTextEdit* editor = m_text->editor;
    if (!editor) {
        if (!m_text->document)
            return;
        m_text->mirror(this, m_text->document.get());
        const NSUInteger length = m_storage->length();
        NSRange& selection = m_text->selection;
        selection.location = std::min(selection.location, length);
        selection.length = std::min(selection.length, length - selection.location);
        applyShadowEffect(impl()->widget, m_drawsBackground ? nullptr : textShadow(m_storage));
        sizeToFit();
        setNeedsDisplay(YES);
        return;
    }
    const NSRange selection = selectedRange();
    m_text->mirror(this, editor->document());
    applyShadowEffect(editor->viewport(), textShadow(m_storage));
    setSelectedRange(selection);
    editor->setCurrentCharFormat(TextFormatQt::charFormat(m_typingAttributes));
    sizeToFit();
    setNeedsDisplay(YES);
}

namespace {

// The blocks the rebuild below makes of a paragraph of text with no stand-ins,
// perhaps ended by a line break as most output is: 1 or 2 (the empty one
// after the break); 0 for any other text.
int plainBlocks(const QString& text)
{
    const bool ended = text.endsWith(u'\n');
    const auto body = text.end() - (ended ? 1 : 0);
    const bool plain =
        std::none_of(text.begin(), body, [](QChar c) { return isBreak(c) || c == QChar(NSAttachmentCharacter); });
    return plain ? (ended ? 2 : 1) : 0;
}

}   // namespace

void NSText::Impl::mirror(NSText* view, QTextDocument* document)
{
    // Rebuild the document from the storage, as the layout manager lays it out.
    NSTextStorage* storage = view->m_storage;
    const QString& text = storage->string()->qString();
    NSRange run{0, 0};
    NSDictionary* only = storage->length() > 0 ? storage->attributesAtIndex(0, &run) : nullptr;
    const int blocks =
        !editor && document == this->document.get() && run.length == storage->length() && only ? plainBlocks(text) : 0;
    if (blocks > 0 && blocks == plainMirror && document->blockCount() == blocks && formatAttributes &&
        (only == formatAttributes || only->isEqual(formatAttributes))) {
        // A widget's new output in its usual style: the blocks and their
        // formats stay, the first one's text is replaced.
        mirroring = true;
        const QTextBlock first = document->begin();
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        cursor.setPosition(first.position() + first.length() - 1, QTextCursor::KeepAnchor);
        cursor.insertText(text.left(text.size() - (blocks - 1)), format);
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            block.layout()->setCacheEnabled(true);
        cursor.endEditBlock();
        mirroring = false;
        return;
    }
    mirroring = true;
    document->setUndoRedoEnabled(false);
    // One edit block: the document is laid out once, at its end, rather than
    // after the clearing and after every run and line inserted.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setBlockCharFormat(QTextCharFormat());
    bool firstBlock = true;
    storage->enumerateAttributesInRange(
        NSMakeRange(0, storage->length()), 0, [&](NSDictionary* attributes, NSRange range, BOOL*) {
            const QTextCharFormat format = charFormat(attributes);
            if (firstBlock) {
                cursor.setBlockFormat(TextFormatQt::blockFormat(attributes, 0));
                cursor.setBlockCharFormat(format);
                firstBlock = false;
            }
            QString pending;
            for (NSUInteger i = range.location; i < range.location + range.length; ++i) {
                const QChar c = text[qsizetype(i)];
                const bool crlf = c == u'\r' && qsizetype(i) + 1 < text.size() && text[qsizetype(i) + 1] == u'\n';
                if (isBreak(c) && !crlf) {
                    if (!pending.isEmpty())
                        cursor.insertText(pending, format);
                    pending.clear();
                    const NSUInteger next = i + 1 < storage->length() ? i + 1 : i;
                    cursor.insertBlock(TextFormatQt::blockFormat(storage->attributesAtIndex(next, nullptr), 0), format);
                } else if (crlf || c == QChar(NSAttachmentCharacter)) {
                    // One position each, so ranges still match the storage's.
                    pending += QChar(0x200B);
                } else {
                    pending += c;
                }
            }
            if (!pending.isEmpty())
                cursor.insertText(pending, format);
        });
    // A layout frees its shaped glyphs once laid out unless told to keep
    // them: each paint would shape the text again.
    if (!editor)
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            block.layout()->setCacheEnabled(true);
    cursor.endEditBlock();
    document->setUndoRedoEnabled(editor && view->m_allowsUndo);
    // The style of its one run is the last turned into a format.
    plainMirror = blocks;
    mirroring = false;
}

NSRect NSText::displayedLineRectForCharacter(NSUInteger index) const
{
    QTextEdit* editor = m_text ? m_text->editor.data() : nullptr;
    QTextDocument* document = m_text ? m_text->shownDocument() : nullptr;
    if (!document)
        return NSZeroRect;
    QTextCursor cursor(document);
    cursor.setPosition(std::clamp(int(index), 0, std::max(0, document->characterCount() - 1)));
    const QTextBlock block = cursor.block();
    const QTextLayout* layout = block.layout();
    const QRectF blockRect = document->documentLayout()->blockBoundingRect(block);
    QRectF line = blockRect;
    if (layout && layout->lineCount() > 0) {
        const QTextLine text = layout->lineForTextPosition(cursor.positionInBlock());
        const QRectF rect = (text.isValid() ? text : layout->lineAt(0)).rect();
        line = QRectF(blockRect.left(), blockRect.top() + rect.top(), blockRect.width(), rect.height());
    }
    // Document to view: the viewport's place in the editor, the editor's in
    // the view; without an editor, the margins.
    const QPoint offset = editor ? editor->viewport()->mapTo(editor->parentWidget(), QPoint(0, 0))
                                 : QPoint(m_text->margins.left(), m_text->margins.top());
    return NSMakeRect(CGFloat(line.left() + offset.x()), CGFloat(line.top() + offset.y()), CGFloat(line.width()),
                      CGFloat(line.height()));
}

void NSText::userEdited(NSUInteger location, NSUInteger removed, NSUInteger added)
{
    QTextEdit* editor = m_text->editor;
    QTextDocument* document = editor->document();
    // The document's last position is its closing boundary, which the
    // storage does not have.
    const NSUInteger documentLength = NSUInteger(std::max(0, document->characterCount() - 1));
    const NSUInteger length = m_storage->length();
    location = std::min(location, length);
    removed = std::min(removed, length - location);
    added = std::min(added, documentLength - std::min(location, documentLength));
    if (location + added > documentLength)
        added = documentLength - location;

    // The new text, with the attributes it has in the editor (rich) or the
    // typing attributes (plain).
    auto replacement = CFRef<NSMutableAttributedString*>::adopt(new NSMutableAttributedString);
    QTextBlock block = document->findBlock(int(location));
    NSUInteger position = location;
    const NSDictionary* base = length
        ? m_storage->attributesAtIndex(location > 0 ? location - 1 : std::min(location, length - 1), nullptr)
        : m_typingAttributes;
    while (position < location + added && block.isValid()) {
        const NSUInteger blockStart = NSUInteger(block.position());
        const NSUInteger blockEnd = blockStart + NSUInteger(block.length());   // with its boundary
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const NSUInteger start = NSUInteger(fragment.position());
            const NSUInteger end = start + NSUInteger(fragment.length());
            const NSUInteger from = std::max(start, position), to = std::min(end, location + added);
            if (from >= to)
                continue;
            const QString piece = fragment.text().mid(qsizetype(from - start), qsizetype(to - from));
            const NSDictionary* attributes = m_richText
                ? TextFormatQt::attributesOf(fragment.charFormat(), block.blockFormat(), base)
                : m_typingAttributes;
            auto run = CFRef<NSAttributedString*>::adopt(
                new NSAttributedString(NSString::stringWithQString(piece), attributes));
            replacement->appendAttributedString(run);
        }
        if (blockEnd - 1 < location + added && blockEnd - 1 >= position && block.next().isValid()) {
            // The boundary after the block is a line break of the storage.
            const NSDictionary* attributes = m_richText
                ? TextFormatQt::attributesOf(block.charFormat(), block.blockFormat(), base)
                : m_typingAttributes;
            auto run = CFRef<NSAttributedString*>::adopt(new NSAttributedString("\n"_ns, attributes));
            replacement->appendAttributedString(run);
        }
        position = blockEnd;
        block = block.next();
    }

    if (removed == 0 && replacement->length() == 0)
        return;
    m_text->takingUserEdit = true;
    m_storage->replaceCharactersInRange(NSMakeRange(location, removed), replacement.get());
    m_text->takingUserEdit = false;
    if (!m_text->editing) {
        m_text->editing = true;
        postNotification("textDidBeginEditing:", NSTextDidBeginEditingNotification);
    }
    postNotification("textDidChange:", NSTextDidChangeNotification);
    sizeToFit();
}

void NSText::postNotification(const char* selector, NSString* name)
{
    NSNotification* notification = NSNotification::notificationWithName(name, this);
    const SEL sel = sel_registerName(selector);
    if (m_delegate && m_delegate->respondsToSelector(sel))
        m_delegate->performSelector(sel, notification);
    NSNotificationCenter::defaultCenter()->postNotification(notification);
}

// --- Text

NSString* NSText::string() const
{
    return m_storage->string();
}

void NSText::setString(const NSString* string)
{
    auto text = CFRef<NSAttributedString*>::adopt(
        new NSAttributedString(string ? string : NSString::string(), m_typingAttributes));
    m_storage->setAttributedString(text);
}

void NSText::replaceCharactersInRange(NSRange range, const NSString* string)
{
    if (range.location > m_storage->length())
        return;
    range.length = std::min(range.length, m_storage->length() - range.location);
    const NSDictionary* attributes = m_storage->length()
        ? m_storage->attributesAtIndex(range.location > 0 ? range.location - 1 : 0, nullptr)
        : m_typingAttributes;
    auto text = CFRef<NSAttributedString*>::adopt(
        new NSAttributedString(string ? string : NSString::string(), m_richText ? attributes : m_typingAttributes));
    m_storage->replaceCharactersInRange(range, text.get());
}

void NSText::replaceCharactersInRangeWithRTF(NSRange range, const NSData* rtfData)
{
    if (range.location > m_storage->length())
        return;
    range.length = std::min(range.length, m_storage->length() - range.location);
    m_storage->replaceCharactersInRangeWithRTF(range, rtfData);
}

void NSText::replaceCharactersInRangeWithRTFD(NSRange range, const NSData* rtfdData)
{
    if (range.location > m_storage->length())
        return;
    range.length = std::min(range.length, m_storage->length() - range.location);
    m_storage->replaceCharactersInRangeWithRTFD(range, rtfdData);
}

NSData* NSText::RTFFromRange(NSRange range) const
{
    return m_storage->RTFFromRange(range, nullptr);
}

NSData* NSText::RTFDFromRange(NSRange range) const
{
    return m_storage->RTFDFromRange(range, nullptr);
}

BOOL NSText::readRTFDFromFile(const NSString* path)
{
    NSDictionary* documentAttributes = nullptr;
    auto text = CFRef<NSAttributedString*>::adopt(NSAttributedString::initWithPath(path, &documentAttributes));
    auto* type = documentAttributes
        ? dynamic_cast<NSString*>(documentAttributes->objectForKey(NSDocumentTypeDocumentAttribute))
        : nullptr;
    if (!text || !type || type->isEqualToString(NSPlainTextDocumentType))
        return NO;
    m_storage->setAttributedString(text);
    return YES;
}

BOOL NSText::writeRTFDToFile(const NSString* path, BOOL atomically) const
{
    const NSRange all = NSMakeRange(0, m_storage->length());
    NSString* extension = path ? path->pathExtension() : nullptr;
    if (extension && extension->compare("rtfd"_ns, NSCaseInsensitiveSearch) == NSOrderedSame) {
        NSFileWrapper* folder = m_storage->RTFDFileWrapperFromRange(all, nullptr);
        return folder && folder->writeToURL(NSURL::fileURLWithPath(path), 0, nullptr, nullptr);
    }
    NSData* rtf = RTFFromRange(all);
    return rtf && rtf->writeToFile(path, atomically);
}

// --- Attributes

NSFont* NSText::font() const
{
    if (m_storage->length()) {
        if (auto* font = dynamic_cast<NSFont*>(m_storage->attribute(NSFontAttributeName, 0, nullptr)))
            return font;
    }
    return dynamic_cast<NSFont*>(m_typingAttributes->objectForKey(NSFontAttributeName));
}

namespace {

NSDictionary* withAttribute(const NSDictionary* attributes, NSString* name, const NSObject* value)
{
    NSMutableDictionary* changed = NSMutableDictionary::dictionaryWithDictionary(attributes);
    if (value)
        changed->setObject(value, name);
    else
        changed->removeObjectForKey(name);
    return changed;
}

}   // namespace

void NSText::setFont(NSFont* font)
{
    if (!font)
        return;
    NSDictionary* typing = NSRetain(withAttribute(m_typingAttributes, NSFontAttributeName, font));
    NSRelease(m_typingAttributes);
    m_typingAttributes = typing;
    if (m_storage->length())
        m_storage->addAttribute(NSFontAttributeName, font, NSMakeRange(0, m_storage->length()));
    applyBehaviour();
}

void NSText::setFont(NSFont* font, NSRange range)
{
    if (!font || range.location > m_storage->length())
        return;
    range.length = std::min(range.length, m_storage->length() - range.location);
    if (range.length)
        m_storage->addAttribute(NSFontAttributeName, font, range);
}

NSColor* NSText::textColor() const
{
    if (m_storage->length()) {
        if (auto* color = dynamic_cast<NSColor*>(m_storage->attribute(NSForegroundColorAttributeName, 0, nullptr)))
            return color;
    }
    return dynamic_cast<NSColor*>(m_typingAttributes->objectForKey(NSForegroundColorAttributeName));
}

void NSText::setTextColor(NSColor* color)
{
    NSDictionary* typing = NSRetain(withAttribute(m_typingAttributes, NSForegroundColorAttributeName, color));
    NSRelease(m_typingAttributes);
    m_typingAttributes = typing;
    if (m_storage->length()) {
        if (color)
            m_storage->addAttribute(NSForegroundColorAttributeName, color, NSMakeRange(0, m_storage->length()));
        else
            m_storage->removeAttribute(NSForegroundColorAttributeName, NSMakeRange(0, m_storage->length()));
    }
    applyBehaviour();
}

NSTextAlignment NSText::alignment() const
{
    const NSDictionary* attributes =
        m_storage->length() ? m_storage->attributesAtIndex(0, nullptr) : m_typingAttributes;
    auto* style = dynamic_cast<NSParagraphStyle*>(attributes->objectForKey(NSParagraphStyleAttributeName));
    return style ? style->alignment() : NSNaturalTextAlignment;
}

void NSText::setAlignment(NSTextAlignment alignment)
{
    auto* old = dynamic_cast<NSParagraphStyle*>(m_typingAttributes->objectForKey(NSParagraphStyleAttributeName));
    auto style = CFRef<NSMutableParagraphStyle*>::adopt(old ? old->mutableCopy()
                                                            : NSParagraphStyle::defaultParagraphStyle()->mutableCopy());
    style->setAlignment(alignment);
    NSDictionary* typing = NSRetain(withAttribute(m_typingAttributes, NSParagraphStyleAttributeName, style.get()));
    NSRelease(m_typingAttributes);
    m_typingAttributes = typing;
    if (m_storage->length())
        m_storage->addAttribute(NSParagraphStyleAttributeName, style.get(), NSMakeRange(0, m_storage->length()));
}

// --- Behaviour

void NSText::setEditable(BOOL flag)
{
    m_editable = flag;
    if (flag)
        m_selectable = YES;
    applyBehaviour();
}

void NSText::setSelectable(BOOL flag)
{
    m_selectable = flag;
    if (!flag)
        m_editable = NO;
    applyBehaviour();
}

void NSText::setRichText(BOOL flag)
{
    if (m_richText == flag)
        return;
    m_richText = flag;
    if (!flag && m_storage->length()) {
        NSDictionary* first = m_storage->attributesAtIndex(0, nullptr);
        NSDictionary* typing = NSRetain(first);
        NSRelease(m_typingAttributes);
        m_typingAttributes = typing;
        m_storage->setAttributes(first, NSMakeRange(0, m_storage->length()));
    }
    applyBehaviour();
}

void NSText::setDrawsBackground(BOOL flag)
{
    m_drawsBackground = flag;
    // A drawn text's shadow is an effect on the whole view, which must not
    // shadow a background: with one the drawing casts it.
    if (!m_text->editor && m_text->document)
        applyShadowEffect(impl()->widget, flag ? nullptr : textShadow(m_storage));
    setNeedsDisplay(YES);
}

void NSText::setBackgroundColor(NSColor* color)
{
    NSRetain(color);
    NSRelease(m_backgroundColor);
    m_backgroundColor = color;
    setNeedsDisplay(YES);
}

// --- Selection

NSRange NSText::selectedRange() const
{
    if (!m_text->editor)
        return m_text->selection;
    const QTextCursor cursor = m_text->editor->textCursor();
    const NSUInteger start = NSUInteger(cursor.selectionStart()), end = NSUInteger(cursor.selectionEnd());
    const NSUInteger length = m_storage->length();
    return NSMakeRange(std::min(start, length), std::min(end, length) - std::min(start, length));
}

void NSText::setSelectedRange(NSRange range)
{
    const NSUInteger length = m_storage->length();
    const NSUInteger start = std::min(range.location, length);
    const NSUInteger end = std::min(start + std::min(range.length, length - start), length);
    if (!m_text->editor) {
        // Kept, not shown: as the editor tells of a selection that changed.
        const NSRange old = m_text->selection;
        m_text->selection = NSMakeRange(start, end - start);
        if ((old.location != start || old.length != end - start) && (old.length > 0 || end > start))
            postNotification("textViewDidChangeSelection:", NSTextViewDidChangeSelectionNotification);
        return;
    }
    QTextCursor cursor(m_text->editor->document());
    cursor.setPosition(int(start));
    cursor.setPosition(int(end), QTextCursor::KeepAnchor);
    m_text->editor->setTextCursor(cursor);
}

void NSText::selectAll(id)
{
    setSelectedRange(NSMakeRange(0, m_storage->length()));
}

// --- Actions

void NSText::undo(id)
{
    if (m_text->editor && m_allowsUndo)
        m_text->editor->undo();
}

void NSText::redo(id)
{
    if (m_text->editor && m_allowsUndo)
        m_text->editor->redo();
}

bool NSText::canUndo() const
{
    return m_text->editor && m_text->editor->document()->isUndoAvailable();
}

bool NSText::canRedo() const
{
    return m_text->editor && m_text->editor->document()->isRedoAvailable();
}

void NSText::copy(id)
{
    if (m_text->editor)
        m_text->editor->copy();
}

void NSText::cut(id)
{
    if (m_text->editor && m_editable)
        m_text->editor->cut();
}

void NSText::paste(id)
{
    if (m_text->editor && m_editable)
        m_text->editor->paste();
}

void NSText::deleteSelection(id)
{
    if (m_text->editor && m_editable)
        m_text->editor->textCursor().removeSelectedText();
}

// --- NSTextView

void NSTextView::setTextContainerInset(NSSize inset)
{
    m_inset = inset;
    applyGeometry();
    sizeToFit();
}

void NSTextView::setTypingAttributes(const NSDictionary* attributes)
{
    NSDictionary* typing = attributes ? attributes->copy() : NSRetain(defaultTypingAttributes());
    NSRelease(m_typingAttributes);
    m_typingAttributes = typing;
    applyBehaviour();
}

NSRange NSTextView::entireRange() const
{
    return NSMakeRange(0, m_storage->length());
}

void NSTextView::setAllowsUndo(BOOL flag)
{
    m_allowsUndo = flag;
    applyBehaviour();
}

void NSTextView::didChangeText()
{
    postNotification("textDidChange:", NSTextDidChangeNotification);
}

int NSTextDetail::drawnLayoutPasses(const NSText* view)
{
    return view && view->textImpl() && view->textImpl()->document ? view->textImpl()->layoutPasses : 0;
}
