/*
 * Takes a snapshot of a prepared statement's column layout and reads single cells out of raw row
 * buffers with it. The constructor fills a RowFormatData once and caches it in the statement;
 * after that it is shared and constant, so copies are cheap and do not depend on the statement.
 * Readers find the column through slotOf and pass its slot to the cell functions. Only a blob
 * needs more than the buffer, namely an active transaction and an attachment.
 */
#include "platform/fbclient/RowFormat.h"

#include "platform/fbclient/FbMessage.h"
#include "platform/fbclient/FbTexts.h"

#include <ibase.h>

namespace fb {

using namespace detail;

namespace detail {

struct RowFormatData {
    std::vector<ColumnSlot> layout;
    unsigned rowBytes = 0;
    TextCodec codec;
    bool trimChars = true;
};

} // namespace detail

namespace {

// Columns count from zero: with three columns, 0 to 2 pass, while -1 and 3 throw. The reference is
// good only as long as the format data lives.
const ColumnSlot& slotOf(const RowFormatData& d, int column)
{
    if (column < 0 || column >= static_cast<int>(d.layout.size()))
        throw OwnError(texts::ColumnOutOfRange, {QString::number(column)});
    return d.layout[static_cast<size_t>(column)];
}

} // namespace

RowFormat::RowFormat() = default;
RowFormat::~RowFormat() = default;
RowFormat::RowFormat(const RowFormat&) = default;
RowFormat& RowFormat::operator=(const RowFormat&) = default;

RowFormat::RowFormat(const Statement& statement)
{
    // The statement is const to the caller, yet its cached format may be filled in below, so two
    // threads must not do this on one statement at once.
    StatementData& s = Access::Of(const_cast<Statement&>(statement));
    if (!s.statement || !s.database)
        return; // no format: Valid() is false
    // One format per preparation, shared by everyone who asks.
    if (!s.rowFormat || s.rowFormat->trimChars != s.trimChars) {
        // A changed trimChars gets a new object; the cached one stays as it is, since formats
        // handed out earlier may still point to it.
        auto data = std::make_shared<RowFormatData>();
        data->layout = s.layout;
        data->rowBytes = static_cast<unsigned>(s.row.size());
        data->codec = Access::Of(*s.database).codec;
        data->trimChars = s.trimChars;
        s.rowFormat = std::move(data);
    }
    d = s.rowFormat;
}

unsigned RowFormat::RowBytes() const { return d ? d->rowBytes : 0; }
int RowFormat::ColumnCount() const { return d ? static_cast<int>(d->layout.size()) : 0; }

bool RowFormat::SameLayout(const RowFormat& other) const
{
    if (!d || !other.d)
        return false;
    if (d == other.d)
        return true;
    // Trimming and codec do not move any bytes, but they change what Value() makes of them, so
    // they have to agree as well.
    if (d->rowBytes != other.d->rowBytes || d->layout.size() != other.d->layout.size()
        || d->trimChars != other.d->trimChars || d->codec.kind != other.d->codec.kind)
        return false;
    for (size_t i = 0; i < d->layout.size(); ++i) {
        const ColumnSlot& a = d->layout[i];
        const ColumnSlot& b = other.d->layout[i];
        if (a.type != b.type || a.offset != b.offset || a.nullOffset != b.nullOffset || a.charset != b.charset
            || a.length != b.length || a.scale != b.scale || a.subType != b.subType)
            return false;
    }
    return true;
}

bool RowFormat::IsBlob(int column) const
{
    if (!d)
        return false;
    return slotOf(*d, column).type == SQL_BLOB;
}

bool RowFormat::IsNull(const unsigned char* row, int column) const
{
    // Without a format every column counts as null, and the column number is not checked.
    if (!d)
        return true;
    return CellIsNull(slotOf(*d, column), row);
}

QVariant RowFormat::Value(const unsigned char* row, int column, Transaction* transaction) const
{
    if (!d)
        return {};
    const ColumnSlot& slot = slotOf(*d, column);
    if (slot.type != SQL_BLOB)
        return CellValue(slot, row, d->codec, d->trimChars);
    // Must come before the transaction is asked for, so that a null blob can be read without one.
    if (CellIsNull(slot, row))
        return {};
    // Also rejects a missing transaction, which the next line dereferences.
    Firebird::ITransaction* handle = RequireActive(transaction);
    Firebird::IAttachment* attachment = RequireAttachment(Access::Of(*transaction).database);
    return Guarded(texts::ReadingValue, [&] { return BlobCellValue(slot, row, d->codec, attachment, handle); });
}

bool RowFormat::SameValue(const unsigned char* a, const unsigned char* b, int column) const
{
    if (!d)
        return true;
    return SameCell(slotOf(*d, column), a, b);
}

// isc_random is a general code for free text, so it counts only together with the wording.
bool BlobIdGone(const EDatabaseError& error)
{
    // The engine reports a collected blob as a plain text of its own.
    return error.serverCode() == isc_bad_segstr_id
        || (error.serverCode() == isc_random && error.serverMessage().startsWith(QLatin1String("BLOB not found")));
}

} // namespace fb
