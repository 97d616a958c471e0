/*
 * Loads one file into a text view and keeps the two in step. Setting the path or reloading goes
 * through readContents, which picks the kind from the file's type or its bytes, and then show,
 * which fills the storage. The monitor's reports use the same reader without alerts and replace
 * only text that has no unsaved edits. m_loading tells the storage callbacks that a change comes
 * from a load, and m_edited records the other changes. The monitor reaches the view through a link
 * object and is dropped before the view is freed.
 */
#include "Units/Cocoa/Controls/TextEditorView.h"

#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSTextStorage.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreServices/UTType.h"
#include "Platform/Foundation/NSError.h"
#include "Units/Cocoa/Controls/LineNumberRulerView.h"
#include "Units/Cocoa/Controls/UCellPanelEdit.h"
#include "Units/Cocoa/NSStringFileObjectUtilities.h"
#include "Units/Cocoa/NSStringPathUtilities.h"
#include "Units/UPathMonitor.h"

#include <cstring>

namespace {

constexpr double kMonitorLatency = 1.0;
// How much of a file without a known type is looked at to tell text.
constexpr NSUInteger kSniffLength = 4096;

// The monitor's delegate: it retains this link, which refers to the editor
// weakly, so the monitor keeps no closed editor alive.
class EditorMonitorLink : public NSObject {
    NS_DECLARE_CLASS(EditorMonitorLink, NSObject)
public:
    explicit EditorMonitorLink(NSTextEditorView* editor) : m_editor(editor) {}
    void pathChanged(id path)
    {
        // Null once the editor is freed, so a report that arrives late is dropped.
        if (NSTextEditorView* editor = m_editor.get())
            editor->directoryMonitorPathChanged(path);
    }

private:
    NSWeakReference<NSTextEditorView> m_editor;
};

NS_DEFINE_CLASS(EditorMonitorLink, NSObject, NS_METHOD(EditorMonitorLink, "directoryMonitorPathChanged:", pathChanged));

// Text in the encoding a byte-order mark or valid UTF-8 shows; failing
// those, ISO Latin 1 when `anyBytes`, which reads every byte.
NSString* decode(const NSData* data, NSStringEncoding* used, bool anyBytes)
{
    const auto* bytes = static_cast<const uint8_t*>(data->bytes());
    const NSUInteger length = data->length();
    // The size is kept apart because the UTF-16 marks have two bytes; their third is padding and
    // is not compared.
    struct Mark {
        uint8_t bytes[3];
        NSUInteger size;
        NSStringEncoding encoding;
    };
    const Mark marks[] = {{{0xEF, 0xBB, 0xBF}, 3, NSUTF8StringEncoding},
                          {{0xFF, 0xFE, 0}, 2, NSUTF16LittleEndianStringEncoding},
                          {{0xFE, 0xFF, 0}, 2, NSUTF16BigEndianStringEncoding}};
    for (const Mark& mark : marks)
        if (length >= mark.size && std::memcmp(bytes, mark.bytes, mark.size) == 0) {
            // The mark itself is left out of the text: the bytes EF BB BF 41 give the single
            // character A.
            NSString* text =
                NSAutorelease(NSString::createWithBytes(bytes + mark.size, length - mark.size, mark.encoding));
            if (text)
                *used = mark.encoding;
            // A mark settles the encoding: when the bytes after it do not decode, the result is
            // null and no other encoding is tried.
            return text;
        }
    // UTF-8 goes before Latin 1 because Latin 1 accepts anything: C3 A9 is one é here but would be
    // two characters there. A lone E9 is not valid UTF-8 and falls through to Latin 1, where it is
    // é.
    if (NSString* text = NSAutorelease(NSString::createWithBytes(bytes, length, NSUTF8StringEncoding))) {
        *used = NSUTF8StringEncoding;
        return text;
    }
    if (!anyBytes)
        return nullptr;
    NSString* text = NSAutorelease(NSString::createWithBytes(bytes, length, NSISOLatin1StringEncoding));
    if (text)
        *used = NSISOLatin1StringEncoding;
    return text;
}

bool looksLikeText(const NSData* data)
{
    // A zero byte within the first 4096 bytes counts as a sign of binary data; later bytes are not
    // looked at.
    const NSUInteger length = std::min(data->length(), kSniffLength);
    return std::memchr(data->bytes(), 0, length) == nullptr;
}

NSError* readError(const NSString* path, NSInteger code)
{
    NSString* description = code == NSFileReadNoSuchFileError
        ? NSString::stringWithFormat("The file \u201C%@\u201D couldn\u2019t be opened because there is no such file.",
                                     path->lastPathComponent())
        : NSString::stringWithFormat("The file \u201C%@\u201D couldn\u2019t be opened.", path->lastPathComponent());
    return NSError::errorWithDomain(
        NSCocoaErrorDomain, code,
        NSDictionary::dictionary({{NSFilePathErrorKey, path}, {NSLocalizedDescriptionKey, description}}));
}

}   // namespace

