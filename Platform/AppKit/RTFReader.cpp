/*
 * Parses RTF bytes into an attributed string in two stages. run() walks the bytes with a stack of
 * groups, whose formatting is copied at an open brace and dropped at the close. Literal and
 * hex-escaped bytes collect until a flush decodes them by code page and hands them to text(),
 * which routes them by the group's destination. Body text becomes pieces, and paragraph ends
 * record where each paragraph's pieces begin. Attributes are built after the last byte, when the
 * font and colour tables have been read. A Reader serves one run, since it uses up its position
 * and keeps its tables.
 */
#include "Platform/AppKit/RTFReader.h"

#include "Platform/AppKit/Linux/FontConfig.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSParagraphStyle.h"
#include "Platform/AppKit/NSTextAttachment.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSFileWrapper.h"

#include <QString>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace RTFReader {

namespace {

// Where a group's text goes. Nested groups inherit it with the rest of the state, so pop()
// finishes a Graphic or FieldInstruction when the group around it has a different destination.
enum class Destination { Text, FontTable, ColorTable, Skip, Title, Author, Graphic, FieldInstruction };

// Character formatting in RTF's own terms, resolved by fontFor() and attributesFor() after
// parsing. text() merges neighbouring runs that compare equal, so a new field must take part in
// the comparison, as the defaulted operator ensures.
struct CharState {
    int font = -1;   // index into the font table; -1: the default
    // 24 half points are 12 points, the size \plain goes back to.
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    int underline = 0;   // NSUnderlineStyle
    bool strike = false;
    int foreground = 0;   // colour table index; 0: automatic
    int background = 0;
    int superscript = 0;
    bool operator==(const CharState&) const = default;
};

// A paragraph takes the state in force at its end, when endParagraph() copies it. A state equal to
// these defaults gets no paragraph style at all.
struct ParagraphState {
    NSTextAlignment alignment = NSNaturalTextAlignment;
    int leftIndent = 0;   // twips
    int firstIndent = 0;
    int rightIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int lineSpacing = 0;   // \sl: positive is a minimum height
    bool operator==(const ParagraphState&) const = default;
};

// What an open brace saves and the matching close brace restores.
struct Group {
    Destination destination = Destination::Text;
    CharState chars;
    ParagraphState paragraph;
    int unicodeSkip = 1;
    bool ignorableNext = false;   // \* seen at the group's start
    bool fieldResult = false;   // inside \fldrslt
};

struct FontEntry {
    std::string name;
    int codePage = 0;   // 0: the document's
};

// One piece of text with one character state.
struct Piece {
    QString text;
    CharState chars;
    QString link;
    NSTextAttachment* attachment = nullptr;   // retained
};

// Maps a \fcharset number to a code page, such as 204 to 1251 or 128 to 932. Zero, for charset 0
// and unlisted numbers, makes currentCodePage() use the document's page.
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 0:
        return 0;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 238:
        return 1250;
    case 222:
        return 874;
    default:
        return 0;
    }
}

// Decodes bytes with ICU and keeps one open converter per code page until it is destroyed.
class Converter {
public:
    ~Converter()
    {
        for (auto& [page, converter] : m_converters)
            if (converter)
                ucnv_close(converter);
    }
    // Falls back to Latin-1, one character per byte, when ICU has no converter for the page or
    // reports a failure, so the bytes still yield text.
    QString decode(const std::string& bytes, int codePage)
    {
        if (bytes.empty())
            return {};
        UConverter* converter = converterFor(codePage);
        if (!converter)
            return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
        // Two UTF-16 units per byte and some slack. If this were too small, ICU would report an
        // overflow and the Latin-1 fallback would replace the text.
        std::vector<UChar> out(bytes.size() * 2 + 4);
        UErrorCode status = U_ZERO_ERROR;
        // The converter is reused between calls; the reset drops any state an earlier run of bytes
        // left in it.
        ucnv_reset(converter);
        const int32_t written =
            ucnv_toUChars(converter, out.data(), int32_t(out.size()), bytes.data(), int32_t(bytes.size()), &status);
        if (U_FAILURE(status))
            return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
        return QString(reinterpret_cast<const QChar*>(out.data()), written);
    }

private:
    UConverter* converterFor(int codePage)
    {
        auto found = m_converters.find(codePage);
        if (found != m_converters.end())
            return found->second;
        // Pages outside the special cases follow the pattern at the end, so 1251 gives
        // "windows-1251".
        std::string name = codePage == 10000     ? "macintosh"
            : codePage == 437 || codePage == 850 ? "ibm-" + std::to_string(codePage)
            : codePage == 932                    ? "Shift_JIS"
            : codePage == 936                    ? "GBK"
            : codePage == 949                    ? "windows-949"
            : codePage == 950                    ? "Big5"
            : codePage == 874                    ? "windows-874"
                                                 : "windows-" + std::to_string(codePage);
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(name.c_str(), &status);
        if (U_FAILURE(status))
            converter = nullptr;
        // A failed open is stored as null, so it isn't tried again for later text in that page;
        // the destructor skips such entries.
        m_converters[codePage] = converter;
        return converter;
    }
    std::map<int, UConverter*> m_converters;
};

