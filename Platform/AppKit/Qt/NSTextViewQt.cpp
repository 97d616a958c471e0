// NSText and NSTextView on a QTextEdit. The storage is the truth: edits made
// in code rebuild the editor's document from it (keeping the selection),
// the user's edits go from the document into the storage as they happen.
// Each storage character is one document position (a line break is the
// block boundary), so ranges carry over unchanged.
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
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/Foundation/NSFileWrapper.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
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

// The text's shadow, its first character's as the layout manager draws it:
// an effect on the editor's viewport, which paints nothing but the text.
// NSShadow's offset points up; Qt's y down.
void applyTextShadow(QTextEdit* editor, NSTextStorage* storage)
{
    QWidget* viewport = editor->viewport();
    const auto* shadow = storage->length() > 0 ? dynamic_cast<const NSShadow*>(static_cast<const NSObject*>(
                                                     storage->attribute(NSShadowAttributeName, 0, nullptr)))
                                               : nullptr;
    if (!shadow || !shadow->shadowColor()) {
        if (viewport->graphicsEffect())
            viewport->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(viewport->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsDropShadowEffect;
        viewport->setGraphicsEffect(effect);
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
    QPointer<QTextEdit> editor;   // a child of the view's widget, deleted with it
    bool mirroring = false;   // the document is being rebuilt from the storage
    bool takingUserEdit = false;   // a user edit is going into the storage
    bool editing = false;   // between textDidBeginEditing: and textDidEndEditing:
    QMetaObject::Connection contents, selection;   // to the view, cut when it goes
    QPointer<QObject> events;   // the editor's event filter, gone with the view
    QMargins margins;   // last applied, so that an unchanged geometry costs no relayout
    int wrapWidth = -2;
    // The attributes last turned into a format, and that format: a view that
    // is given new text in the same style converts the style once.
    NSDictionary* formatAttributes = nullptr;
    QTextCharFormat format;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { NSRelease(formatAttributes); }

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

    QWidget* host = impl()->widget;
    auto* editor = new Editor(host);
    m_text->editor = editor;
    editor->setFrameShape(QFrame::NoFrame);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setTabStopDistance(28);
    editor->document()->setDocumentMargin(0);
    // Laid out for 72 dpi, as the layout manager and string drawing measure:
    // a point of the font is one pixel of the view, whatever the screen's dpi.
    editor->document()->documentLayout()->setPaintDevice(NSFontQt::pointDevice());
    editor->document()->setUndoRedoEnabled(false);
    editor->setAutoFillBackground(false);
    editor->viewport()->setAutoFillBackground(false);
    auto* events = new EditorEvents(this, editor);
    m_text->events = events;
    host->installEventFilter(events);
    editor->installEventFilter(events);
    editor->setGeometry(host->rect());

    m_text->contents = QObject::connect(
        editor->document(), &QTextDocument::contentsChange, editor, [this](int position, int removed, int added) {
            if (!m_text->mirroring)
                userEdited(NSUInteger(position), NSUInteger(removed), NSUInteger(added));
        });
    m_text->selection = QObject::connect(editor, &QTextEdit::selectionChanged, editor, [this] {
        if (!m_text->mirroring)
            postNotification("textViewDidChangeSelection:", NSTextViewDidChangeSelectionNotification);
    });
    applyBehaviour();
    applyGeometry();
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
    QObject::disconnect(m_text->selection);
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
    if (!editor)
        return;
    const int padding = int(std::lround(m_container->lineFragmentPadding()));
    const int insetX = int(std::lround(m_inset.width)), insetY = int(std::lround(m_inset.height));
    const QMargins margins(insetX + padding, insetY, insetX + padding, insetY);
    if (margins != m_text->margins) {
        m_text->margins = margins;
        editor->setViewportMargins(margins.left(), margins.top(), margins.right(), margins.bottom());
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
    if (wrapWidth < 0) {
        editor->setLineWrapMode(QTextEdit::WidgetWidth);
    } else if (wrapWidth == 0) {
        editor->setLineWrapMode(QTextEdit::NoWrap);
    } else {
        editor->setLineWrapMode(QTextEdit::FixedPixelWidth);
        editor->setLineWrapColumnOrWidth(wrapWidth);
    }
}

void NSText::setFrame(NSRect frame)
{
    NSView::setFrame(frame);
    if (m_container->widthTracksTextView())
        m_container->setContainerSize(
            NSMakeSize(frame.size.width - 2 * m_inset.width, m_container->containerSize().height));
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
    if (!m_verticallyResizable || !editor)
        return;
    if (m_text->wrapWidth < 0) {
        const int width = editor->viewport()->width() > 0
            ? editor->viewport()->width()
            : int(frame().size.width) - m_text->margins.left() - m_text->margins.right();
        // Setting the width lays the whole document out again, even when it
        // is the width it already has.
        if (editor->document()->textWidth() != qreal(std::max(1, width)))
            editor->document()->setTextWidth(std::max(1, width));
    }
    const CGFloat textHeight = CGFloat(std::ceil(editor->document()->size().height())) + 2 * m_inset.height;
    const CGFloat height = std::clamp(textHeight, m_minSize.height, std::max(m_minSize.height, m_maxSize.height));
    if (std::abs(height - frame().size.height) >= 0.5)
        setFrameSize(NSMakeSize(frame().size.width, height));
}

void NSText::drawRect(NSRect dirtyRect)
{
    if (!m_drawsBackground || !m_backgroundColor)
        return;
    CGFloat rgba[4];
    if (!m_backgroundColor->getDrawingRGBA(rgba))
        return;
    CGContextRef context =
        NSGraphicsContext::currentContext() ? NSGraphicsContext::currentContext()->CGContext() : nullptr;
    if (!context)
        return;
    CGContextSetRGBFillColor(context, rgba[0], rgba[1], rgba[2], rgba[3]);
    CGContextFillRect(context, dirtyRect);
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
    if (m_text->takingUserEdit || !m_text->editor)
        return;
    // Rebuild the document from the storage, as the layout manager lays it out.
    QTextEdit* editor = m_text->editor;
    const NSRange selection = selectedRange();
    m_text->mirroring = true;
    QTextDocument* document = editor->document();
    document->setUndoRedoEnabled(false);
    // One edit block: the document is laid out once, at its end, rather than
    // after the clearing and after every run and line inserted.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setBlockCharFormat(QTextCharFormat());
    const QString& text = m_storage->string()->qString();
    bool firstBlock = true;
    m_storage->enumerateAttributesInRange(
        NSMakeRange(0, m_storage->length()), 0, [&](NSDictionary* attributes, NSRange range, BOOL*) {
            const QTextCharFormat format = m_text->charFormat(attributes);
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
                    const NSUInteger next = i + 1 < m_storage->length() ? i + 1 : i;
                    cursor.insertBlock(TextFormatQt::blockFormat(m_storage->attributesAtIndex(next, nullptr), 0),
                                       format);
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
    cursor.endEditBlock();
    document->setUndoRedoEnabled(m_allowsUndo);
    m_text->mirroring = false;
    applyTextShadow(editor, m_storage);
    setSelectedRange(selection);
    editor->setCurrentCharFormat(TextFormatQt::charFormat(m_typingAttributes));
    sizeToFit();
    setNeedsDisplay(YES);
}

NSRect NSText::displayedLineRectForCharacter(NSUInteger index) const
{
    QTextEdit* editor = m_text ? m_text->editor.data() : nullptr;
    if (!editor)
        return NSZeroRect;
    QTextDocument* document = editor->document();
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
    // Document to view: the viewport's place in the editor, the editor's in the view.
    const QPoint offset = editor->viewport()->mapTo(editor->parentWidget(), QPoint(0, 0));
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
        return NSMakeRange(0, 0);
    const QTextCursor cursor = m_text->editor->textCursor();
    const NSUInteger start = NSUInteger(cursor.selectionStart()), end = NSUInteger(cursor.selectionEnd());
    const NSUInteger length = m_storage->length();
    return NSMakeRange(std::min(start, length), std::min(end, length) - std::min(start, length));
}

void NSText::setSelectedRange(NSRange range)
{
    if (!m_text->editor)
        return;
    const NSUInteger length = m_storage->length();
    const NSUInteger start = std::min(range.location, length);
    const NSUInteger end = std::min(start + std::min(range.length, length - start), length);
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
