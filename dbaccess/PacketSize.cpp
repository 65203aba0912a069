/*
 * Sizes a row's bound values as sent: 16 bytes a parameter plus its byte size plus its text, at
 * three bytes a UTF-16 unit in packetBytesOf and at its UTF-8 length in exactPacketBytesOf.
 */
#include "dbaccess/PacketSize.h"

#include "platform/db/DbParamList.h"

namespace {
// The bytes of a text in UTF-8, as the client sends it.
int64_t utf8Bytes(const QString& text)
{
    int64_t bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A surrogate half counts 2, so a surrogate pair makes the 4 bytes of its UTF-8 form.
        bytes += u < 0x80 ? 1 : u < 0x800 || c.isSurrogate() ? 2 : 3;
    }
    return bytes;
}
} // namespace

int64_t packetBytesOf(const DbParamList& params)
{
    int64_t bytes = 0;
    for (int i = 0; i < params.count(); ++i) {
        const DbValue& value = params.at(i).value();
        bytes += 16 + value.textSize() * 3 + value.byteSize();
    }
    return bytes;
}

int64_t exactPacketBytesOf(const DbParamList& params)
{
    int64_t bytes = 0;
    for (int i = 0; i < params.count(); ++i) {
        const DbValue& value = params.at(i).value();
        bytes += 16 + (value.textSize() > 0 ? utf8Bytes(value.toString()) : 0) + value.byteSize();
    }
    return bytes;
}