// One parse. It points into the caller's bytes and attachments without copying or retaining them,
// so both must outlive it.
class Reader {
public:
    Reader(const UInt8* bytes, size_t length, const NSFileWrapper* attachments)
        : m_p(bytes),
          m_end(bytes + length),
          m_attachments(attachments)
    {
    }
    ~Reader()
    {
        // Pieces hold attachments by plain pointer, so copying a piece adds no reference, and this
        // is the one release. Attachments in the result live on through the attribute dictionaries
        // that retain them.
        for (Piece& piece : m_pieces)
            NSRelease(piece.attachment);
    }

    NSAttributedString* run(NSDictionary** documentAttributes);

private:
    Group& group() { return m_stack.back(); }
    void push();
    void pop();
    void controlWord(const std::string& word, bool hasParameter, int parameter);
    void text(const QString& text);
    void flushBytes();
    void endParagraph();
    void skipGroup();
    int currentCodePage();
    NSDictionary* attributesFor(const Piece& piece, const ParagraphState& paragraph);
    NSFont* fontFor(const CharState& chars);

    const UInt8* m_p;
    const UInt8* m_end;
    const NSFileWrapper* m_attachments;
    std::vector<Group> m_stack;
    int m_skippedDepth = 0;
    // Used until \ansicpg, \mac or a similar word names another page.
    int m_documentCodePage = 1252;
    int m_defaultFont = 0;
    std::map<int, FontEntry> m_fonts;
    // -1 until \f opens an entry in the font table; a name or charset before that is dropped.
    int m_fontBeingRead = -1;
    std::string m_fontName;
    std::vector<NSColor*> m_colors;   // not retained: autoreleased, alive for the read
    int m_red = 0, m_green = 0, m_blue = 0;
    // Tells an entry without components, which means automatic, from black, whose components are
    // all given as 0.
    bool m_colorStarted = false;
    // Bytes wait here because one character may take several: in code page 932, \'83\'41 is a
    // single character and can't be decoded in halves.
    std::string m_pendingBytes;
    int m_skipCharacters = 0;   // after \uN
    bool m_skipAttachmentMark = false;
    QString m_title, m_author, m_graphicName, m_fieldInstruction, m_link;
    int m_graphicWidth = 0, m_graphicHeight = 0;

    std::vector<Piece> m_pieces;
    // Paragraph ends: for each paragraph, the index of its first piece and its style.
    std::vector<std::pair<size_t, ParagraphState>> m_paragraphs;
    // Index of the current paragraph's first piece; equal to m_pieces.size() while the paragraph
    // is empty.
    size_t m_paragraphStart = 0;
    Converter m_converter;
    // Keyed by font index, half points, bold and italic.
    std::map<std::tuple<int, int, bool, bool>, NSFont*> m_fontCache;
};

void Reader::push()
{
    // At the depth limit the group is passed over whole, close brace included, so no pop() comes
    // for it and the stack stays in step with the braces.
    if (int(m_stack.size()) >= kMaxDepth) {
        skipGroup();
        return;
    }
    // A copy rather than a reference, since push_back may move the stack's elements. The child
    // starts with the parent's formatting and destination, but \* applies to one group alone.
    Group next = m_stack.empty() ? Group() : group();
    next.ignorableNext = false;
    m_stack.push_back(next);
}

