/*
 * Converts between the server's message buffers and the values the program works with. On the way
 * in, BuildInputMessage picks a type for each parameter, lets the client library lay out the
 * message, then writes the values into it. On the way out, DescribeColumns records where each
 * column lies in a row and sizes the row buffer; the cell readers then need just such a slot and a
 * row's bytes. The slot readers do the same for the statement's current row, so they depend on
 * DescribeColumns having run and a row having been fetched. Blobs are the exception: a message
 * holds their id alone, and the content travels through separate calls that need the attachment
 * and a transaction.
 */
#include "platform/fbclient/FbMessage.h"

#include "basis/Names.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace fb::detail {

namespace {

// 86400 seconds times 10000.
constexpr double kTicksPerDay = 864000000.0; // the server counts time in 1/10000 s
constexpr ISC_DATE kDateOfDayZero = 15018;   // 30.12.1899 counted from 17.11.1858
// Together with the 2-byte length in front this makes 32767 bytes.
constexpr unsigned kMaxVarCharBytes = 32765;
constexpr unsigned kBlobSegmentBytes = 32768;

// The lowest bit of a type code says that the value may be NULL. SQL_VARYING is 448 and its
// nullable form 449; clearing the bit lets both match the same case label.
unsigned BaseType(unsigned type) { return type & ~1u; }

// Copies the bytes instead of casting the pointer, so neither alignment nor aliasing rules matter
// for a position in the buffer.
template <typename T>
T readAt(const unsigned char* data)
{
    T value;
    std::memcpy(&value, data, sizeof(T));
    return value;
}

template <typename T>
void writeAt(unsigned char* data, T value)
{
    std::memcpy(data, &value, sizeof(T));
}

int bytesPerChar(unsigned charset)
{
    switch (charset) {
    case 4: return 4; // UTF8
    case 3: return 3; // UNICODE_FSS
    default: return 1;
    }
}

// Expects a code that has been through BaseType; with the nullable bit still set it would fall
// through to Unknown.
ColumnType typeOf(unsigned sqlType)
{
    switch (sqlType) {
    case SQL_TEXT: return ColumnType::Char;
    case SQL_VARYING: return ColumnType::VarChar;
    case SQL_SHORT: return ColumnType::SmallInt;
    case SQL_LONG: return ColumnType::Integer;
    case SQL_INT64: return ColumnType::BigInt;
    case SQL_FLOAT: return ColumnType::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return ColumnType::Double;
    case SQL_TIMESTAMP: return ColumnType::Timestamp;
    case SQL_TYPE_DATE: return ColumnType::Date;
    case SQL_TYPE_TIME: return ColumnType::Time;
    case SQL_BLOB: return ColumnType::Blob;
    case SQL_BOOLEAN: return ColumnType::Boolean;
    default: return ColumnType::Unknown;
    }
}

// The server's scale is zero or negative: 12345 with scale -2 is divided by 10 to the power of 2
// and gives 123.45.
double scaled(qint64 value, int scale)
{
    return static_cast<double>(value) / std::pow(10.0, -scale);
}

ISC_QUAD writeBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                   const QByteArray& bytes)
{
    StatusScope status;
    ISC_QUAD id{};
    Firebird::IBlob* blob = attachment->createBlob(&status, transaction, &id, 0, nullptr);
    try {
        // 70000 bytes go out as 32768, 32768 and 4464. Empty input sends no segment and still
        // yields a valid id, so it is stored as an empty blob and not as NULL.
        for (qsizetype pos = 0; pos < bytes.size(); pos += kBlobSegmentBytes) {
            const auto length = static_cast<unsigned>(std::min<qsizetype>(kBlobSegmentBytes, bytes.size() - pos));
            blob->putSegment(&status, length, bytes.constData() + pos);
        }
        // A successful close gives up the handle; the release below is for a failure at any point
        // before that.
        blob->close(&status);
    } catch (...) {
        blob->release();
        throw;
    }
    return id;
}

