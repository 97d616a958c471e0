// The interned constant strings: __CFStringMakeConstantString (Mac Roman byte
// text) and NSConstantUTF8String (the "..."_ns and "..."_cf literals). Each
// keeps one immortal object per distinct text for the life of the process.
#include "Platform/CoreFoundation/CFString.h"

#include "Platform/CoreFoundation/StringEncoding.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

class ConstantTable {
public:
    explicit ConstantTable(StringEncoding::Codec codec) : m_codec(codec) {}

    NSString* intern(std::string_view text)
    {
        {
            std::shared_lock read(m_lock);
            if (auto it = m_strings.find(text); it != m_strings.end())
                return it->second;
        }
        std::unique_lock write(m_lock);
        if (auto it = m_strings.find(text); it != m_strings.end())
            return it->second;   // made by another thread meanwhile
        QString decoded;
        if (!StringEncoding::decode(text.data(), text.size(), m_codec, false, decoded))
            decoded = QString::fromUtf8(text.data(), qsizetype(text.size()));   // invalid UTF-8: U+FFFD
        auto* string = new NSString(std::move(decoded));
        string->makeImmortal();
        const std::string& key = m_keys.emplace_back(text);   // deque: keys never move
        m_strings.emplace(std::string_view(key), string);
        return string;
    }

private:
    StringEncoding::Codec m_codec;
    std::shared_mutex m_lock;
    std::deque<std::string> m_keys;
    std::unordered_map<std::string_view, NSString*> m_strings;
};

// Never destroyed: constant strings outlive every static destructor that may use them.
ConstantTable& macRomanConstants()
{
    static auto* table = new ConstantTable(StringEncoding::Codec::MacRoman);
    return *table;
}

ConstantTable& utf8Constants()
{
    static auto* table = new ConstantTable(StringEncoding::Codec::UTF8);
    return *table;
}

}   // namespace

CFStringRef __CFStringMakeConstantString(const char* cStr)
{
    if (!cStr)
        return nullptr;
    return macRomanConstants().intern(std::string_view(cStr, std::strlen(cStr)));
}

NSString* NSConstantUTF8String(const char* text, size_t length)
{
    if (!text)
        return nullptr;
    return utf8Constants().intern(std::string_view(text, length));
}