void Reader::pop()
{
    // Comes before the stack changes: the waiting bytes belong to the ending group's destination
    // and font.
    flushBytes();
    // The base group stays on the stack, because run() still reads its paragraph state for the
    // last paragraph.
    if (m_stack.size() <= 1) {
        // The document's own group ends; anything after it is not read.
        m_p = m_end;
        return;
    }
    const Group ended = group();
    m_stack.pop_back();
    switch (ended.destination) {
    case Destination::FontTable:
        if (m_fontBeingRead >= 0 && !m_fontName.empty() && group().destination == Destination::FontTable) {
            // An entry in a group of its own: {\f0\fswiss Helvetica;}
        }
        break;
    case Destination::Graphic:
        // Groups nested in the graphic close with the same destination around them, so the
        // attachment is made once, when the outermost one ends. It takes the surrounding group's
        // character state.
        if (group().destination != Destination::Graphic) {
            Piece piece;
            piece.chars = group().chars;
            piece.text = QString(QChar(NSAttachmentCharacter));
            NSFileWrapper* file = nullptr;
            if (m_attachments && m_attachments->fileWrappers())
                file = dynamic_cast<NSFileWrapper*>(
                    m_attachments->fileWrappers()->objectForKey(NSString::stringWithQString(m_graphicName.trimmed())));
            auto* attachment = new NSTextAttachment(file);
            // With no file of that name, the size comes from the group's \width and \height in
            // twentieths of a point: 640 by 480 becomes 32 by 24.
            if (!file && m_graphicWidth > 0 && m_graphicHeight > 0)
                attachment->setBounds(NSMakeRect(0, 0, m_graphicWidth / 20.0F, m_graphicHeight / 20.0F));
            piece.attachment = attachment;
            m_pieces.push_back(piece);
            m_skipAttachmentMark = true;
        }
        break;
    case Destination::FieldInstruction:
        // The instruction may be spread over nested groups, so it is read when the outermost one
        // closes.
        if (group().destination != Destination::FieldInstruction) {
            const QString instruction = m_fieldInstruction.trimmed();
            if (instruction.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) {
                // Skips the nine letters of HYPERLINK. A quoted target is cut from between its
                // quotes; without a closing quote mid() gets -1 and takes the rest, and an
                // unquoted target is kept whole.
                QString target = instruction.mid(9).trimmed();
                const qsizetype open = target.indexOf(u'"');
                if (open >= 0) {
                    const qsizetype close = target.indexOf(u'"', open + 1);
                    target = target.mid(open + 1, close > open ? close - open - 1 : -1);
                }
                // Stays set after this group so that text() can put it on the pieces of the
                // field's result.
                m_link = target;
            }
            m_fieldInstruction.clear();
        }
        break;
    default:
        break;
    }
    // Nested groups inherit the flag, so the link ends with the outermost result group and not at
    // the first inner close brace.
    if (ended.fieldResult && !group().fieldResult)
        m_link.clear();
}

// Expects the open brace to be consumed already and takes the close brace too, so a caller whose
// group is on the stack must remove that entry itself.
void Reader::skipGroup()
{
    // Past the matching close brace, counting nesting without recursion.
    int depth = 1;
    while (m_p < m_end && depth > 0) {
        const UInt8 c = *m_p++;
        // A backslash takes the next byte with it, so \{ and \} don't count as nesting.
        if (c == '\\' && m_p < m_end) {
            ++m_p;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
        }
    }
}

// The page of the current font, or of the default font while none is chosen. A font that isn't in
// the table or has page 0 gives the document's page.
int Reader::currentCodePage()
{
    auto found = m_fonts.find(group().chars.font >= 0 ? group().chars.font : m_defaultFont);
    if (found != m_fonts.end() && found->second.codePage)
        return found->second.codePage;
    return m_documentCodePage;
}

// Must run before a change of font, group or destination, since the bytes are decoded and routed
// by the state at this moment.
void Reader::flushBytes()
{
    if (m_pendingBytes.empty())
        return;
    std::string bytes;
    bytes.swap(m_pendingBytes);
    text(m_converter.decode(bytes, currentCodePage()));
}