// The result of one read. On success the kind is Rich or Plain, since Other is settled as Plain by
// then, and just the matching text pointer is set. The texts are autoreleased, so they must be
// used before the pool drains.
struct NSTextEditorView::Contents {
    Kind kind = Kind::None;
    NSAttributedString* rich = nullptr;   // autoreleased
    NSString* plain = nullptr;   // autoreleased
    NSStringEncoding encoding = 0;
};

NS_DEFINE_CLASS(NSTextEditorView, NSTextView, NS_METHOD(NSTextEditorView, "awakeFromNib", awakeFromNib),
                NS_METHOD(NSTextEditorView, "directoryMonitorPathChanged:", directoryMonitorPathChanged),
                NS_METHOD(NSTextEditorView, "textStorageWillProcessEditing:", textStorageWillProcessEditing),
                NS_METHOD(NSTextEditorView, "textStorageDidProcessEditing:", textStorageDidProcessEditing));

NS_NIB_CLASS(NSTextEditorView,
             {"NSTextEditorView",
              [](const NSDictionary* properties) -> id {
                  (void)properties;
                  return new NSTextEditorView;
              },
              {}});

NSTextEditorView::NSTextEditorView() : NSTextView()
{
    setup();
}

NSTextEditorView::NSTextEditorView(NSRect frame) : NSTextView(frame)
{
    setup();
}

NSTextEditorView::~NSTextEditorView()
{
    NSRelease(m_lineNumberView);
    NSRelease(m_filePath);
}

void NSTextEditorView::dealloc()
{
    // Done while the view is still whole: the monitor is stopped and its link released before the
    // superclass tears the view down.
    dropMonitor();
    // A storage that outlives the view would otherwise keep calling a freed delegate. The
    // comparison leaves alone a delegate that someone else has set since.
    if (textStorage() && textStorage()->delegate() == this)
        textStorage()->setDelegate(nullptr);
    NSTextView::dealloc();
}

void NSTextEditorView::awakeFromNib()
{
    // The constructor has run setup already; repeating it is harmless, as it sets fixed values,
    // and it restores them if loading the nib changed any.
    setup();
}

void NSTextEditorView::setup()
{
    setAutomaticSpellingCorrectionEnabled(NO);
    setGrammarCheckingEnabled(NO);
    setContinuousSpellCheckingEnabled(NO);
    setAutomaticQuoteSubstitutionEnabled(NO);
    textStorage()->setDelegate(this);
}

void NSTextEditorView::setFilePath(const NSString* path)
{
    // The new path is taken before the old one is released, because the argument may be m_filePath
    // itself.
    NSString* copied = path ? NSRetain(NSString::stringWithString(path)) : nullptr;
    NSRelease(m_filePath);
    m_filePath = copied;
    reload();
    // The monitor follows the path.
    if (m_fileMonitor) {
        // Only a monitor that already exists is moved. When the new path has no file the monitor
        // is dropped, and watching resumes only through another call of setTrackExternalChanges.
        if (m_filePath && NSStringPathUtilities::doesFileExist(m_filePath))
            m_fileMonitor->Start(m_filePath, kMonitorLatency, 0);
        else
            dropMonitor();
    }
}

