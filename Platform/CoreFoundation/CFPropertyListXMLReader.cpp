/*
 * Turns the text of an XML property list into objects in one pass, with no tree of elements in
 * between. read() goes from tag to tag; openTag and closeTag keep the open <plist>, <array> and
 * <dict> elements on m_frames, and every finished value goes through deliver to the element around
 * it, or becomes the result when none is open. Children wait on the builder's stack, from the
 * frame's mark on, until the closing tag makes one object of them. The first failure is recorded
 * with its line number and ends the read with nullptr.
 */
#include "Platform/CoreFoundation/CFPropertyListXMLReader.h"

#include "Platform/CoreFoundation/CFPropertyListBuilder.h"
#include "Platform/CoreFoundation/CFPropertyListDates.h"
#include "Platform/CoreFoundation/NSString.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace CFPropertyListDetail {

namespace {

// yes and no stand for <true> and <false>. No frame ever has the tag unknown, so an unknown
// closing tag matches nothing.
enum class Tag { plist, array, dict, key, string, data, date, integer, real, yes, no, unknown };

// The four white space characters of XML, whatever the locale.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
        c == '.' || c == ':';
}

// The length picks the few names worth comparing. Case counts, so "True" is unknown.
Tag tagOf(std::string_view name)
{
    switch (name.size()) {
    case 3:
        return name == "key" ? Tag::key : Tag::unknown;
    case 4:
        if (name == "dict")
            return Tag::dict;
        if (name == "data")
            return Tag::data;
        if (name == "date")
            return Tag::date;
        if (name == "real")
            return Tag::real;
        if (name == "true")
            return Tag::yes;
        return Tag::unknown;
    case 5:
        if (name == "array")
            return Tag::array;
        if (name == "plist")
            return Tag::plist;
        if (name == "false")
            return Tag::no;
        return Tag::unknown;
    case 6:
        return name == "string" ? Tag::string : Tag::unknown;
    case 7:
        return name == "integer" ? Tag::integer : Tag::unknown;
    default:
        return Tag::unknown;
    }
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// c must be at most 0x10FFFF and no surrogate, which entity() checks before it calls. 0x20AC takes
// the three-byte branch and becomes E2 82 AC.
void appendUTF8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decimal or 0x hexadecimal, with an optional sign. Past 64 bits the value
// saturates; a value past INT64_MAX keeps its unsigned bits.
bool parseInteger(std::string_view text, int64_t& out)
{
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" is left to the decimal loop, which fails on the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Nothing but white space, or a sign with no digits.
    if (text.empty())
        return false;
    uint64_t magnitude = 0;
    bool overflow = false;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Asks whether the next step would pass UINT64_MAX without doing it. After
        // 1844674407370955161 a digit 5 still fits and a 6 does not. The loop goes on after an
        // overflow, so a bad character further along still fails the text.
        if (magnitude > (UINT64_MAX - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base))
            overflow = true;
        else
            magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    if (negative) {
        // The magnitude 2^63 is a valid negative number but does not fit a positive int64_t, so it
        // must not reach the negation.
        constexpr uint64_t kLowest = uint64_t(1) << 63;
        out = overflow || magnitude >= kLowest ? INT64_MIN : -static_cast<int64_t>(magnitude);
    } else {
        // 18446744073709551615, and anything larger, comes out with all bits set, which is -1 as
        // int64_t.
        out = static_cast<int64_t>(overflow ? UINT64_MAX : magnitude);
    }
    return true;
}

// Only text is folded, and only its ASCII letters; lower must already be in lower case.
bool equalsIgnoringCase(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

// Locale-independent, unlike strtod.
bool parseReal(std::string_view text, double& out)
{
    text = trimmed(text);
    // The sign is taken off by hand because from_chars does not accept a '+'.
    bool negative = false;
    std::string_view body = text;
    if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // A sign before "nan" is accepted and has no effect.
    if (equalsIgnoringCase(body, "nan")) {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (equalsIgnoringCase(body, "inf") || equalsIgnoringCase(body, "infinity")) {
        out = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    // from_chars takes a '-' itself, so without this test "--1" and "+-1" would pass as numbers.
    if (body.empty() || body.front() == '-' || body.front() == '+')
        return false;
    double value = 0;
    auto [end, status] = std::from_chars(body.data(), body.data() + body.size(), value);
    // The whole text has to be a number: "1.5x" stops at the 'x' and fails.
    if (end != body.data() + body.size())
        return false;
    if (status == std::errc::result_out_of_range) {
        // Too small rounds to zero, too large to infinity.
        size_t exponent = body.find_first_of("eE");
        // from_chars leaves value untouched on this status, so the exponent's sign decides: 1e-400
        // gives 0 and 1e400 infinity.
        bool tiny = exponent != std::string_view::npos && exponent + 1 < body.size() && body[exponent + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (status != std::errc()) {
        return false;
    }
    // Negating at the end keeps the sign of zero, so "-0" reads as -0.0.
    out = negative ? -value : value;
    return true;
}

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// White space anywhere is skipped; the first '=' ends the data.
bool decodeBase64(std::string_view text, std::vector<UInt8>& out)
{
    // Enough for the longest possible result, so the pushes below do not reallocate.
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (isSpace(c))
            continue;
        if (c == '=')
            break;
        int value = base64Value(c);
        if (value < 0)
            return false;
        // Gathers 6 bits a character; four characters make the 24 bits of three bytes.
        bits = bits << 6 | static_cast<uint32_t>(value);
        if (++count == 4) {
            out.push_back(static_cast<UInt8>(bits >> 16));
            out.push_back(static_cast<UInt8>(bits >> 8));
            out.push_back(static_cast<UInt8>(bits));
            bits = 0;
            count = 0;
        }
    }
    // A single character left over holds 6 bits, too few for a byte.
    if (count == 1)
        return false;
    // Two characters hold 12 bits, of which the top 8 count: "TQ" is 19 and 16, or 1232, and 1232
    // >> 4 is 0x4D. Padding is not required, so "TQ" and "TQ==" decode alike.
    if (count == 2) {
        out.push_back(static_cast<UInt8>(bits >> 4));
    } else if (count == 3) {
        // Three characters hold 18 bits: two bytes and 2 bits that are dropped.
        out.push_back(static_cast<UInt8>(bits >> 10));
        out.push_back(static_cast<UInt8>(bits >> 2));
    }
    return true;
}

// Good for one read. The text must outlive the reader, since m_p and the names and contents handed
// around point into it. Nesting is kept in m_frames, not in recursive calls, so deep input does
// not use up the call stack here.
class XMLReader {
public:
    XMLReader(std::string_view text, ValueBuilder& builder)
        : m_begin(text.data()),
          m_p(text.data()),
          m_end(text.data() + text.size()),
          m_builder(builder)
    {
    }
    // Only a <plist> frame owns a value, and frames are left only when the read failed; closeTag
    // takes the frame off before it passes the value on.
    ~XMLReader()
    {
        for (const Frame& frame : m_frames)
            NSRelease(frame.value);
    }
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    const NSObject* read();
    const std::string& error() const { return m_error; }

private:
    struct Frame {
        Tag tag;
        size_t mark = 0;   // arrays and dictionaries: where their children start on the builder's stack
        const NSString* key = nullptr;   // dictionaries: the key waiting for its value (borrowed)
        const NSObject* value = nullptr;   // <plist>: its one value (+1)
    };

    bool fail(const char* message);
    size_t left() const { return static_cast<size_t>(m_end - m_p); }
    bool startsWith(std::string_view text) const
    {
        return left() >= text.size() && std::memcmp(m_p, text.data(), text.size()) == 0;
    }
    bool skipPast(std::string_view terminator);
    bool skipDoctype();
    bool skipMisc(bool doctype);
    bool openTag();
    bool closeTag();
    bool closeTagOf(std::string_view name);
    bool deliver(const NSObject* value);
    bool text(std::string_view name, std::string_view& out);
    bool rawText(std::string_view name, std::string_view& out);
    bool entity();
    const NSObject* scalar(Tag tag, std::string_view name);

    // Kept only so that fail() can count lines.
    const char* m_begin;
    const char* m_p;
    const char* m_end;
    ValueBuilder& m_builder;
    std::vector<Frame> m_frames;
    int m_containers = 0;   // open arrays and dictionaries
    // Set by deliver when no element is open, which ends the loop in read().
    const NSObject* m_result = nullptr;
    // A view given out by text() may point in here, so it is good only until the next call of
    // text().
    std::string m_scratch;   // text with entities or CDATA, decoded
    std::vector<UInt8> m_bytes;
    std::string m_error;
};

bool XMLReader::fail(const char* message)
{
    if (m_error.empty()) {
        size_t line = 1;
        for (const char* p = m_begin; p < m_p && p < m_end; ++p)
            line += *p == '\n';
        m_error = std::string(message) + " on line " + std::to_string(line);
    }
    return false;
}

// Moves m_p behind the terminator, or leaves it alone if there is none, so that an error names the
// line where the construct began. The search resumes one character after a failed match, which
// finds the "-->" in "--->".
bool XMLReader::skipPast(std::string_view terminator)
{
    for (const char* p = m_p; static_cast<size_t>(m_end - p) >= terminator.size(); ++p) {
        p = static_cast<const char*>(std::memchr(p, terminator.front(), static_cast<size_t>(m_end - p)));
        if (!p || static_cast<size_t>(m_end - p) < terminator.size())
            break;
        if (std::memcmp(p, terminator.data(), terminator.size()) == 0) {
            m_p = p + terminator.size();
            return true;
        }
    }
    return false;
}

// <!DOCTYPE ...> with quoted texts and an internal subset in brackets.
bool XMLReader::skipDoctype()
{
    char quote = 0;
    int brackets = 0;
    // Starts behind the "<!". A '>' inside quotes or brackets does not end the declaration.
    for (const char* p = m_p + 2; p < m_end; ++p) {
        char c = *p;
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            // A stray ']' does not take the count below zero.
            brackets -= brackets > 0;
        } else if (c == '>' && brackets == 0) {
            m_p = p + 1;
            return true;
        }
    }
    return fail("Unterminated DOCTYPE");
}

// White space, comments and processing instructions; a DOCTYPE only before the root.
bool XMLReader::skipMisc(bool doctype)
{
    for (;;) {
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
        // Has to come before the test for "<!", which a comment also matches.
        if (startsWith("<!--")) {
            // Stepping over the whole opening keeps "<!-->" from being closed by its own dashes.
            m_p += 4;
            if (!skipPast("-->"))
                return fail("Unterminated comment");
        } else if (startsWith("<?")) {
            m_p += 2;
            if (!skipPast("?>"))
                return fail("Unterminated processing instruction");
        } else if (doctype && startsWith("<!")) {
            if (!skipDoctype())
                return false;
        } else {
            return true;
        }
    }
}

bool XMLReader::deliver(const NSObject* value)
{
    // With no element open this is the root, either the value of a closed <plist> or a bare value
    // without one.
    if (m_frames.empty()) {
        m_result = value;
        return true;
    }
    Frame& top = m_frames.back();
    // openTag pushes frames for arrays, dictionaries and <plist> only, so the default case is
    // <plist>.
    switch (top.tag) {
    case Tag::array:
        m_builder.push(value);
        return true;
    case Tag::dict:
        m_builder.push(top.key, value);
        // Clearing the key makes openTag ask for a <key> next.
        top.key = nullptr;
        return true;
    default:   // Tag::plist
        if (top.value) {
            // The value has found no owner, so its reference is given up here.
            NSRelease(value);
            return fail("More than one value in <plist>");
        }
        top.value = value;
        return true;
    }
}

// Expects m_p right at "</" and allows white space only before the '>'. A longer name such as
// "</stringx>" passes the comparison for "string" but then fails on the 'x'.
bool XMLReader::closeTagOf(std::string_view name)
{
    if (!startsWith("</") || left() < name.size() + 2 || std::memcmp(m_p + 2, name.data(), name.size()) != 0)
        return fail("Missing closing tag");
    m_p += 2 + name.size();
    while (m_p < m_end && isSpace(*m_p))
        ++m_p;
    if (m_p >= m_end || *m_p != '>')
        return fail("Malformed closing tag");
    ++m_p;
    return true;
}

bool XMLReader::entity()
{
    // m_p stands on the '&'. The search covers 12 bytes at most, which is enough for "&#x10FFFF;"
    // and keeps a stray '&' from scanning the rest of the text.
    const char* semicolon = static_cast<const char*>(std::memchr(m_p, ';', std::min<size_t>(left(), 12)));
    if (!semicolon)
        return fail("Unknown entity");
    std::string_view name(m_p + 1, static_cast<size_t>(semicolon - m_p - 1));
    m_p = semicolon + 1;
    if (name == "amp")
        m_scratch += '&';
    else if (name == "lt")
        m_scratch += '<';
    else if (name == "gt")
        m_scratch += '>';
    else if (name == "quot")
        m_scratch += '"';
    else if (name == "apos")
        m_scratch += '\'';
    else if (name.size() >= 2 && name[0] == '#') {
        // "&#x41;" has the name "#x41": the digits "41" are read in base 16 and give 65, an 'A'.
        // Only a small 'x' marks hexadecimal.
        bool hex = name[1] == 'x';
        std::string_view digits = name.substr(hex ? 2 : 1);
        uint32_t code = 0;
        auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        // All the digits must be consumed, and surrogates are refused because they have no UTF-8
        // form.
        if (digits.empty() || status != std::errc() || end != digits.data() + digits.size() || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return fail("Bad character reference");
        appendUTF8(m_scratch, code);
    } else {
        return fail("Unknown entity");
    }
    return true;
}

// The text of a <key> or <string> up to its closing tag. Plain text is handed
// out in place; text with entities or CDATA is decoded into m_scratch.
bool XMLReader::text(std::string_view name, std::string_view& out)
{
    const char* start = m_p;
    const char* lt = static_cast<const char*>(std::memchr(m_p, '<', left()));
    if (!lt)
        return fail("Unterminated text");
    // The text can be used in place only if it has no entity and the '<' begins a closing tag, not
    // a CDATA section.
    if (!std::memchr(start, '&', static_cast<size_t>(lt - start)) && lt + 1 < m_end && lt[1] == '/') {
        out = std::string_view(start, static_cast<size_t>(lt - start));
        m_p = lt;
        return closeTagOf(name);
    }
    m_scratch.clear();
    while (m_p < m_end) {
        char c = *m_p;
        if (c == '&') {
            if (!entity())
                return false;
        } else if (c == '<') {
            // Any other '<' ends the text, and closeTagOf then fails unless it is the right
            // closing tag.
            if (!startsWith("<![CDATA["))
                break;
            const char* body = m_p + 9;
            m_p = body;
            if (!skipPast("]]>"))
                return fail("Unterminated CDATA section");
            // m_p is already behind the "]]>", hence the 3 taken off. Entities inside the section
            // stay as written.
            m_scratch.append(body, static_cast<size_t>(m_p - 3 - body));
        } else {
            const char* stop = m_p;
            while (stop < m_end && *stop != '&' && *stop != '<')
                ++stop;
            m_scratch.append(m_p, static_cast<size_t>(stop - m_p));
            m_p = stop;
        }
    }
    out = m_scratch;
    return closeTagOf(name);
}

// The text of a scalar element, which holds no markup.
bool XMLReader::rawText(std::string_view name, std::string_view& out)
{
    // The first '<' must begin the closing tag, so a comment or CDATA section in here fails.
    // Entities are not decoded.
    const char* lt = static_cast<const char*>(std::memchr(m_p, '<', left()));
    if (!lt)
        return fail("Unterminated element");
    out = std::string_view(m_p, static_cast<size_t>(lt - m_p));
    m_p = lt;
    return closeTagOf(name);
}

// Reads the content and its closing tag, then parses it by type. openTag calls it for data, date,
// integer and real only; nullptr means that fail() has been called.
const NSObject* XMLReader::scalar(Tag tag, std::string_view name)
{
    std::string_view content;
    if (!rawText(name, content))
        return nullptr;
    switch (tag) {
    case Tag::data:
        // The vector was moved from by the last <data>, so it is cleared before it is filled
        // again.
        m_bytes.clear();
        if (!decodeBase64(content, m_bytes)) {
            fail("Malformed <data>");
            return nullptr;
        }
        return m_builder.makeData(std::move(m_bytes));
    case Tag::date: {
        CFAbsoluteTime time;
        // The date parser gets its text trimmed here, while the number parsers trim their own and
        // decodeBase64 skips white space.
        if (!parseISODate(trimmed(content), time)) {
            fail("Malformed <date>");
            return nullptr;
        }
        return ValueBuilder::makeDate(time);
    }
    case Tag::integer: {
        int64_t value;
        if (!parseInteger(content, value)) {
            fail("Malformed <integer>");
            return nullptr;
        }
        return ValueBuilder::makeInteger(value);
    }
    default: {   // Tag::real
        double value;
        if (!parseReal(content, value)) {
            fail("Malformed <real>");
            return nullptr;
        }
        return ValueBuilder::makeReal(value);
    }
    }
}

// Starts with m_p on the '<'. Arrays, dictionaries and <plist> leave a frame open for closeTag;
// any other element is read here up to and including its closing tag.
bool XMLReader::openTag()
{
    const char* nameStart = ++m_p;
    while (m_p < m_end && isNameCharacter(*m_p))
        ++m_p;
    std::string_view name(nameStart, static_cast<size_t>(m_p - nameStart));
    bool empty = false;
    if (m_p < m_end && *m_p == '>') {
        ++m_p;
    } else if (left() >= 2 && m_p[0] == '/' && m_p[1] == '>') {
        m_p += 2;
        empty = true;
    } else if (m_p < m_end && isSpace(*m_p)) {
        // Attributes, skipped; quoted values may hold '>'.
        char quote = 0;
        const char* p = m_p;
        for (; p < m_end; ++p) {
            if (quote)
                quote = *p == quote ? 0 : quote;
            else if (*p == '"' || *p == '\'')
                quote = *p;
            else if (*p == '>')
                break;
        }
        if (p >= m_end)
            return fail("Unterminated tag");
        // *m_p was a space, so p has moved at least one character and p[-1] lies within the tag.
        empty = p[-1] == '/';
        m_p = p + 1;
    } else {
        return fail("Malformed tag");
    }

    Tag tag = tagOf(name);
    if (tag == Tag::unknown)
        return fail("Unknown tag");
    // top points into m_frames, so it must not be used after a push_back; the branches that push
    // return at once.
    Frame* top = m_frames.empty() ? nullptr : &m_frames.back();
    if (tag == Tag::plist) {
        if (top)
            return fail("Unexpected <plist>");
        if (empty)
            return fail("Empty <plist>");
        m_frames.push_back({Tag::plist});
        return true;
    }
    // Keys and values have to alternate in a dictionary, and top->key tells which of the two is
    // due.
    if (top && top->tag == Tag::dict) {
        if (tag == Tag::key && top->key)
            return fail("Key without a value");
        if (tag != Tag::key && !top->key)
            return fail("Value without a key");
    } else if (tag == Tag::key) {
        return fail("Key outside a dictionary");
    }
    // Nothing deeper than the writer writes, and than the recursive walks
    // over a list (equality, copies, release) can take.
    if (m_containers > kCFPropertyListMaxDepth)
        return fail("Too many nested arrays or dictionaries");

    switch (tag) {
    case Tag::array:
    case Tag::dict:
        // A mark taken now has no children behind it, so the container comes out empty and needs
        // no frame.
        if (empty)
            return deliver(tag == Tag::array ? m_builder.makeArray(m_builder.mark())
                                             : m_builder.makeDictionary(m_builder.mark()));
        m_frames.push_back({tag, m_builder.mark()});
        // The count equals the depth the writer would give the next value: 0 for the root, 1
        // inside the outermost container.
        ++m_containers;
        return true;
    case Tag::key: {
        std::string_view content;
        if (!empty && !text(name, content))
            return false;
        // top is a dictionary here, since a key anywhere else has failed above. <key/> gives an
        // empty key.
        top->key = m_builder.intern(content);
        return true;
    }
    case Tag::string: {
        std::string_view content;
        if (!empty && !text(name, content))
            return false;
        return deliver(m_builder.makeString(textOfUTF8(content)));
    }
    case Tag::yes:
    case Tag::no:
        // <true></true> is taken like <true/>, but nothing may stand between the tags, not even
        // white space.
        if (!empty && !closeTagOf(name))
            return false;
        return deliver(ValueBuilder::makeBoolean(tag == Tag::yes));
    case Tag::data:
        // <data/> is valid and means no bytes, while an empty date, integer or real fails below.
        if (empty)
            return deliver(m_builder.makeData(nullptr, 0));
        [[fallthrough]];
    default: {
        if (empty)
            return fail("Empty scalar element");
        const NSObject* value = scalar(tag, name);
        return value && deliver(value);
    }
    }
}

// Closes arrays, dictionaries and <plist>; other elements have their closing tags consumed by
// closeTagOf, so one met here is an error.
bool XMLReader::closeTag()
{
    const char* nameStart = m_p += 2;
    while (m_p < m_end && isNameCharacter(*m_p))
        ++m_p;
    std::string_view name(nameStart, static_cast<size_t>(m_p - nameStart));
    while (m_p < m_end && isSpace(*m_p))
        ++m_p;
    if (m_p >= m_end || *m_p != '>')
        return fail("Malformed closing tag");
    ++m_p;
    if (m_frames.empty() || tagOf(name) != m_frames.back().tag)
        return fail("Unexpected closing tag");
    // Copied and popped first, so that deliver sees the enclosing element on top and not the one
    // being closed.
    Frame frame = m_frames.back();
    m_frames.pop_back();
    switch (frame.tag) {
    case Tag::array:
        --m_containers;
        return deliver(m_builder.makeArray(frame.mark));
    case Tag::dict:
        --m_containers;
        // The last key never got its value, so the children are taken off the builder's stack and
        // no dictionary is made.
        if (frame.key) {
            m_builder.unwind(frame.mark);
            return fail("Key without a value");
        }
        return deliver(m_builder.makeDictionary(frame.mark));
    default:   // Tag::plist
        if (!frame.value)
            return fail("Empty <plist>");
        // <plist> is always the outermost frame, so none is left now and the value becomes the
        // result.
        return deliver(frame.value);
    }
}

// Each round handles one tag and needs m_p on a '<'; stray text between tags ends the read.
const NSObject* XMLReader::read()
{
    if (!skipMisc(true))
        return nullptr;
    if (m_p >= m_end) {
        fail("No XML content");
        return nullptr;
    }
    for (;;) {
        if (m_p >= m_end || *m_p != '<') {
            fail(m_p >= m_end ? "Unexpected end of the text" : "Unexpected text");
            return nullptr;
        }
        if (!(left() >= 2 && m_p[1] == '/' ? closeTag() : openTag()))
            return nullptr;
        // What follows the root is not looked at, as on the platform.
        if (m_result)
            return m_result;
        // A DOCTYPE is no longer accepted here; it would reach openTag and fail as a malformed
        // tag.
        if (!skipMisc(false))
            return nullptr;
    }
}

}   // namespace

// Returns the root object, or nullptr with error set; on success error is left as it was.
const NSObject* readXML(std::string_view text, ValueBuilder& builder, std::string& error)
{
    XMLReader reader(text, builder);
    const NSObject* value = reader.read();
    if (!value)
        error = reader.error();
    return value;
}

}   // namespace CFPropertyListDetail