// Routes text by the group's destination; body text alone gets past the switch and becomes pieces.
// Bytes still waiting must be flushed before a direct call, or the text would land out of order.
void Reader::text(const QString& added)
{
    Group& g = group();
    switch (g.destination) {
    case Destination::Text:
        break;
    case Destination::FontTable: {
        // Names end at a semicolon.
        const std::string bytes = added.toStdString();
        for (char c : bytes) {
            if (c == ';') {
                if (m_fontBeingRead >= 0) {
                    std::string name = m_fontName;
                    // A name of spaces alone ends up empty: the first erase gets npos and removes
                    // it all, and in the second npos + 1 wraps to 0. fontFor() then treats the
                    // font as unnamed.
                    name.erase(0, name.find_first_not_of(' '));
                    name.erase(name.find_last_not_of(' ') + 1);
                    m_fonts[m_fontBeingRead].name = name;
                }
                m_fontName.clear();
            } else {
                // A name may arrive over several calls, so it gathers in the member until its
                // semicolon.
                m_fontName += c;
            }
        }
        return;
    }
    case Destination::ColorTable:
        for (QChar c : added) {
            if (c == u';') {
                // An entry without components is stored as null to keep the indices right: in
                // ";\red255\green0\blue0;" entry 0 is null and \cf1 is red.
                m_colors.push_back(m_colorStarted ? NSColor::colorWithCalibratedRed(m_red / 255.0F, m_green / 255.0F,
                                                                                    m_blue / 255.0F, 1)
                                                  : nullptr);
                m_red = m_green = m_blue = 0;
                m_colorStarted = false;
            }
        }
        return;
    case Destination::Title:
        m_title += added;
        return;
    case Destination::Author:
        m_author += added;
        return;
    case Destination::Graphic:
        m_graphicName += added;
        return;
    case Destination::FieldInstruction:
        m_fieldInstruction += added;
        return;
    case Destination::Skip:
        return;
    }
    QString kept = added;
    // The character behind a graphic group, 0xAC or the attachment character, merely marks the
    // attachment's place and is dropped. The flag clears at the first body text either way, so a
    // later 0xAC stays as text.
    if (m_skipAttachmentMark && !kept.isEmpty()) {
        if (kept[0] == QChar(0xAC) || kept[0] == QChar(NSAttachmentCharacter))
            kept.remove(0, 1);
        m_skipAttachmentMark = false;
    }
    // Control characters are no text in RTF (raw bytes, \'00, \u1), and an
    // attachment character stands only for a graphic group's attachment:
    // what the writer could not give back is not read. Tabs and paragraph
    // ends stay.
    kept.removeIf(
        [](QChar c) { return (c.unicode() < 0x20 && c != u'\t' && c != u'\n') || c == QChar(NSAttachmentCharacter); });
    if (kept.isEmpty())
        return;
    // Extends the last piece when formatting and link match. The size test keeps the text after a
    // paragraph end from joining the previous paragraph's piece and taking its style; an
    // attachment's piece is not extended, so its attribute covers just its own character.
    if (!m_pieces.empty() && !m_pieces.back().attachment && m_pieces.back().chars == g.chars &&
        m_pieces.back().link == m_link && m_pieces.size() > m_paragraphStart) {
        m_pieces.back().text += kept;
        return;
    }
    Piece piece;
    piece.text = kept;
    piece.chars = g.chars;
    piece.link = m_link;
    m_pieces.push_back(piece);
}

void Reader::endParagraph()
{
    // A paragraph end inside a table, a title or a skipped group doesn't divide the body.
    if (group().destination != Destination::Text)
        return;
    // The newline belongs to the paragraph it ends, so it is added before the start index moves:
    // "a\par b" gives the pieces "a\n" and "b", with paragraph starts 0 and 1.
    text(QStringLiteral("\n"));
    m_paragraphs.emplace_back(m_paragraphStart, group().paragraph);
    m_paragraphStart = m_pieces.size();
}

