#pragma once
// Internal to platform/fbclient: building the input message of a statement from its
// parameter values, and reading typed values out of a fetched row.

#include "platform/fbclient/FbPrivate.h"

#include <QVariant>

namespace fb::detail {

// The input message of one execution; the metadata is ours, built from the server's
// description with each given value's own type, so the server converts it.
struct InputMessage {
    HandleGuard<Firebird::IMessageMetadata> meta;
    std::vector<unsigned char> buffer;
    void* Data() { return buffer.empty() ? nullptr : buffer.data(); }
};

void BuildInputMessage(StatementData& s, const DatabaseData& db, Firebird::IAttachment* attachment,
                       Firebird::ITransaction* transaction, InputMessage& message);

// The position of a parameter name (without regard to case), -1 when none.
qsizetype NameIndex(const QStringList& names, const QString& name);

// Column descriptions and buffer slots from the server's output metadata.
void DescribeColumns(StatementData& s, const DatabaseData& db);

// TDateTime (days since 30.12.1899, negative days keep the time as a positive
// fraction) and the server's date and time counts.
TDateTime FromIsc(ISC_DATE date, ISC_TIME time);
void ToIsc(TDateTime value, ISC_DATE& date, ISC_TIME& time);

// Reading one column of a row buffer laid out as the statement's output message.
bool CellIsNull(const ColumnSlot& slot, const unsigned char* row);
bool CellDateTime(const ColumnSlot& slot, const unsigned char* row, TDateTime& result);
// Any column but a blob; a blob column gives an invalid value.
QVariant CellValue(const ColumnSlot& slot, const unsigned char* row, const TextCodec& codec, bool trimChars);
ISC_QUAD CellBlobId(const ColumnSlot& slot, const unsigned char* row);
// A blob column's value: text for sub-type 1, else bytes.
QVariant BlobCellValue(const ColumnSlot& slot, const unsigned char* row, const TextCodec& codec,
                       Firebird::IAttachment* attachment, Firebird::ITransaction* transaction);
bool SameCell(const ColumnSlot& slot, const unsigned char* a, const unsigned char* b);

// Reading one column of the current row.
bool SlotIsNull(const StatementData& s, int index);
// For TIMESTAMP, DATE and TIME columns: the value as TDateTime (0 for NULL), true.
// For any other column: false.
bool SlotDateTime(const StatementData& s, int index, TDateTime& result);
QVariant SlotValue(StatementData& s, const DatabaseData& db, int index);
QByteArray ReadBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, ISC_QUAD id);

} // namespace fb::detail
