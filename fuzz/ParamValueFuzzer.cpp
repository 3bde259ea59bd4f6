// GetParamValue on arbitrary parameter texts and names: the first byte chooses where
// the name ends.

#include "basis/Codec.h"
#include "basis/TextHelpers.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t split = 1 + data[0] % 32 < size ? 1 + data[0] % 32 : size;
    const QString name = AnsiToString(QByteArrayView(reinterpret_cast<const char*>(data + 1), qsizetype(split - 1)));
    const QString text =
        AnsiToString(QByteArrayView(reinterpret_cast<const char*>(data + split), qsizetype(size - split)));
    const QString value = GetParamValue(text, name);
    // A value is always the rest of one line of the text.
    if (value.size() > text.size() || value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
        std::abort();
    GetParamValue(text + QStringLiteral("\r\n") + name + QLatin1Char('=') + text, name);
    return 0;
}