// Applies one control word to the top group or the document. The order matters: destinations,
// skipped groups, \* groups, words special to the current destination, then formatting. Where the
// group is popped here, g refers to a removed element, so the method returns at once.
void Reader::controlWord(const std::string& word, bool hasParameter, int parameter)
{
    Group& g = group();
    // A toggle without a number turns on: \b gives 1 and \b0 gives 0.
    const int value = hasParameter ? parameter : 1;
    // Destinations first: they decide where the group's text goes.
    if (word == "fonttbl") {
        g.destination = Destination::FontTable;
        return;
    }
    if (word == "colortbl") {
        g.destination = Destination::ColorTable;
        return;
    }
    if (word == "title") {
        g.destination = Destination::Title;
        return;
    }
    if (word == "author") {
        g.destination = Destination::Author;
        return;
    }
    if (word == "NeXTGraphic") {
        g.destination = Destination::Graphic;
        m_graphicName.clear();
        m_graphicWidth = m_graphicHeight = 0;
        return;
    }
    if (word == "fldinst") {
        g.destination = Destination::FieldInstruction;
        return;
    }
    if (word == "fldrslt") {
        // The result is read as ordinary text under the current destination; the flag just lets
        // pop() know where the link ends.
        g.fieldResult = true;
        return;
    }
    static const char* const kSkipped[] = {
        "stylesheet",        "info",      "pict",      "header",   "footer",    "headerl",
        "headerr",           "footerl",   "footerr",   "footnote", "object",    "listtable",
        "listoverridetable", "rsidtbl",   "generator", "xmlnstbl", "themedata", "colorschememapping",
        "latentstyles",      "datastore", "filetbl",   "revtbl"};
    for (const char* skipped : kSkipped) {
        if (word == skipped) {
            // \info holds \title and \author groups: keep reading inside it.
            g.destination = word == "info" ? Destination::Skip : Destination::Skip;
            if (word != "info") {
                m_stack.back().destination = Destination::Skip;
                // skipGroup() reads past the close brace, so pop() won't run for this group and
                // its entry is removed here.
                skipGroup();
                m_stack.pop_back();
            }
            return;
        }
    }
    // A word that gets this far is none of the destinations tested above, so a \* before it drops
    // the whole group.
    if (g.ignorableNext) {
        g.ignorableNext = false;
        if (word != "fldinst" && word != "fldrslt") {
            // An optional destination we do not know: its group goes unread.
            skipGroup();
            m_stack.pop_back();
            return;
        }
    }
    if (g.destination == Destination::Skip && word != "title" && word != "author")
        return;
    if (g.destination == Destination::FontTable) {
        if (word == "f") {
            m_fontBeingRead = parameter;
            m_fontName.clear();
            // The bare lookup creates the entry, so the font is in the table even if no name
            // follows.
            m_fonts[parameter];
        } else if (word == "fcharset" && m_fontBeingRead >= 0) {
            m_fonts[m_fontBeingRead].codePage = codePageOfCharset(parameter);
        } else if (word == "cpg" && m_fontBeingRead >= 0) {
            m_fonts[m_fontBeingRead].codePage = parameter;
        }
        return;
    }
    // Components are clamped to 0 to 255 and held until text() meets the entry's semicolon.
    if (g.destination == Destination::ColorTable) {
        if (word == "red")
            m_red = std::clamp(parameter, 0, 255), m_colorStarted = true;
        else if (word == "green")
            m_green = std::clamp(parameter, 0, 255), m_colorStarted = true;
        else if (word == "blue")
            m_blue = std::clamp(parameter, 0, 255), m_colorStarted = true;
        return;
    }
    if (g.destination == Destination::Graphic) {
        if (word == "width")
            m_graphicWidth = parameter;
        else if (word == "height")
            m_graphicHeight = parameter;
        return;
    }
    CharState& c = g.chars;
    ParagraphState& p = g.paragraph;
    // Formatting changes the top group alone, so the close brace undoes it, while code page and
    // default font hold for the document. \fs without a positive number gives 24, and larger sizes
    // stop at 3276 half points, which is 1638 points.
    if (word == "ansi")
        m_documentCodePage = 1252;
    else if (word == "mac")
        m_documentCodePage = 10000;
    else if (word == "pc")
        m_documentCodePage = 437;
    else if (word == "pca")
        m_documentCodePage = 850;
    else if (word == "ansicpg" && hasParameter && parameter > 0)
        m_documentCodePage = parameter;
    else if (word == "deff")
        m_defaultFont = parameter;
    else if (word == "f")
        c.font = parameter;
    else if (word == "fs")
        c.halfPoints = hasParameter && parameter > 0 ? std::min(parameter, 3276) : 24;
    else if (word == "b")
        c.bold = value != 0;
    else if (word == "i")
        c.italic = value != 0;
    else if (word == "ul" || word == "ulw" || word == "uld" || word == "uldash" || word == "ulwave")
        c.underline = value != 0 ? NSUnderlineStyleSingle : NSUnderlineStyleNone;
    else if (word == "uldb")
        c.underline = value != 0 ? NSUnderlineStyleDouble : NSUnderlineStyleNone;
    else if (word == "ulth")
        c.underline = value != 0 ? NSUnderlineStyleThick : NSUnderlineStyleNone;
    else if (word == "ulnone")
        c.underline = NSUnderlineStyleNone;
    else if (word == "strike" || word == "striked")
        c.strike = value != 0;
    else if (word == "cf")
        c.foreground = parameter;
    else if (word == "cb" || word == "highlight")
        c.background = parameter;
    else if (word == "super")
        c.superscript = 1;
    else if (word == "sub")
        c.superscript = -1;
    else if (word == "nosupersub")
        c.superscript = 0;
    else if (word == "plain")
        c = CharState();
    else if (word == "pard")
        p = ParagraphState();
    else if (word == "ql")
        p.alignment = NSLeftTextAlignment;
    else if (word == "qr")
        p.alignment = NSRightTextAlignment;
    else if (word == "qc")
        p.alignment = NSCenterTextAlignment;
    else if (word == "qj")
        p.alignment = NSJustifiedTextAlignment;
    else if (word == "li")
        p.leftIndent = parameter;
    else if (word == "fi")
        p.firstIndent = parameter;
    else if (word == "ri")
        p.rightIndent = parameter;
    else if (word == "sb")
        p.spaceBefore = parameter;
    else if (word == "sa")
        p.spaceAfter = parameter;
    else if (word == "sl")
        p.lineSpacing = parameter;
    else if (word == "uc")
        g.unicodeSkip = std::clamp(parameter, 0, 16);
    else if (word == "u" && hasParameter) {
        flushBytes();
        const int code = parameter < 0 ? parameter + 65536 : parameter;
        text(QString(QChar(char16_t(code & 0xFFFF))));
        m_skipCharacters = g.unicodeSkip;
    } else if (word == "par" || word == "sect")
        endParagraph();
    else if (word == "line")
        text(QString(QChar::LineSeparator));
    else if (word == "tab")
        text(QStringLiteral("\t"));
    else if (word == "emdash")
        text(QString(QChar(0x2014)));
    else if (word == "endash")
        text(QString(QChar(0x2013)));
    else if (word == "bullet")
        text(QString(QChar(0x2022)));
    else if (word == "lquote")
        text(QString(QChar(0x2018)));
    else if (word == "rquote")
        text(QString(QChar(0x2019)));
    else if (word == "ldblquote")
        text(QString(QChar(0x201C)));
    else if (word == "rdblquote")
        text(QString(QChar(0x201D)));
    else if (word == "emspace" || word == "enspace" || word == "qmspace")
        text(QStringLiteral(" "));
}

