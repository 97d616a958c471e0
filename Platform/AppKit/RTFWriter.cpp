/*
 * Turns a range of an attributed string into RTF in one pass over its attribute runs. The body is
 * built first: each piece of a run asks the shared tables for its font and colour numbers, which
 * adds an entry at first use, and helpers supply paragraph controls and escaped text. RTF wants
 * those tables ahead of the body, yet they are complete only after the walk, so the header is put
 * together last and the body appended to it.
 */
#include "Platform/AppKit/RTFWriter.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSParagraphStyle.h"
#include "Platform/AppKit/NSTextAttachment.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSFileWrapper.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace RTFWriter {

namespace {

// Null when the attribute is absent or holds an object of another class, so callers treat a value
// of the wrong type like a missing one.
template <class T>
T* value(const NSDictionary* attributes, NSString* name)
{
    return dynamic_cast<T*>(attributes->objectForKey(name));
}

// A twip is a twentieth of a point: 12.5 points give 250.
int twips(CGFloat points)
{
    return static_cast<int>(std::lround(points * 20.0));
}

// Line feeds and carriage returns are dropped here with the other control characters, so write
// splits the text at them first and emits \par itself.
std::string escapedText(const QString& text)
{
    std::string out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else if (c == '\t') {
            // The space ends the control word and is swallowed by the reader; without it a
            // following letter would be read as part of the word.
            out += "\\tab ";
        } else if (c == 0x2028) {
            out += "\\line\n";
        } else if (c >= 0x20 && c < 0x80) {
            out += char(c);
        } else if (c < 0x20) {
            // Other control characters carry nothing RTF can hold.
        } else {
            out += "\\u" + std::to_string(int16_t(c)) + "?";
        }
    }
    return out;
}

// Entries are only ever appended, so a number already written into the body keeps its meaning.
// Fonts count from 0, colours from 1.
struct Tables {
    std::vector<std::string> fonts;
    std::vector<std::array<int, 3>> colors;   // index 0 of the written table is "automatic"

    int font(const NSFont* f)
    {
        const std::string name = f ? f->fontName()->UTF8String() : "";
        auto found = std::find(fonts.begin(), fonts.end(), name);
        if (found != fonts.end())
            return int(found - fonts.begin());
        fonts.push_back(name);
        return int(fonts.size() - 1);
    }
    int color(const NSColor* c)
    {
        CGFloat rgba[4];
        c->getDrawingRGBA(rgba);
        // Rounds to the nearest level and clamps components outside 0 to 1: 0.5 gives 128, 1.2
        // gives 255. Alpha is not written.
        auto level = [](CGFloat v) { return std::clamp(static_cast<int>(std::lround(v * 255.0)), 0, 255); };
        const std::array<int, 3> rgb{level(rgba[0]), level(rgba[1]), level(rgba[2])};
        auto found = std::find(colors.begin(), colors.end(), rgb);
        if (found != colors.end())
            return int(found - colors.begin()) + 1;
        colors.push_back(rgb);
        return int(colors.size());
    }
};

// \pard resets the paragraph to its defaults, so each call states the whole style and zero values
// can be left out. The closing space ends the last control word.
std::string paragraphControls(const NSParagraphStyle* style)
{
    std::string out = "\\pard";
    if (!style)
        return out + "\\ql ";
    switch (style->alignment()) {
    case NSRightTextAlignment:
        out += "\\qr";
        break;
    case NSCenterTextAlignment:
        out += "\\qc";
        break;
    case NSJustifiedTextAlignment:
        out += "\\qj";
        break;
    default:
        out += "\\ql";
        break;
    }
    const int left = twips(style->headIndent());
    // \fi is relative to \li, while firstLineHeadIndent is measured from the margin as headIndent
    // is. A head indent of 36 with a first line at 18 gives \li720\fi-360.
    const int first = twips(style->firstLineHeadIndent()) - left;
    if (left)
        out += "\\li" + std::to_string(left);
    if (first)
        out += "\\fi" + std::to_string(first);
    // Only a negative tail indent is a distance from the right margin, which is what \ri holds; a
    // positive one is left out.
    if (style->tailIndent() < 0)
        out += "\\ri" + std::to_string(-twips(style->tailIndent()));
    if (style->paragraphSpacingBefore() > 0)
        out += "\\sb" + std::to_string(twips(style->paragraphSpacingBefore()));
    if (style->paragraphSpacing() > 0)
        out += "\\sa" + std::to_string(twips(style->paragraphSpacing()));
    // A positive \sl means "at least" this height, which matches a minimum line height.
    if (style->minimumLineHeight() > 0)
        out += "\\sl" + std::to_string(twips(style->minimumLineHeight()));
    return out + " ";
}