// The message type a value is sent with; the server's own type for NULL.
void chooseType(Firebird::IMetadataBuilder* builder, StatusScope& status, unsigned i, unsigned serverType,
                const ParamValue& v, const TextCodec& codec)
{
    // The nullable bit is always set, as the null flag is written for every parameter. Scale is
    // reset because the builder starts from the server's description: with a column's scale of -2
    // left in place, an integer 5 would be read as 0.05.
    auto set = [&](unsigned type, unsigned length, unsigned charset = 0) {
        builder->setType(&status, i, type | 1u);
        builder->setLength(&status, i, length);
        builder->setScale(&status, i, 0);
        builder->setCharSet(&status, i, charset);
    };
    switch (v.kind) {
    case ParamValue::Kind::Unset:
    case ParamValue::Kind::Null:
        // No data is written for these, just the null flag, so the described type can stay.
        builder->setType(&status, i, serverType | 1u);
        return;
    case ParamValue::Kind::Integer:
        // writeValue follows the type chosen here: for a boolean any nonzero integer becomes true,
        // otherwise the full 64-bit value is sent.
        if (serverType == SQL_BOOLEAN)
            set(SQL_BOOLEAN, 1);
        else
            set(SQL_INT64, 8);
        return;
    case ParamValue::Kind::Float:
        set(SQL_DOUBLE, 8);
        return;
    case ParamValue::Kind::DateTime:
        set(SQL_TIMESTAMP, 8);
        return;
    case ParamValue::Kind::Text:
    case ParamValue::Kind::Blob: {
        // The message carries an 8-byte id for a blob, so the length limit below does not apply to
        // its content.
        if (serverType == SQL_BLOB) {
            builder->setType(&status, i, SQL_BLOB | 1u);
            return;
        }
        const bool text = v.kind == ParamValue::Kind::Text;
        // Counted in encoded bytes, not characters, since that is what the buffer holds. An empty
        // value is declared with length 1 but still written with an actual length of 0.
        const auto length = static_cast<unsigned>(text ? codec.Encode(v.text).size() : v.bytes.size());
        if (length > kMaxVarCharBytes)
            throw OwnError(texts::ParamTooLong, {QString::number(length)});
        // Raw bytes travel without a character set, so no transliteration touches them.
        set(SQL_VARYING, std::max(1u, length), text ? codec.charsetId : 0u);
        return;
    }
    }
}

void writeValue(unsigned char* data, unsigned type, const ParamValue& v, const TextCodec& codec,
                Firebird::IAttachment* attachment, Firebird::ITransaction* transaction)
{
    // The same encoding as in chooseType, so the byte count fits the length declared there.
    const QByteArray bytes = v.kind == ParamValue::Kind::Text ? codec.Encode(v.text) : v.bytes;
    switch (type) {
    case SQL_INT64: writeAt<qint64>(data, v.integer); break;
    case SQL_DOUBLE: writeAt<double>(data, v.number); break;
    case SQL_BOOLEAN: writeAt<FB_BOOLEAN>(data, v.integer != 0 ? FB_TRUE : FB_FALSE); break;
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts{};
        ToIsc(v.dateTime, ts.timestamp_date, ts.timestamp_time);
        writeAt<ISC_TIMESTAMP>(data, ts);
        break;
    }
    case SQL_VARYING:
        // A varying value is a 2-byte length followed by its bytes, without a terminator. The
        // narrowing loses nothing, because chooseType refuses anything above 32765.
        writeAt<ISC_USHORT>(data, static_cast<ISC_USHORT>(bytes.size()));
        std::memcpy(data + sizeof(ISC_USHORT), bytes.constData(), static_cast<size_t>(bytes.size()));
        break;
    // Creates the blob on the server at once, inside the given transaction, and stores its id in
    // the message.
    case SQL_BLOB: writeAt<ISC_QUAD>(data, writeBlob(attachment, transaction, bytes)); break;
    default: break;
    }
}

} // namespace

qsizetype NameIndex(const QStringList& names, const QString& name)
{
    // An unnamed parameter matches nothing, so -1 here means "no value" to BuildInputMessage. With
    // duplicates the first match wins.
    if (name.isEmpty())
        return -1;
    for (qsizetype k = 0; k < names.size(); ++k)
        if (SameName(names[k], name))
            return k;
    return -1;
}