// Tries the table's font name, then the face fontconfig offers, then the system font, and applies
// bold and italic to whichever was found. Called after parsing, so the font table is complete even
// if it came late.
NSFont* Reader::fontFor(const CharState& chars)
{
    const int index = chars.font >= 0 ? chars.font : m_defaultFont;
    const auto key = std::make_tuple(index, chars.halfPoints, chars.bold, chars.italic);
    if (auto found = m_fontCache.find(key); found != m_fontCache.end())
        return found->second;
    const double size = chars.halfPoints / 2.0;
    NSFont* font = nullptr;
    auto entry = m_fonts.find(index);
    if (entry != m_fonts.end() && !entry->second.name.empty()) {
        const std::string& name = entry->second.name;
        font = NSFont::fontWithName(NSString::stringWithUTF8String(name.c_str()), size);
        // Not installed: the face fontconfig offers in its place.
        if (!font)
            if (auto face = FontConfig::match(name, 80, 0))
                font = NSFont::fontWithName(NSString::stringWithUTF8String(face->postScriptName.c_str()), size);
    }
    if (!font)
        font = NSFont::systemFontOfSize(size);
    NSFontTraitMask traits = 0;
    if (chars.bold)
        traits |= NSBoldFontMask;
    if (chars.italic)
        traits |= NSItalicFontMask;
    if (traits)
        font = font->fontWithTraits(traits);
    // Stored with its traits applied, which is why bold and italic are part of the key.
    m_fontCache[key] = font;
    return font;
}