NSURL* NSTextEditorView::fileURL() const
{
    return m_filePath ? NSURL::fileURLWithPath(m_filePath) : nullptr;
}

NSStringEncoding NSTextEditorView::textEncoding() const
{
    // Saving in encoding 0 fails: what has no encoding of its own is UTF-8.
    return m_encoding ? m_encoding : NSUTF8StringEncoding;
}

NSTextEditorView::Kind NSTextEditorView::kindOfFile() const
{
    // Tested before plain text because the RTF type itself conforms to the text type; in the other
    // order RTF files would show their markup.
    if (NSStringFileObjectUtilities::conformsToUTIdentifier(m_filePath, kUTTypeRTF))
        return Kind::Rich;
    if (NSStringFileObjectUtilities::conformsToUTIdentifier(m_filePath, kUTTypeText))
        return Kind::Plain;
    // A script without an extension, or an extension of no known type: the
    // contents tell.
    NSString* extension = m_filePath->pathExtension();
    if (!extension || extension->length() == 0)
        return Kind::Other;
    auto identifier = CFRef<CFStringRef>::adopt(
        UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, extension, nullptr));
    // The system makes up a type starting with "dyn." for an extension nobody has declared, so
    // such a file is judged by its bytes. A declared type that is not text, such as that of a
    // .png, gives None and the file is not read.
    return identifier && identifier->hasPrefix("dyn."_ns) ? Kind::Other : Kind::None;
}

bool NSTextEditorView::readContents(Contents& contents, bool alertOnFailure) const
{
    contents = Contents();
    // A missing file, like a kind of None below, fails without an alert even when alerts are asked
    // for.
    if (!m_filePath || !NSStringPathUtilities::doesFileExist(m_filePath))
        return false;
    const Kind kind = kindOfFile();
    if (kind == Kind::None)
        return false;
    NSData* data = NSData::dataWithContentsOfFile(m_filePath);
    // Shared by the failures worth telling the user about. The alert is modal, which is why the
    // monitor's reports pass false for alertOnFailure.
    auto fail = [&](NSInteger code) {
        if (alertOnFailure)
            NSAlert::alertWithError(readError(m_filePath, code))->runModal();
        return false;
    };
    if (kind == Kind::Rich) {
        NSAttributedString* rich = data ? NSAutorelease(NSAttributedString::initWithRTF(data, nullptr)) : nullptr;
        // Tells a file that could not be read from one that was read but is not valid RTF.
        if (!rich)
            return fail(data ? NSFileReadCorruptFileError : NSFileReadUnknownError);
        contents.kind = Kind::Rich;
        contents.rich = rich;
        return true;
    }
    if (kind == Kind::Other) {
        NSStringEncoding used = 0;
        // Latin 1 is not allowed here: it would accept any bytes and so show binary data as text.
        // Failure stays silent, as the file may simply not be text.
        NSString* text = data && looksLikeText(data) ? decode(data, &used, false) : nullptr;
        if (!text)
            return false;
        contents.kind = Kind::Plain;
        contents.plain = text;
        contents.encoding = used;
        return true;
    }
    NSStringEncoding used = 0;
    // The type already says text, so Latin 1 may serve as the last resort and old 8-bit files
    // still open.
    NSString* text = data ? decode(data, &used, true) : nullptr;
    if (!text)
        return fail(NSFileReadUnknownError);
    contents.kind = Kind::Plain;
    contents.plain = text;
    contents.encoding = used;
    return true;
}

void NSTextEditorView::show(const Contents& contents)
{
    // Set around the storage changes because they run textStorageDidProcessEditing, which would
    // otherwise count the loaded text as an unsaved edit.
    m_loading = YES;
    if (contents.kind == Kind::Rich) {
        setRichText(YES);
        textStorage()->setAttributedString(contents.rich);
    } else {
        setRichText(NO);
        setString(contents.plain);
        // The rich branch sets no encoding; it relies on the callers having put m_encoding to 0
        // before show.
        m_encoding = contents.encoding;
    }
    m_loading = NO;
    m_edited = NO;
    if (m_lineNumberView)
        m_lineNumberView->updateThickness();
}