TDateTime FromIsc(ISC_DATE date, ISC_TIME time)
{
    const double days = static_cast<double>(date) - kDateOfDayZero;
    const double fraction = static_cast<double>(time) / kTicksPerDay;
    // In a TDateTime the fraction counts forward from midnight even when the day is negative, so
    // it is added away from zero. Date 15017 at 06:00 has days -1 and fraction 0.25 and gives
    // -1.25, not -0.75.
    return days >= 0 ? days + fraction : days - fraction;
}

void ToIsc(TDateTime value, ISC_DATE& date, ISC_TIME& time)
{
    double days = std::trunc(value);
    // Inverse of FromIsc: -1.25 splits into day -1 and 0.25, which is 216000000 ticks on date
    // 15017. Rounding, not truncating, keeps a tick from being lost to the inexact fraction.
    long long ticks = std::llround(std::fabs(value - days) * kTicksPerDay);
    // 1.99999999999 rounds to 864000000 ticks, one more than a day can hold, and becomes day 2 at
    // 0 ticks. Adding one day is right for negative days too, as time runs forward there as well.
    if (ticks >= static_cast<long long>(kTicksPerDay)) { // rounded up to midnight
        ticks -= static_cast<long long>(kTicksPerDay);
        days += 1;
    }
    date = static_cast<ISC_DATE>(days + kDateOfDayZero);
    time = static_cast<ISC_TIME>(ticks);
}

// Works in two passes, because offsets are known only once all types are chosen. A name used at
// several positions gets a message field at each of them, filled from the same value; without
// parameters the message is left untouched.
void BuildInputMessage(StatementData& s, const DatabaseData& db, Firebird::IAttachment* attachment,
                       Firebird::ITransaction* transaction, InputMessage& message)
{
    const auto count = static_cast<unsigned>(s.parsed.positions.size());
    if (count == 0)
        return;
    StatusScope status;
    HandleGuard<Firebird::IMetadataBuilder> builder(s.inputMeta->getBuilder(&status));
    std::vector<const ParamValue*> values(count);
    // Stands in for positions that have no value. The vector keeps its address, so it must live
    // until the second pass is over.
    const ParamValue unset;
    for (unsigned i = 0; i < count; ++i) {
        const qsizetype named = NameIndex(s.parsed.names, s.parsed.positions[i]);
        values[i] = named < 0 ? &unset : &s.values[static_cast<size_t>(named)];
        chooseType(builder.get(), status, i, BaseType(s.inputMeta->getType(&status, i)), *values[i], db.codec);
    }
    message.meta.reset(builder->getMetadata(&status));
    message.buffer.assign(message.meta->getMessageLength(&status), 0);
    for (unsigned i = 0; i < count; ++i) {
        unsigned char* base = message.buffer.data();
        // A short beside the data: -1 marks NULL, 0 a value that is present.
        auto* nullFlag = reinterpret_cast<short*>(base + message.meta->getNullOffset(&status, i));
        const ParamValue& v = *values[i];
        if (v.kind == ParamValue::Kind::Unset || v.kind == ParamValue::Kind::Null) {
            *nullFlag = -1;
            continue;
        }
        *nullFlag = 0;
        // Offset and type come from the newly built metadata; those of s.inputMeta describe the
        // server's layout, not this buffer.
        writeValue(base + message.meta->getOffset(&status, i), BaseType(message.meta->getType(&status, i)), v,
                   db.codec, attachment, transaction);
    }
}