// Builds the dictionary for one piece. Attributes at their default are left out rather than set to
// zero; the font is set in each case.
NSDictionary* Reader::attributesFor(const Piece& piece, const ParagraphState& paragraph)
{
    NSMutableDictionary* attributes = NSMutableDictionary::dictionary();
    const CharState& c = piece.chars;
    attributes->setObject(fontFor(c), NSFontAttributeName);
    // Index 0 means automatic. It gives null, as do an index past the table and an entry without
    // components, and then no colour attribute is set.
    auto colorAt = [this](int index) -> NSColor* {
        return index > 0 && size_t(index) < m_colors.size() ? m_colors[size_t(index)] : nullptr;
    };
    if (NSColor* color = colorAt(c.foreground))
        attributes->setObject(color, NSForegroundColorAttributeName);
    if (NSColor* color = colorAt(c.background))
        attributes->setObject(color, NSBackgroundColorAttributeName);
    if (c.underline)
        attributes->setObject(NSNumber::numberWithInt(c.underline), NSUnderlineStyleAttributeName);
    if (c.strike)
        attributes->setObject(NSNumber::numberWithInt(NSUnderlineStyleSingle), NSStrikethroughStyleAttributeName);
    if (c.superscript)
        attributes->setObject(NSNumber::numberWithInt(c.superscript), NSSuperscriptAttributeName);
    if (!piece.link.isEmpty())
        attributes->setObject(NSString::stringWithQString(piece.link), NSLinkAttributeName);
    if (piece.attachment)
        attributes->setObject(piece.attachment, NSAttachmentAttributeName);
    if (!(paragraph == ParagraphState())) {
        auto* style = NSAutorelease(new NSMutableParagraphStyle);
        style->setAlignment(paragraph.alignment);
        style->setHeadIndent(paragraph.leftIndent / 20.0F);
        // RTF gives the first line's indent relative to the left one, while the style wants it
        // from the margin: \li720\fi-360 gives 36 points, and 18 for the first line.
        style->setFirstLineHeadIndent((paragraph.leftIndent + paragraph.firstIndent) / 20.0F);
        // Negative, because AppKit then measures the tail indent from the trailing margin.
        style->setTailIndent(-paragraph.rightIndent / 20.0F);
        style->setParagraphSpacingBefore(paragraph.spaceBefore / 20.0F);
        style->setParagraphSpacing(paragraph.spaceAfter / 20.0F);
        // Zero and negative values set no line height.
        if (paragraph.lineSpacing > 0)
            style->setMinimumLineHeight(paragraph.lineSpacing / 20.0F);
        attributes->setObject(style, NSParagraphStyleAttributeName);
    }
    return attributes;
}

