/*
 * Turns the bytes of a string table into a dictionary. createTableInAnyForm looks at the leading
 * bytes and sends XML and binary property lists to CFPropertyListCreateWithData, everything else
 * to createTable. There, decode settles the encoding and yields one QString, which a Parser reads
 * from front to back. The parser's methods share a position, m_at, and a failure record that keeps
 * the first failure; parse turns that record into a message with a line number.
 */
#include "Platform/CoreFoundation/CFStringsFile.h"

#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/HexDigits.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"

#include <QString>
#include <QStringDecoder>
#include <optional>
#include <string_view>

namespace CFStringsFile {

namespace {

// Picks the encoding in a fixed order: a UTF-16 mark, then the zero-byte guess, then UTF-8. Only
// the UTF-8 branch can fail; the UTF-16 branches copy units as they are, without checking
// surrogates. Empty input passes as UTF-8 and gives an empty text.
std::optional<QString> decode(const unsigned char* bytes, size_t length)
{
    auto utf16 = [&](size_t start, bool bigEndian) {
        QString text;
        text.reserve(static_cast<qsizetype>((length - start) / 2));
        // The bound i + 1 < length keeps both bytes of a unit inside the buffer, so an odd last
        // byte is dropped. The bytes 00 41 give "A" when big-endian, 41 00 when little-endian.
        for (size_t i = start; i + 1 < length; i += 2) {
            char16_t unit = bigEndian ? char16_t(bytes[i] << 8 | bytes[i + 1]) : char16_t(bytes[i + 1] << 8 | bytes[i]);
            text.append(QChar(unit));
        }
        return text;
    };
    if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return utf16(2, true);
    if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return utf16(2, false);
    // Without a mark, a zero byte beside an ASCII one gives UTF-16 away.
    if (length >= 2 && length % 2 == 0 && (bytes[0] == 0) != (bytes[1] == 0))
        return utf16(0, bytes[0] == 0);
    // The three-byte UTF-8 mark is stepped over here.
    size_t start = length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    // Stateless makes a sequence cut off at the end an error instead of something kept for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy object, and the conversion to QString does the work. hasError()
    // therefore has to be asked after this assignment.
    QString text = decoder.decode(
        QByteArrayView(reinterpret_cast<const char*>(bytes) + start, static_cast<qsizetype>(length - start)));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isWordCharacter(QChar c)
{
    char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
        u == '+' || u == '/' || u == ':' || u == '.' || u == '-';
}

// A one-pass parser for a single text. It holds a reference to the text, which must outlive it,
// and its position and failure are not reset, so each text needs its own Parser.
class Parser {
public:
    explicit Parser(const QString& text) : m_text(text) {}

    // Fills a mutable table and returns a copy of it, which the caller owns. On failure the partly
    // filled table is released and nothing of it gets out; on success `error` is left untouched.
    NSDictionary* parse(std::string* error)
    {
        auto* table = new NSMutableDictionary;
        bool ok = parseEntries(table);
        if (!ok) {
            if (error)
                *error = m_error + " at line " + std::to_string(lineAt(m_errorAt));
            table->release();
            return nullptr;
        }
        NSDictionary* result = table->copy();
        table->release();
        return result;
    }

private:
    // Reads entries up to the end of the text, or up to "}" if the text opened with "{". An empty
    // text and "{}" both give an empty table.
    bool parseEntries(NSMutableDictionary* table)
    {
        skipSpace();
        bool braced = peek() == '{';
        if (braced) {
            ++m_at;
            skipSpace();
        }
        while (m_at < m_text.size() && !(braced && peek() == '}')) {
            QString key, value;
            if (!readString(key))
                return false;
            skipSpace();
            if (peek() == '=') {
                ++m_at;
                skipSpace();
                if (!readString(value))
                    return false;
                skipSpace();
            } else {
                // An entry without "=", such as "same"; maps the key to itself.
                value = key;
            }
            if (peek() != ';')
                return fail("expected \";\"");
            ++m_at;
            // The table keeps its own hold on both strings, so the references from new are given
            // up right after the insertion.
            auto* keyString = new NSString(key);
            auto* valueString = new NSString(value);
            table->setObject(valueString, keyString);
            keyString->release();
            valueString->release();
            skipSpace();
        }
        if (braced) {
            if (peek() != '}')
                return fail("missing \"}\"");
            ++m_at;
            skipSpace();
            if (m_at < m_text.size())
                return fail("text after \"}\"");
        }
        // skipSpace returns no status, so an unterminated comment after the last entry shows only
        // in m_failed. Returning true here would accept such a text.
        return !m_failed;
    }

    // Gives a zero character past the end, so callers can compare without a bounds test. A zero in
    // the text looks the same, which is why loops also compare m_at with the size.
    QChar peek(qsizetype ahead = 0) const { return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : QChar(u'\0'); }

    // White space and both kinds of comment.
    void skipSpace()
    {
        while (m_at < m_text.size()) {
            QChar c = m_text[m_at];
            // U+FEFF is not white space to QChar, so it is named here to let a stray byte-order
            // mark pass.
            if (c.isSpace() || c == QChar(0xFEFF)) {
                ++m_at;
            } else if (c == '/' && peek(1) == '*') {
                qsizetype end = m_text.indexOf(u"*/", m_at + 2);
                if (end < 0) {
                    // fail() records m_at, so it must run while m_at is still at the start of the
                    // comment. The jump to the end afterwards stops the callers' loops.
                    fail("unterminated comment");
                    m_at = m_text.size();
                    return;
                }
                m_at = end + 2;
            } else if (c == '/' && peek(1) == '/') {
                while (m_at < m_text.size() && m_text[m_at] != '\n' && m_text[m_at] != '\r')
                    ++m_at;
            } else {
                return;
            }
        }
    }

    bool readString(QString& out)
    {
        // Picks up a failure left by the preceding skipSpace.
        if (m_failed)
            return false;
        QChar c = peek();
        if (c == '"' || c == '\'')
            return readQuoted(out, c);
        if (!isWordCharacter(c))
            return fail(m_at < m_text.size() ? "unexpected character" : "unexpected end of text");
        qsizetype start = m_at;
        while (m_at < m_text.size() && isWordCharacter(m_text[m_at]))
            ++m_at;
        out = m_text.mid(start, m_at - start);
        return true;
    }

    bool readQuoted(QString& out, QChar quote)
    {
        // The opening quote's position is kept so that an unterminated string is reported on the
        // line where it began, not on the last line.
        qsizetype start = m_at++;
        out.clear();
        while (m_at < m_text.size()) {
            QChar c = m_text[m_at++];
            if (c == quote)
                return true;
            if (c != '\\') {
                out.append(c);
                continue;
            }
            if (m_at >= m_text.size())
                break;
            QChar e = m_text[m_at++];
            switch (e.unicode()) {
            case 'a':
                out.append(QChar(0x07));
                break;
            case 'b':
                out.append(QChar(0x08));
                break;
            case 'f':
                out.append(QChar(0x0C));
                break;
            case 'n':
                out.append(QChar('\n'));
                break;
            case 'r':
                out.append(QChar('\r'));
                break;
            case 't':
                out.append(QChar('\t'));
                break;
            case 'v':
                out.append(QChar(0x0B));
                break;
            case 'U': {
                int unit = 0;
                int digits = 0;
                // Takes one to four hex digits and stops at the first other character: \U00e9
                // gives 233, and \U41 followed by a space gives 65. A character beyond U+FFFF
                // needs two escapes, one for each surrogate.
                while (digits < 4 && m_at < m_text.size() && HexDigits::value(m_text[m_at].unicode()) >= 0) {
                    unit = unit * 16 + HexDigits::value(m_text[m_at++].unicode());
                    ++digits;
                }
                if (digits == 0)
                    return fail("\\U without hex digits");
                out.append(QChar(char16_t(unit)));
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    // The first octal digit is already read, so at most two more follow. \101 goes
                    // 1, 8, 65, which is "A"; \777 would be 511 and is cut to 255 by the mask.
                    int value = e.unicode() - '0';
                    for (int digits = 1;
                         digits < 3 && m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '7'; ++digits)
                        value = value * 8 + (m_text[m_at++].unicode() - '0');
                    out.append(QChar(char16_t(value & 0xFF)));
                } else {
                    out.append(e);   // \" \' \\ and any other character stand for themselves
                }
            }
        }
        m_at = start;
        return fail("unterminated string");
    }

    // Keeps only the first failure, since later ones tend to follow from it. It returns false so
    // that callers can fail and return in one statement.
    bool fail(const char* why)
    {
        if (!m_failed) {
            m_failed = true;
            m_error = why;
            m_errorAt = m_at;
        }
        return false;
    }

    // Counts the line feeds before the position, starting from 1. This scan runs only when an
    // error message is built.
    int lineAt(qsizetype position) const
    {
        int line = 1;
        for (qsizetype i = 0; i < position && i < m_text.size(); ++i) {
            if (m_text[i] == '\n')
                ++line;
        }
        return line;
    }

    const QString& m_text;
    qsizetype m_at = 0;
    bool m_failed = false;
    std::string m_error;
    qsizetype m_errorAt = 0;
};

}   // namespace

// A decoding failure is reported without a line number, as there is no text yet to count lines in.
NSDictionary* createTable(const void* bytes, size_t length, std::string* error)
{
    std::optional<QString> text = decode(static_cast<const unsigned char*>(bytes), length);
    if (!text) {
        if (error)
            *error = "not UTF-8 or UTF-16 text";
        return nullptr;
    }
    return Parser(*text).parse(error);
}

NSDictionary* createTableInAnyForm(const void* bytes, size_t length, std::string* error)
{
    std::string_view text(static_cast<const char*>(bytes), length);
    // For the XML test a UTF-8 mark and leading white space are skipped. The binary signature, in
    // contrast, must stand at the very first byte.
    size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    start = text.find_first_not_of(" \t\r\n", start);
    bool xml =
        start != std::string_view::npos && (text.substr(start, 5) == "<?xml" || text.substr(start, 6) == "<plist");
    if (!xml && text.substr(0, 8) != "bplist00")
        return createTable(bytes, length, error);
    auto data = CFRef<CFDataRef>::adopt(new NSData(bytes, length));
    auto plist = CFRef<CFPropertyListRef>::adopt(
        CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
    // A list that failed to parse is null and the cast keeps it null, so it shares one message
    // with a root of another type.
    auto* table = dynamic_cast<const NSDictionary*>(plist.get());
    if (!table) {
        if (error)
            *error = "not a property-list dictionary";
        return nullptr;
    }
    // plist drops its reference on return, so the root needs one more retain to reach the caller
    // as +1.
    return const_cast<NSDictionary*>(NSRetain(table));
}

}   // namespace CFStringsFile
