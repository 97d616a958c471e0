/*
 * Turns the bytes of a binary list into objects in three steps that must run in order.
 * readTrailer() sets the sizes and bounds that object() and reference() rely on, analyse() puts
 * what the top object leads to through object()'s checks, and build() then decodes the same
 * objects again without testing for errors. Both walks keep their open containers in a vector used
 * as a stack, and build() hands finished values to the ValueBuilder's child stack until their
 * container closes. m_cache, indexed by object number, holds shared objects for the reader's
 * lifetime.
 */
#include "Platform/CoreFoundation/CFPropertyListBinaryReader.h"

#include "Platform/CoreFoundation/CFPropertyListBuilder.h"
#include "Platform/CoreFoundation/NSString.h"

#include <algorithm>
#include <cstring>

namespace CFPropertyListDetail {

namespace {

// The layout: "bplist00", the objects, the offset table (one offset per
// object), and a 32-byte trailer giving the sizes of offsets and references,
// the object count, the top object and where the offset table starts.
constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;

// A uid counts as a leaf here, although the builder makes a dictionary of it.
enum class Kind : uint8_t { boolean, integer, real, date, data, asciiString, unicodeString, uid, array, dictionary };

// Describes an object by its position instead of copying it, so either pass can decode one afresh
// from its index and needs no list of them.
struct Object {
    Kind kind = Kind::boolean;
    uint8_t info = 0;   // booleans: the value; integers, reals, UIDs: the payload size
    uint64_t count = 0;   // bytes of data, characters of strings, entries of containers
    size_t payload = 0;   // where the payload starts
};

bool isContainer(Kind kind)
{
    return kind == Kind::array || kind == Kind::dictionary;
}

bool isString(Kind kind)
{
    return kind == Kind::asciiString || kind == Kind::unicodeString;
}

// Each step moves the bytes read so far up by eight bits, so 01 02 gives 258. Callers pass at most
// 8 bytes; more would push the first ones out of the result.
uint64_t bigEndian(const unsigned char* bytes, size_t size)
{
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value = value << 8 | bytes[i];
    return value;
}

class BinaryReader {
public:
    BinaryReader(std::string_view bytes, ValueBuilder& builder)
        : m_data(reinterpret_cast<const unsigned char*>(bytes.data())),
          m_size(bytes.size()),
          m_builder(builder)
    {
    }
    // Drops the cache's own references only: the value read() returned carries a separate one and
    // outlives the reader.
    ~BinaryReader()
    {
        for (const NSObject* object : m_cache)
            NSRelease(object);
    }
    BinaryReader(const BinaryReader&) = delete;
    BinaryReader& operator=(const BinaryReader&) = delete;

    const NSObject* read()
    {
        if (!readTrailer() || !analyse())
            return nullptr;
        return build();
    }
    const std::string& error() const { return m_error; }

private:
    bool fail(const char* message)
    {
        // The first message stays. In object(), count() may have reported "bad length" before its
        // caller adds the vaguer "bad data or string".
        if (m_error.empty())
            m_error = std::string("Malformed binary property list: ") + message;
        return false;
    }
    bool readTrailer();
    bool object(uint64_t index, Object& out);
    // Reads without a check: the slot must be below slotCount(), whose bytes object() has found to
    // end before the offset table. The number it gives may still be out of range, which analyse()
    // tests.
    uint64_t reference(const Object& container, uint64_t slot) const
    {
        return bigEndian(m_data + container.payload + slot * m_referenceSize, m_referenceSize);
    }
    // A dictionary stores all its keys and then all its values: with three entries, slots 0 to 2
    // are keys and 3 to 5 their values.
    uint64_t slotCount(const Object& container) const
    {
        return container.kind == Kind::dictionary ? container.count * 2 : container.count;
    }
    bool analyse();
    const NSObject* build();
    bool shareable(Kind kind) const;
    const NSObject* leaf(const Object& object);
    QString text(const Object& object) const;
    const NSString* key(uint64_t index);