// Returns null and leaves documentAttributes alone when the bytes don't begin as RTF; input that
// breaks off later still gives the text read so far. The string is made with new and not
// autoreleased here, unlike the document dictionary.
NSAttributedString* Reader::run(NSDictionary** documentAttributes)
{
    // RTF begins "{\rtf", white space before it allowed.
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\r' || *m_p == '\n'))
        ++m_p;
    if (m_end - m_p < 5 || std::memcmp(m_p, "{\\rtf", 5) != 0)
        return nullptr;
    // The document's own group is entered here, its brace consumed by the step below, so that
    // group() has an element from the first byte on.
    m_stack.push_back(Group());
    ++m_p;
    while (m_p < m_end) {
        const UInt8 c = *m_p++;
        if (c == '{') {
            flushBytes();
            push();
            continue;
        }
        if (c == '}') {
            pop();
            continue;
        }
        // Bare line breaks merely lay out the source; they are no text and don't count as fallback
        // characters.
        if (c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            if (m_skipCharacters > 0) {
                --m_skipCharacters;
                continue;
            }
            m_pendingBytes += char(c);
            continue;
        }
        if (m_p >= m_end)
            break;
        const UInt8 next = *m_p;
        if (next == '\'') {
            // \'hh: a byte in the code page.
            ++m_p;
            int byte = 0, digits = 0;
            // Takes at most two hex digits: \'e9 gives 14 * 16 + 9 = 233. Without a digit no byte
            // is added, though the escape still counts as a fallback character.
            while (digits < 2 && m_p < m_end && std::isxdigit(*m_p)) {
                byte = byte * 16 + (std::isdigit(*m_p) ? *m_p - '0' : (std::tolower(*m_p) - 'a' + 10));
                ++m_p;
                ++digits;
            }
            if (m_skipCharacters > 0) {
                --m_skipCharacters;
                continue;
            }
            if (digits > 0)
                m_pendingBytes += char(byte);
            continue;
        }
        if (!std::isalpha(next)) {
            ++m_p;
            if (m_skipCharacters > 0 && next != '{' && next != '}') {
                --m_skipCharacters;
                continue;
            }
            flushBytes();
            switch (next) {
            case '\\':
            case '{':
            case '}':
                text(QString(QChar(next)));
                break;
            case '~':
                text(QString(QChar(0xA0)));
                break;
            case '_':
                text(QString(QChar(0x2011)));
                break;
            case '*':
                // Takes effect at the group's next control word, in controlWord().
                group().ignorableNext = true;
                break;
            // A backslash before a line break means the same as \par.
            case '\r':
            case '\n':
                endParagraph();
                break;
            default:
                break;
            }
            continue;
        }
        std::string word;
        while (m_p < m_end && std::isalpha(*m_p) && word.size() < 32)
            word += char(*m_p++);
        // Letters beyond the 32 kept are consumed, so the rest of a long word doesn't end up in
        // the text.
        while (m_p < m_end && std::isalpha(*m_p))
            ++m_p;
        bool negative = false, hasParameter = false;
        long parameter = 0;
        if (m_p < m_end && *m_p == '-') {
            negative = true;
            ++m_p;
        }
        while (m_p < m_end && std::isdigit(*m_p)) {
            hasParameter = true;
            // Stops growing once it has nine digits, so the largest value is 999999999, which fits
            // an int. Further digits are consumed and ignored.
            if (parameter < 100000000)
                parameter = parameter * 10 + (*m_p - '0');
            ++m_p;
        }
        // One space after a control word is its delimiter; a second one is text.
        if (m_p < m_end && *m_p == ' ')
            ++m_p;
        const int value = int(negative ? -parameter : parameter);
        if (word == "bin") {
            // Binary data of that many bytes follows.
            flushBytes();
            // A negative count becomes 0, and one past the end stops at m_end. The data has to be
            // jumped over whole, since its bytes may look like braces or backslashes.
            m_p += std::min<long>(std::max(value, 0), m_end - m_p);
            continue;
        }
        if (m_skipCharacters > 0 && word != "u") {
            --m_skipCharacters;
            continue;
        }
        if (word != "u")
            flushBytes();
        controlWord(word, hasParameter, value);
        // Skipping a group in controlWord() may have removed the last entry, and group() needs
        // one.
        if (m_stack.empty())
            m_stack.push_back(Group());
    }
    flushBytes();

    // The last paragraph needs no \par.
    if (m_paragraphStart < m_pieces.size() || m_paragraphs.empty())
        m_paragraphs.emplace_back(m_paragraphStart, m_stack.empty() ? ParagraphState() : group().paragraph);
    auto* result = new NSMutableAttributedString;
    for (size_t i = 0; i < m_paragraphs.size(); ++i) {
        const size_t first = m_paragraphs[i].first;
        // A paragraph's pieces run up to the next paragraph's first piece, and the last
        // paragraph's to the end. An empty document has one paragraph without pieces and gives an
        // empty string.
        const size_t last = i + 1 < m_paragraphs.size() ? m_paragraphs[i + 1].first : m_pieces.size();
        for (size_t k = first; k < last; ++k) {
            const Piece& piece = m_pieces[k];
            auto* part = new NSAttributedString(NSString::stringWithQString(piece.text),
                                                attributesFor(piece, m_paragraphs[i].second));
            result->appendAttributedString(part);
            part->release();
        }
    }
    if (documentAttributes) {
        NSMutableDictionary* document = NSMutableDictionary::dictionary();
        // The type follows from whether the caller passed a wrapper, even if no graphic was found
        // in it.
        document->setObject(m_attachments ? NSRTFDTextDocumentType : NSRTFTextDocumentType,
                            NSDocumentTypeDocumentAttribute);
        if (!m_title.isEmpty())
            document->setObject(NSString::stringWithQString(m_title.trimmed()), NSTitleDocumentAttribute);
        if (!m_author.isEmpty())
            document->setObject(NSString::stringWithQString(m_author.trimmed()), NSAuthorDocumentAttribute);
        *documentAttributes = document;
    }
    return result;
}

}   // namespace

// Parses with a Reader that lives for this call alone; null bytes give null before one is made.
NSAttributedString* read(const UInt8* bytes, size_t length, const NSFileWrapper* attachments,
                         NSDictionary** documentAttributes)
{
    if (!bytes)
        return nullptr;
    Reader reader(bytes, length, attachments);
    return reader.run(documentAttributes);
}

}   // namespace RTFReader