void DescribeColumns(StatementData& s, const DatabaseData& db)
{
    StatusScope status;
    Firebird::IMessageMetadata* meta = s.outputMeta;
    const unsigned count = meta->getCount(&status);
    // Cleared first, so describing again replaces the old columns. Both lists grow together below,
    // and one index serves for both.
    s.columns.clear();
    s.layout.clear();
    auto text = [&](const char* p) { return p ? db.codec.Decode(p, static_cast<int>(std::strlen(p))).trimmed() : QString(); };
    for (unsigned i = 0; i < count; ++i) {
        StatementData::Slot slot;
        slot.type = BaseType(meta->getType(&status, i));
        slot.offset = meta->getOffset(&status, i);
        slot.nullOffset = meta->getNullOffset(&status, i);
        slot.charset = meta->getCharSet(&status, i);
        slot.scale = meta->getScale(&status, i);
        slot.length = meta->getLength(&status, i);
        slot.subType = meta->getSubType(&status, i);
        ColumnInfo c;
        c.name = text(meta->getField(&status, i));
        c.alias = text(meta->getAlias(&status, i));
        // A column without an alias is known by its field name, so alias is empty only when both
        // are.
        if (c.alias.isEmpty())
            c.alias = c.name;
        c.relation = text(meta->getRelation(&status, i));
        c.type = typeOf(slot.type);
        c.subType = meta->getSubType(&status, i);
        c.scale = slot.scale;
        c.length = static_cast<int>(meta->getLength(&status, i));
        // The public length is in characters: 40 bytes in UTF8 become 10. slot.length stays in
        // bytes, which the cell readers count in.
        if (c.type == ColumnType::Char || c.type == ColumnType::VarChar)
            c.length /= bytesPerChar(slot.charset);
        c.nullable = meta->isNullable(&status, i);
        s.columns.push_back(c);
        s.layout.push_back(slot);
    }
    // One buffer for one row; each slot's offsets are positions in it.
    s.row.assign(meta->getMessageLength(&status), 0);
}

bool CellIsNull(const ColumnSlot& slot, const unsigned char* row)
{
    return readAt<short>(row + slot.nullOffset) != 0;
}

bool SlotIsNull(const StatementData& s, int index)
{
    return CellIsNull(s.layout[static_cast<size_t>(index)], s.row.data());
}

QByteArray ReadBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, ISC_QUAD id)
{
    StatusScope status;
    QByteArray bytes;
    Firebird::IBlob* blob = attachment->openBlob(&status, transaction, &id, 0, nullptr);
    try {
        // Segments come through one buffer kept by the thread: a short memo costs one
        // allocation of its own size.
        thread_local std::vector<char> segment(kBlobSegmentBytes);
        for (;;) {
            unsigned got = 0;
            const int result = blob->getSegment(&status, kBlobSegmentBytes, segment.data(), &got);
            // RESULT_SEGMENT says that a segment was longer than the buffer and its rest comes
            // with the next call, so the part received is kept and the loop goes on. Other results
            // end the blob; errors arrive as exceptions.
            if (result != Firebird::IStatus::RESULT_OK && result != Firebird::IStatus::RESULT_SEGMENT)
                break;
            bytes.append(segment.data(), static_cast<qsizetype>(got));
        }
        blob->close(&status);
    } catch (...) {
        blob->release();
        throw;
    }
    return bytes;
}

bool CellDateTime(const ColumnSlot& slot, const unsigned char* row, TDateTime& result)
{
    // False means that the column is of another kind. A NULL gives true with result 0, the same as
    // day zero, so a caller that must tell them apart asks CellIsNull.
    if (slot.type != SQL_TIMESTAMP && slot.type != SQL_TYPE_DATE && slot.type != SQL_TYPE_TIME)
        return false;
    result = 0;
    if (CellIsNull(slot, row))
        return true;
    const unsigned char* data = row + slot.offset;
    if (slot.type == SQL_TIMESTAMP) {
        const auto ts = readAt<ISC_TIMESTAMP>(data);
        result = FromIsc(ts.timestamp_date, ts.timestamp_time);
    } else if (slot.type == SQL_TYPE_DATE) {
        result = FromIsc(readAt<ISC_DATE>(data), 0);
    } else {
        // A time alone is the fraction of a day: 06:00 is 216000000 ticks and gives 0.25.
        result = static_cast<double>(readAt<ISC_TIME>(data)) / kTicksPerDay;
    }
    return true;
}

bool SlotDateTime(const StatementData& s, int index, TDateTime& result)
{
    return CellDateTime(s.layout[static_cast<size_t>(index)], s.row.data(), result);
}

