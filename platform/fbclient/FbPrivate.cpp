#include "platform/fbclient/FbPrivate.h"

#include "basis/Codec.h"

#include <ibase.h>

#include <cstring>

namespace fb::detail {

Firebird::IMaster* Master()
{
    static Firebird::IMaster* master = Firebird::fb_get_master_interface();
    return master;
}

std::mutex& HostSignalsKept::Mutex()
{
    static std::mutex mutex;
    return mutex;
}

Firebird::IUtil* Util()
{
    return Master()->getUtilInterface();
}

namespace {

// Codes by which the client says that the attachment it had is gone (the server
// ended, restarted or dropped the connection), as opposed to the server refusing
// one request.
bool saysConnectionLost(const ISC_STATUS* errors)
{
    static constexpr ISC_STATUS lost[] = {isc_network_error, isc_net_read_err, isc_net_write_err,
                                          isc_lost_db_connection, isc_att_shutdown, isc_shutdown};
    for (const ISC_STATUS* p = errors; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_gds && std::find(std::begin(lost), std::end(lost), *p) != std::end(lost))
            return true;
        p += kind == isc_arg_cstring ? 2 : 1; // a counted string is its length and its text
    }
    return false;
}

} // namespace

EDatabaseError ToDatabaseError(const Firebird::FbException& e, FbText doing, const QString& arg)
{
    Firebird::IStatus* status = e.getStatus();
    char buffer[4096] = {};
    Util()->formatStatus(buffer, sizeof(buffer) - 1, status);
    // The server's texts are written in the connection character set.
    const QString serverMessage = AnsiToString(QByteArrayView(buffer)).trimmed();
    const ISC_STATUS* errors = status->getErrors();
    const int sqlCode = static_cast<int>(isc_sqlcode(errors));
    const long serverCode = errors[0] == isc_arg_gds ? static_cast<long>(errors[1]) : 0;
    // A connection that cannot be made is a failure to connect; one that was there and
    // is gone says so, whatever was being done on it.
    if (std::strcmp(doing.id, texts::Connecting.id) != 0 && saysConnectionLost(errors))
        return EDatabaseError(TextOf(texts::ConnectionLost), QString::fromLatin1(texts::ConnectionLost.id),
                              serverMessage, sqlCode, serverCode);
    return EDatabaseError(TextOf(doing, {arg}), QString::fromLatin1(doing.id), serverMessage, sqlCode, serverCode);
}

QByteArray TextCodec::Encode(QStringView text) const
{
    return kind == Kind::Utf8 ? text.toUtf8() : StringToAnsi(text);
}

QString TextCodec::Decode(const char* data, int length) const
{
    if (kind == Kind::Utf8)
        return QString::fromUtf8(data, length);
    // Plain ASCII, by far the most common text, is the same in 1252 and Latin-1, and
    // Qt turns Latin-1 into a string in one vectorised pass.
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // One byte of 0x80 or more sends the whole text through the 1252 conversion, since 0x80 to
    // 0x9F differ from Latin-1.
    bool ascii = length > 0;
    for (int i = 0; i < length && ascii; ++i)
        ascii = bytes[i] < 0x80;
    return ascii ? QString::fromLatin1(data, length) : AnsiToString(QByteArrayView(data, length));
}

TextCodec TextCodec::ForCharset(const QString& name)
{
    TextCodec codec;
    const QString upper = name.trimmed().toUpper();
    // The ids 4 and 3 are the ones bytesPerChar tells apart.
    if (upper == QLatin1String("UTF8") || upper == QLatin1String("UNICODE_FSS")) {
        codec.kind = Kind::Utf8;
        codec.charsetId = upper == QLatin1String("UTF8") ? 4 : 3;
    } else if (upper == QLatin1String("NONE")) {
        codec.charsetId = 0;
    } else {
        // WIN1252 and every other single-byte set are read with the 1252 codec.
        codec.charsetId = upper == QLatin1String("WIN1252") || upper.isEmpty() ? 53 : 0;
    }
    return codec;
}

// Throws rather than return null, so callers can use the result untested. No reference is added
// for them, so they must not release it.
Firebird::IAttachment* RequireAttachment(Database* database)
{
    if (!database)
        throw OwnError(texts::NoDatabase);
    Firebird::IAttachment* attachment = Access::Of(*database).attachment;
    if (!attachment)
        throw OwnError(texts::NotConnected);
    return attachment;
}

Firebird::ITransaction* RequireActive(Transaction* transaction)
{
    if (!transaction)
        throw OwnError(texts::NoTransaction);
    Firebird::ITransaction* handle = Access::Of(*transaction).transaction;
    if (!handle)
        throw OwnError(texts::TransactionInactive);
    return handle;
}

} // namespace fb::detail