// TXT.rtf is the name of the text itself inside an RTFD folder, so no attachment may take it. A
// taken "a.png" becomes "a 2.png", then "a 3.png": the number is always put into the original
// name, before its extension. A name whose only dot leads it gets the number at its end.
std::string uniqueName(std::string name, const std::map<std::string, NSTextAttachment*>& taken)
{
    if (name.empty() || name == "TXT.rtf")
        name = "Attachment";
    std::string candidate = name;
    for (int n = 2; taken.count(candidate); ++n) {
        const size_t dot = name.rfind('.');
        candidate = dot == std::string::npos || dot == 0
            ? name + " " + std::to_string(n)
            : name.substr(0, dot) + " " + std::to_string(n) + name.substr(dot);
    }
    return candidate;
}

}   // namespace

std::string write(const NSAttributedString* string, NSRange range, const NSDictionary* documentAttributes,
                  std::map<std::string, NSTextAttachment*>* attachmentNames)
{
    Tables tables;
    std::string body;
    const QString& text = string->string()->qString();
    const NSParagraphStyle* paragraphStyle = nullptr;
    // These outlive a single run: a paragraph may span several runs, and its controls are repeated
    // only when the style changes.
    bool paragraphOpen = false;
    std::map<std::string, NSTextAttachment*> names;
    string->enumerateAttributesInRange(range, 0, [&](NSDictionary* attributes, NSRange part, BOOL*) {
        const auto* font = value<NSFont>(attributes, NSFontAttributeName);
        const auto* style = value<NSParagraphStyle>(attributes, NSParagraphStyleAttributeName);
        NSUInteger at = part.location;
        const NSUInteger end = part.location + part.length;
        while (at < end) {
            // Pointers are compared first, then contents, so equal styles held in separate objects
            // do not start a new \pard.
            if (!paragraphOpen ||
                (style != paragraphStyle && !(style && paragraphStyle && style->isEqual(paragraphStyle)))) {
                body += paragraphControls(style);
                paragraphStyle = style;
                paragraphOpen = true;
            }
            // Character controls, absolute each run.
            std::string controls = "\\f" + std::to_string(tables.font(font ? font : NSFont::systemFontOfSize(12)));
            const double size = font ? font->pointSize() : 12.0;
            // \fs counts half points: 12.5 points give \fs25.
            controls += "\\fs" + std::to_string(std::lround(size * 2));
            const NSFontTraitMask traits = font ? font->traits() : 0;
            controls += traits & NSBoldFontMask ? "\\b" : "\\b0";
            controls += traits & NSItalicFontMask ? "\\i" : "\\i0";
            const auto* underline = value<NSNumber>(attributes, NSUnderlineStyleAttributeName);
            const int underlineStyle = underline ? underline->intValue() : 0;
            controls += underlineStyle == NSUnderlineStyleDouble ? "\\uldb"
                : underlineStyle == NSUnderlineStyleThick        ? "\\ulth"
                : underlineStyle                                 ? "\\ul"
                                                                 : "\\ulnone";
            const auto* strike = value<NSNumber>(attributes, NSStrikethroughStyleAttributeName);
            controls += strike && strike->intValue() ? "\\strike" : "\\strike0";
            const auto* color = value<NSColor>(attributes, NSForegroundColorAttributeName);
            controls += "\\cf" + std::to_string(color ? tables.color(color) : 0);
            const auto* background = value<NSColor>(attributes, NSBackgroundColorAttributeName);
            controls += "\\cb" + std::to_string(background ? tables.color(background) : 0);
            const auto* superscript = value<NSNumber>(attributes, NSSuperscriptAttributeName);
            controls += superscript && superscript->intValue() > 0 ? "\\super"
                : superscript && superscript->intValue() < 0       ? "\\sub"
                                                                   : "\\nosupersub";
            body += controls + " ";
            // Up to the paragraph's end (which takes the paragraph's style) or the run's.
            NSUInteger stop = at;
            while (stop < end && text[qsizetype(stop)] != u'\n' && text[qsizetype(stop)] != u'\r' &&
                   text[qsizetype(stop)] != QChar::ParagraphSeparator)
                ++stop;
            QString piece = text.mid(qsizetype(at), qsizetype(stop - at));
            const auto* attachment = value<NSTextAttachment>(attributes, NSAttachmentAttributeName);
            qsizetype mark = 0;
            // Each pass writes the text before the mark, then cuts both off the piece, so the loop
            // ends once no mark is left. A mark without an attachment object is dropped. Two marks
            // sharing one attachment get two names for it.
            while ((mark = piece.indexOf(QChar(NSAttachmentCharacter))) >= 0) {
                body += escapedText(piece.left(mark));
                if (attachment) {
                    std::string name;
                    if (NSFileWrapper* wrapper = attachment->fileWrapper())
                        name = wrapper->preferredFilename() ? wrapper->preferredFilename()->UTF8String()
                            : wrapper->filename()           ? wrapper->filename()->UTF8String()
                                                            : "";
                    name = uniqueName(name, names);
                    // The pointer is not retained here; it stays valid only as long as something
                    // else holds the attachment.
                    names[name] = const_cast<NSTextAttachment*>(attachment);
                    const NSRect bounds = attachment->bounds();
                    body += "{{\\NeXTGraphic " + escapedText(QString::fromStdString(name)) + " \\width" +
                        std::to_string(twips(bounds.size.width)) + " \\height" +
                        std::to_string(twips(bounds.size.height)) + "\n}\\'ac}";
                }
                piece.remove(0, mark + 1);
            }
            body += escapedText(piece);
            at = stop;
            // A break closes the paragraph, so the next piece writes its controls afresh. Text
            // that ends without a break gets no final \par.
            if (at < end) {
                // \r\n is one break.
                if (text[qsizetype(at)] == u'\r' && at + 1 < end && text[qsizetype(at) + 1] == u'\n')
                    ++at;
                ++at;
                body += "\\par\n";
                paragraphOpen = false;
            }
        }
    });
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl";
    for (size_t i = 0; i < tables.fonts.size(); ++i)
        out += "\\f" + std::to_string(i) + "\\fnil\\fcharset0 " + escapedText(QString::fromStdString(tables.fonts[i])) +
            ";";
    // The lone semicolon is entry 0, the automatic colour that \cf0 and \cb0 name, which is why
    // Tables::color adds one to its index.
    out += "}\n{\\colortbl;";
    for (const auto& rgb : tables.colors)
        out += "\\red" + std::to_string(rgb[0]) + "\\green" + std::to_string(rgb[1]) + "\\blue" +
            std::to_string(rgb[2]) + ";";
    out += "}\n";
    if (documentAttributes) {
        auto* title = dynamic_cast<NSString*>(documentAttributes->objectForKey(NSTitleDocumentAttribute));
        auto* author = dynamic_cast<NSString*>(documentAttributes->objectForKey(NSAuthorDocumentAttribute));
        if (title || author) {
            out += "{\\info";
            if (title)
                out += "{\\title " + escapedText(title->qString()) + "}";
            if (author)
                out += "{\\author " + escapedText(author->qString()) + "}";
            out += "}\n";
        }
    }
    out += body + "}";
    // Replaces whatever the caller's map held, also when there were no attachments.
    if (attachmentNames)
        *attachmentNames = names;
    return out;
}

}   // namespace RTFWriter
