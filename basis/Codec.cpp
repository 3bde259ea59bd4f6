#include "basis/Codec.h"

#include <array>

namespace {

// Characters of the bytes 80..9F. The five bytes that 1252 leaves unassigned keep
// the code point of their own number, so no byte is ever lost.
constexpr std::array<char16_t, 32> kHighControlBlock = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};

QChar charOfByte(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(kHighControlBlock[byte - 0x80]);
    return QChar(char16_t(byte));
}

} // namespace

QString AnsiToString(QByteArrayView bytes)
{
    QString text;
    text.resize(bytes.size());
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = charOfByte(static_cast<unsigned char>(bytes[i]));
    return text;
}

int AnsiByteOf(QChar ch)
{
    const char16_t code = ch.unicode();
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return code;
    for (int i = 0; i < int(kHighControlBlock.size()); ++i) {
        if (kHighControlBlock[i] == code)
            return 0x80 + i;
    }
    return -1;
}

QByteArray StringToAnsi(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // A character outside the basic plane is one character, so one '?'.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        const int byte = AnsiByteOf(ch);
        bytes.append(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return bytes;
}