bool NSTextEditorView::equalsView(const Contents& contents) const
{
    // Compares the characters and whether both sides are rich or both plain; text attributes play
    // no part.
    NSString* shown = string();
    NSString* read = contents.kind == Kind::Rich ? contents.rich->string() : contents.plain;
    return shown && read && shown->isEqualToString(read) && (contents.kind == Kind::Rich) == bool(isRichText());
}

void NSTextEditorView::reload()
{
    // Cleared before the read, so after a failed one the old text stays in the view while
    // textEncoding answers UTF-8.
    m_encoding = 0;
    Contents contents;
    if (readContents(contents, true))
        show(contents);
}

void NSTextEditorView::directoryMonitorPathChanged(id path)
{
    (void)path;
    Contents contents;
    // A file caught half-written reads badly: the next change tells again.
    if (!readContents(contents, false))
        return;
    // Must come before the test of m_edited: when the owner saves typed text, the report arrives
    // with m_edited still YES, and this is where it is cleared.
    if (equalsView(contents)) {
        // The view's text was saved (by its owner, or the same edit outside).
        m_edited = NO;
        // The same characters may have been written in another encoding, so the encoding is taken
        // from the file even though the text stays.
        if (contents.kind == Kind::Plain)
            m_encoding = contents.encoding;
        return;
    }
    if (m_edited)
        return;   // unsaved edits win over the file
    m_encoding = 0;
    show(contents);
}

void NSTextEditorView::setTrackExternalChanges(BOOL flag)
{
    // Does nothing when a monitor exists already or there is no file to watch; a caller that sets
    // the path later must ask again.
    if (flag && !m_fileMonitor && m_filePath && NSStringPathUtilities::doesFileExist(m_filePath)) {
        m_monitorLink = new EditorMonitorLink(this);
        m_fileMonitor = TFileMonitor::Create();
        // The delegate is in place before Start so that no early report is missed.
        m_fileMonitor->SetDelegate(m_monitorLink);
        m_fileMonitor->Start(m_filePath, kMonitorLatency, 0);
    } else if (!flag) {
        dropMonitor();
    }
}

void NSTextEditorView::dropMonitor()
{
    TFileMonitor* monitor = m_fileMonitor;
    // Emptied first, so that code reached during Stop finds no monitor. The monitor is then
    // stopped and detached from the link before either is released.
    m_fileMonitor = nullptr;
    if (monitor) {
        monitor->Stop();
        monitor->SetDelegate(nullptr);
        monitor->Release();
    }
    NSRelease(m_monitorLink);
    m_monitorLink = nullptr;
}

void NSTextEditorView::setEnableLineNumbers(BOOL flag)
{
    (void)flag;   // callers always ask for them
    NSScrollView* scroll = enclosingScrollView();
    // Without a scroll view there is nowhere to put the ruler, so this must be called after the
    // view is placed in one.
    if (!scroll)
        return;
    // The ruler is made once and kept; a later call attaches the same one again.
    if (!m_lineNumberView)
        m_lineNumberView = new TLineNumberRulerView(scroll);
    m_lineNumberView->setClientView(this);
    scroll->setVerticalRulerView(m_lineNumberView);
    scroll->setHasHorizontalRuler(NO);
    scroll->setHasVerticalRuler(YES);
    scroll->setRulersVisible(YES);
    m_lineNumberView->updateThickness();
}

void NSTextEditorView::textStorageWillProcessEditing(id notification)
{
    (void)notification;
}

void NSTextEditorView::textStorageDidProcessEditing(id notification)
{
    (void)notification;
    // Changes of attributes come through here as well as typing, so restyling rich text also
    // counts as an unsaved edit.
    if (!m_loading)
        m_edited = YES;
    if (m_lineNumberView)
        m_lineNumberView->updateThickness();
}