QVariant CellValue(const ColumnSlot& slot, const unsigned char* row, const TextCodec& codec, bool trimChars)
{
    // NULL becomes an invalid QVariant. So does a type the switch does not handle, blobs among
    // them, which have to go through BlobCellValue.
    if (CellIsNull(slot, row))
        return {};
    const unsigned char* data = row + slot.offset;
    switch (slot.type) {
    case SQL_TEXT: {
        // A CHAR arrives padded with blanks to its full byte length, so "AB" in a five-byte column
        // is cut back from 5 to 2. A VARCHAR carries its own length and keeps its trailing blanks.
        int length = static_cast<int>(slot.length);
        const auto* chars = reinterpret_cast<const char*>(data);
        // Raw bytes (OCTETS, a row key) keep their blanks: a blank may be part of the value.
        if (trimChars && slot.charset != 1)
            while (length > 0 && chars[length - 1] == ' ')
                --length;
        return codec.Decode(chars, length);
    }
    case SQL_VARYING: {
        const auto length = readAt<ISC_USHORT>(data);
        return codec.Decode(reinterpret_cast<const char*>(data + sizeof(ISC_USHORT)), length);
    }
    case SQL_SHORT: {
        const auto v = readAt<ISC_SHORT>(data);
        // Scale decides the type of the result: 1999 stays an int with scale 0 and becomes the
        // double 19.99 with scale -2. The other integer widths follow the same rule.
        return slot.scale == 0 ? QVariant(int(v)) : QVariant(scaled(v, slot.scale));
    }
    case SQL_LONG: {
        const auto v = readAt<ISC_LONG>(data);
        return slot.scale == 0 ? QVariant(int(v)) : QVariant(scaled(v, slot.scale));
    }
    case SQL_INT64: {
        const auto v = readAt<ISC_INT64>(data);
        return slot.scale == 0 ? QVariant(qlonglong(v)) : QVariant(scaled(v, slot.scale));
    }
    case SQL_FLOAT: return QVariant(double(readAt<float>(data)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return QVariant(readAt<double>(data));
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME: {
        TDateTime value = 0;
        // The result can be ignored: NULL was dealt with above, and these three types are the ones
        // CellDateTime accepts.
        CellDateTime(slot, row, value);
        return QVariant(value);
    }
    case SQL_BOOLEAN: return QVariant(readAt<FB_BOOLEAN>(data) != FB_FALSE);
    default: return {};
    }
}

ISC_QUAD CellBlobId(const ColumnSlot& slot, const unsigned char* row)
{
    // Does not look at the null flag; callers test CellIsNull first, as the id of a NULL cell
    // means nothing.
    return readAt<ISC_QUAD>(row + slot.offset);
}

QVariant BlobCellValue(const ColumnSlot& slot, const unsigned char* row, const TextCodec& codec,
                       Firebird::IAttachment* attachment, Firebird::ITransaction* transaction)
{
    if (CellIsNull(slot, row))
        return {};
    const QByteArray bytes = ReadBlob(attachment, transaction, CellBlobId(slot, row));
    // Subtype 1 is text and is decoded; any other subtype is handed on as raw bytes.
    if (slot.subType == 1)
        return codec.Decode(bytes.constData(), static_cast<int>(bytes.size()));
    return bytes;
}

// Compares stored bytes without decoding, so both rows must have the layout the slot describes.
// Blobs are compared by id: two blobs with equal content count as different.
bool SameCell(const ColumnSlot& slot, const unsigned char* a, const unsigned char* b)
{
    const bool nullA = CellIsNull(slot, a);
    if (nullA != CellIsNull(slot, b))
        return false;
    if (nullA)
        return true;
    const unsigned char* x = a + slot.offset;
    const unsigned char* y = b + slot.offset;
    unsigned length = slot.length;
    // Only the bytes in use are compared; what lies behind them in the buffer is not part of the
    // value and may differ.
    if (slot.type == SQL_VARYING) {
        length = readAt<ISC_USHORT>(x);
        if (length != readAt<ISC_USHORT>(y))
            return false;
        x += sizeof(ISC_USHORT);
        y += sizeof(ISC_USHORT);
    }
    return std::memcmp(x, y, length) == 0;
}

QVariant SlotValue(StatementData& s, const DatabaseData& db, int index)
{
    const ColumnSlot& slot = s.layout[static_cast<size_t>(index)];
    // Reading a blob goes to the server and therefore needs a live attachment and an active
    // transaction; every other type is answered from the fetched row alone.
    if (slot.type == SQL_BLOB)
        return BlobCellValue(slot, s.row.data(), db.codec, RequireAttachment(s.database), RequireActive(s.transaction));
    return CellValue(slot, s.row.data(), db.codec, s.trimChars);
}

} // namespace fb::detail