    const unsigned char* m_data;
    size_t m_size;
    ValueBuilder& m_builder;
    size_t m_offsetSize = 0;
    size_t m_referenceSize = 0;
    uint64_t m_objectCount = 0;
    uint64_t m_top = 0;
    size_t m_tableOffset = 0;   // also the end of the objects
    std::vector<const NSObject*> m_cache;   // +1: the shared form of each object, once made
    std::string m_error;
};

bool BinaryReader::readTrailer()
{
    // Header, one object byte and trailer make 41 bytes; with fewer, the trailer's position below
    // could fall before the data.
    if (m_size < kHeaderSize + 1 + kTrailerSize)
        return fail("too short");
    const unsigned char* trailer = m_data + m_size - kTrailerSize;
    m_offsetSize = trailer[6];
    m_referenceSize = trailer[7];
    m_objectCount = bigEndian(trailer + 8, 8);
    m_top = bigEndian(trailer + 16, 8);
    uint64_t tableOffset = bigEndian(trailer + 24, 8);
    if (m_offsetSize < 1 || m_offsetSize > 8 || m_referenceSize < 1 || m_referenceSize > 8)
        return fail("bad offset or reference size");
    size_t tableEnd = m_size - kTrailerSize;
    // Compared in 64 bits before the cast, so a huge offset is refused and not cut down to size_t.
    // The lower bound leaves room for at least one object byte.
    if (tableOffset < kHeaderSize + 1 || tableOffset > tableEnd)
        return fail("offset table out of bounds");
    m_tableOffset = static_cast<size_t>(tableOffset);
    // Dividing avoids the overflow that count times offset size could give: 10 bytes of table with
    // 2-byte offsets allow 5 objects. Since each object needs a byte or more of table, the input's
    // size also limits the m_cache allocated below.
    if (m_objectCount < 1 || m_objectCount > (tableEnd - m_tableOffset) / m_offsetSize)
        return fail("bad object count");
    if (m_top >= m_objectCount)
        return fail("top object out of bounds");
    m_cache.assign(static_cast<size_t>(m_objectCount), nullptr);
    return true;
}

// Reads and checks the marker and length of object `index`: everything it
// holds lies between the header and the offset table.
bool BinaryReader::object(uint64_t index, Object& out)
{
    if (index >= m_objectCount)
        return fail("object reference out of bounds");
    // This read stays inside the table because readTrailer() bounded the object count.
    uint64_t offset = bigEndian(m_data + m_tableOffset + index * m_offsetSize, m_offsetSize);
    if (offset < kHeaderSize || offset >= m_tableOffset)
        return fail("object offset out of bounds");
    size_t position = static_cast<size_t>(offset);
    const size_t end = m_tableOffset;
    unsigned char marker = m_data[position++];
    unsigned type = marker >> 4, low = marker & 0x0F;
    // Division keeps a large count from wrapping: 2^63 characters of 2 bytes would multiply to 0
    // and seem to fit.
    auto fits = [&](uint64_t count, uint64_t unit) { return count <= (end - position) / unit; };
    // The count of data, strings and containers: the low nibble, or 0xF and an integer object after it.
    auto count = [&]() {
        if (low != 0x0F) {
            out.count = low;
            return true;
        }
        // The length must be an integer of 1, 2, 4 or 8 bytes. For 5F 10 14 the low nibble is F,
        // 10 announces one byte, and 14 gives 20 characters, leaving position at the first of
        // them.
        if (position >= end || (m_data[position] >> 4) != 0x1 || (m_data[position] & 0x0F) > 3)
            return fail("bad length");
        size_t size = size_t(1) << (m_data[position] & 0x0F);
        if (!fits(1 + size, 1))
            return fail("length out of bounds");
        out.count = bigEndian(m_data + position + 1, size);
        position += 1 + size;
        return true;
    };
    switch (type) {
    case 0x0:
        if (low != 0x8 && low != 0x9)
            return fail("unsupported object");   // null and fill bytes have no property-list value
        out.kind = Kind::boolean;
        out.info = low == 0x9;
        break;
    case 0x1:
        // The nibble is an exponent: 0 to 4 mean 1, 2, 4, 8 and 16 bytes.
        if (low > 4 || !fits(size_t(1) << low, 1))
            return fail("bad integer");
        out.kind = Kind::integer;
        out.info = static_cast<uint8_t>(1 << low);
        break;
    case 0x2:
        if ((low != 2 && low != 3) || !fits(size_t(1) << low, 1))
            return fail("bad real");
        out.kind = Kind::real;
        out.info = static_cast<uint8_t>(1 << low);
        break;
    case 0x3:
        if (low != 3 || !fits(8, 1))
            return fail("bad date");
        out.kind = Kind::date;
        break;
    case 0x4:
    case 0x5:
        if (!count() || !fits(out.count, 1))
            return fail("bad data or string");
        out.kind = type == 0x4 ? Kind::data : Kind::asciiString;
        break;
    case 0x6:
        if (!count() || !fits(out.count, 2))
            return fail("bad string");
        out.kind = Kind::unicodeString;
        break;
    case 0x8:
        // The nibble is the size less one, so 0 means one byte and 7 means eight.
        if (low > 7 || !fits(low + 1, 1))
            return fail("bad UID");
        out.kind = Kind::uid;
        out.info = static_cast<uint8_t>(low + 1);
        break;
    case 0xA:
        if (!count() || !fits(out.count, m_referenceSize))
            return fail("bad array");
        out.kind = Kind::array;
        break;
    case 0xD:
        if (!count() || !fits(out.count, 2 * m_referenceSize))
            return fail("bad dictionary");
        out.kind = Kind::dictionary;
        break;
    default:
        return fail("unsupported object");
    }
    out.payload = position;
    return true;
}

// Walks every reference from the top once per object (each object's results
// are kept), without recursing. It refuses a reference to an object that is
// still being walked (a cycle), nesting deeper than the limit, and a list
// whose references, expanded, give far more values than the file spells out.
bool BinaryReader::analyse()
{
    enum : uint8_t { kNew, kActive, kDone };
    std::vector<uint8_t> state(m_cache.size(), kNew);
    std::vector<uint64_t> expanded(m_cache.size(), 0);   // values in the object's expanded tree
    std::vector<uint16_t> height(m_cache.size(), 0);   // levels of values below the object
    // Sharing can double the total at each level. Stopping at 2^62 keeps the sum of two totals
    // within 64 bits.
    constexpr uint64_t kSaturated = uint64_t(1) << 62;

    // One open container. `next` is the slot to look at, and `values` starts at 1 to count the
    // container itself.
    struct Visit {
        uint64_t index;
        Object object;
        uint64_t next = 0;
        uint64_t values = 1;
        uint16_t height = 0;
    };
    std::vector<Visit> path;
    uint64_t spelledOut = 1;   // the top, and every reference of the containers reached

    Object top;
    if (!object(m_top, top))
        return false;
    if (isContainer(top.kind)) {
        state[m_top] = kActive;
        spelledOut += slotCount(top);
        path.push_back({m_top, top});
    }
    while (!path.empty()) {
        Visit& visit = path.back();
        uint64_t total = slotCount(visit.object);
        bool descended = false;
        while (visit.next < total) {
            uint64_t child = reference(visit.object, visit.next);
            bool isKey = visit.object.kind == Kind::dictionary && visit.next < visit.object.count;
            if (child >= m_objectCount)
                return fail("object reference out of bounds");
            if (state[child] == kActive)
                return fail("an object contains itself");
            if (state[child] == kNew) {
                Object found;
                if (!object(child, found))
                    return false;
                // A container used as a key is not entered; it falls through to the key check
                // below, which refuses it.
                if (isContainer(found.kind) && !isKey) {
                    // path holds the containers around the child, so its size is the child's
                    // depth, with the top at 0.
                    if (path.size() > static_cast<size_t>(kCFPropertyListMaxDepth))
                        return fail("too many nested arrays or dictionaries");
                    state[child] = kActive;
                    spelledOut += slotCount(found);
                    // Growing the vector can leave `visit` dangling, so the loop is left at once.
                    // The slot was not advanced: it is looked at again once the child is done, and
                    // only then are the child's totals added.
                    path.push_back({child, found});
                    descended = true;
                    break;
                }
                if (!isContainer(found.kind)) {
                    state[child] = kDone;
                    expanded[child] = 1;
                }
            }
            if (isKey) {
                // Decoded even when the object is already done, because it may first have been met
                // as a value of another kind.
                Object found;
                if (!object(child, found) || !isString(found.kind))
                    return fail("dictionary key is not a string");
            }
            // For a top array [A, A] where A holds one number, A totals 2 and the top 1 + 2 + 2 =
            // 5, while spelledOut is 1 + 2 + 1 = 4.
            visit.values = std::min(kSaturated, visit.values + expanded[child]);
            visit.height = std::max<uint16_t>(visit.height, static_cast<uint16_t>(height[child] + 1));
            ++visit.next;
        }
        if (descended)
            continue;
        state[visit.index] = kDone;
        expanded[visit.index] = visit.values;
        height[visit.index] = visit.height;
        path.pop_back();
    }
    // The test on path sees only the first way to an object. A container walked near the top may
    // be referred to again from deeper down, and that depth shows only in the height.
    if (height[m_top] > kCFPropertyListMaxDepth)
        return fail("too many nested arrays or dictionaries");
    // Lists shorter than 1024 bytes get the allowance of 1024, so a small list may still share a
    // good deal.
    uint64_t expansion = std::max<uint64_t>(m_size, 1024) * kCFPropertyListMaxExpansionPerByte;
    if (expanded[m_top] > spelledOut + expansion)
        return fail("too many references to shared arrays or dictionaries");
    return true;
}

// build() asks this both before it takes a value from m_cache and before it stores one. Numbers,
// dates and booleans have no mutable form, so they are shared under each option.
bool BinaryReader::shareable(Kind kind) const
{
    switch (kind) {
    case Kind::data:
    case Kind::asciiString:
    case Kind::unicodeString:
        return !m_builder.mutableLeaves();
    case Kind::array:
    case Kind::dictionary:
    case Kind::uid:   // a dictionary
        return !m_builder.mutableContainers();
    default:
        return true;
    }
}

// Containers give nullptr here; start() opens a frame for them and does not call this.
const NSObject* BinaryReader::leaf(const Object& object)
{
    const unsigned char* payload = m_data + object.payload;
    switch (object.kind) {
    case Kind::boolean:
        return ValueBuilder::makeBoolean(object.info);
    case Kind::integer: {
        // 1, 2 and 4 bytes are unsigned, 8 signed; of 16 the low 64 bits are kept.
        size_t size = object.info;
        // One byte FF becomes 255, while eight bytes FF become -1.
        uint64_t bits = size == 16 ? bigEndian(payload + 8, 8) : bigEndian(payload, size);
        return ValueBuilder::makeInteger(static_cast<int64_t>(bits));
    }
    case Kind::real: {
        if (object.info == 4) {
            // bigEndian() yields the bits as a number and memcpy moves them unchanged into the
            // float, so 3F800000 becomes 1.0.
            auto bits = static_cast<uint32_t>(bigEndian(payload, 4));
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return ValueBuilder::makeReal(value);
        }
        uint64_t bits = bigEndian(payload, 8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return ValueBuilder::makeReal(value);
    }
    case Kind::date: {
        uint64_t bits = bigEndian(payload, 8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return ValueBuilder::makeDate(value);
    }
    case Kind::data:
        return m_builder.makeData(payload, static_cast<size_t>(object.count));
    case Kind::asciiString:
    case Kind::unicodeString:
        return m_builder.makeString(text(object));
    case Kind::uid:
        return m_builder.makeUID(bigEndian(payload, object.info));
    default:
        return nullptr;
    }
}

QString BinaryReader::text(const Object& object) const
{
    const unsigned char* payload = m_data + object.payload;
    auto length = static_cast<qsizetype>(object.count);
    if (object.kind == Kind::asciiString)   // bytes past ASCII are taken as Latin-1, so nothing is lost
        return QString::fromLatin1(reinterpret_cast<const char*>(payload), length);
    QString text(length, Qt::Uninitialized);
    auto* units = reinterpret_cast<char16_t*>(text.data());
    // The count is in UTF-16 units, high byte first: 20 AC gives U+20AC, and a character beyond
    // U+FFFF takes two units.
    for (qsizetype i = 0; i < length; ++i)
        units[i] = static_cast<char16_t>(payload[2 * i] << 8 | payload[2 * i + 1]);
    return text;
}

// Keys are always immutable strings, shared by every dictionary that uses them.
const NSString* BinaryReader::key(uint64_t index)
{
    // The same slot serves build()'s strings, so with immutable leaves a text used as both key and
    // value is one object. The caller borrows the cache's reference, which must last until the
    // dictionary has retained the key.
    const NSObject*& cached = m_cache[static_cast<size_t>(index)];
    if (!cached) {
        Object found;
        object(index, found);   // checked by analyse()
        cached = new NSString(text(found));
    }
    return static_cast<const NSString*>(cached);
}

// Makes the objects, depth first without recursing. Every check was made by
// analyse(), so nothing here can fail.
const NSObject* BinaryReader::build()
{
    // `next` counts entries here, not slots as in Visit, and `mark` is the size of the builder's
    // stack before the first child.
    struct Frame {
        uint64_t index;
        Object object;
        size_t mark;
        uint64_t next = 0;
    };
    std::vector<Frame> frames;

    // Returns a finished leaf or shared object. nullptr means that a frame was opened, and the
    // container reaches place() later, when it closes.
    auto start = [&](uint64_t index) -> const NSObject* {
        Object found;
        object(index, found);
        const NSObject*& cached = m_cache[static_cast<size_t>(index)];
        bool share = shareable(found.kind);
        // `cached` may hold an immutable string made by key() even when leaves are mutable;
        // testing `share` first keeps it from standing where a mutable one is due.
        if (share && cached)
            return NSRetain(cached);
        if (isContainer(found.kind)) {
            frames.push_back({index, found, m_builder.mark()});
            return nullptr;
        }
        const NSObject* value = leaf(found);
        if (share)
            cached = NSRetain(value);
        return value;
    };
    // Places a finished value in the innermost open container; the top when none is open.
    const NSObject* result = nullptr;
    auto place = [&](const NSObject* value) {
        if (frames.empty()) {
            result = value;
            return;
        }
        Frame& parent = frames.back();
        // `next` still names the entry this value belongs to, even after a nested container was
        // built in between, because it moves on only at the end of this function.
        if (parent.object.kind == Kind::dictionary)
            m_builder.push(key(reference(parent.object, parent.next)), value);
        else
            m_builder.push(value);
        ++parent.next;
    };

    // A leaf at the top is the whole result, and the loop below then has nothing to do.
    if (const NSObject* value = start(m_top))
        place(value);
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next < frame.object.count) {
            // Values come after all the keys: entry 1 of 3 has its value in slot 4.
            uint64_t slot = frame.object.kind == Kind::dictionary ? frame.object.count + frame.next : frame.next;
            // start() may grow `frames` and so invalidate `frame`, which is not touched again in
            // this round.
            if (const NSObject* value = start(reference(frame.object, slot)))
                place(value);
            continue;
        }
        const NSObject* container = frame.object.kind == Kind::dictionary ? m_builder.makeDictionary(frame.mark)
                                                                          : m_builder.makeArray(frame.mark);
        // Caching reads `frame`, so it comes before the pop; placing comes after it, so that the
        // parent is the innermost frame. With no parent left, the container becomes the result.
        if (shareable(frame.object.kind))
            m_cache[static_cast<size_t>(frame.index)] = NSRetain(container);
        frames.pop_back();
        place(container);
    }
    return result;
}

}   // namespace

const NSObject* readBinary(std::string_view bytes, ValueBuilder& builder, std::string& error)
{
    BinaryReader reader(bytes, builder);
    const NSObject* value = reader.read();
    if (!value)
        error = reader.error();
    return value;
}

}   // namespace CFPropertyListDetail
