/*
 * Tells which property list format the bytes hold and has the matching reader build the objects.
 * Binary data goes to readBinary as it is, and everything else is taken as XML, turned into UTF-8
 * first if it starts with a UTF-16 mark. Both readers share one ValueBuilder, which carries the
 * caller's mutability.
 */
#include "Platform/CoreFoundation/CFPropertyListReader.h"

#include "Platform/CoreFoundation/CFPropertyListBinaryReader.h"
#include "Platform/CoreFoundation/CFPropertyListBuilder.h"
#include "Platform/CoreFoundation/CFPropertyListXMLReader.h"
#include "Platform/CoreFoundation/NSData.h"

#include <string_view>

namespace CFPropertyListDetail {

ReadResult readPropertyList(CFDataRef data, CFOptionFlags mutability)
{
    ReadResult result;
    // The result is returned as filled in so far, so a failure still reports the format found.
    auto failed = [&](CFIndex code, std::string message) {
        result.code = code;
        result.error = std::move(message);
        return result;
    };
    if (!data || data->length() == 0)
        return failed(kCFPropertyListReadCorruptError, "Cannot parse a NULL or zero-length data");
    std::string_view bytes(static_cast<const char*>(data->bytes()), data->length());
    ValueBuilder builder(mutability);
    std::string error;

    // substr clamps at the end, so data shorter than the signature just fails to match.
    if (bytes.substr(0, 6) == "bplist") {
        result.format = kCFPropertyListBinaryFormat_v1_0;
        if (bytes.substr(6, 2) != "00")
            return failed(kCFPropertyListReadUnknownVersionError, "Unknown binary property list version");
        result.value = readBinary(bytes, builder, error);
    } else {
        std::string converted;
        if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
            // UTF-16 text, read as its UTF-8 form.
            bool little = bytes[0] == '\xFF';
            // An odd last byte is dropped here and in the loop alike: 7 bytes give 2 units.
            QString text(static_cast<qsizetype>((bytes.size() - 2) / 2), Qt::Uninitialized);
            auto* units = reinterpret_cast<char16_t*>(text.data());
            for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
                auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
                *units++ = static_cast<char16_t>(little ? first | second << 8 : second | first << 8);
            }
            QByteArray utf8 = text.toUtf8();
            converted.assign(utf8.constData(), static_cast<size_t>(utf8.size()));
            bytes = converted;
        } else if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            bytes.remove_prefix(3);
        }
        // bytes may be a view of converted, so this call has to stay inside the block that owns
        // it.
        result.value = readXML(bytes, builder, error);
    }
    if (!result.value)
        return failed(kCFPropertyListReadCorruptError, error);
    return result;
}

}   // namespace CFPropertyListDetail
