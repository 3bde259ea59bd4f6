#pragma once
// fb::RowFormat: how the rows of a prepared statement's result lie in a buffer, so
// that a caller can keep fetched rows as the server delivered them (see
// Statement::NextInto) and read a column of any of them later. A format stays usable
// after its statement is closed, changed or gone.

#include "basis/Exceptions.h"

#include <QVariant>

#include <memory>

namespace fb {

namespace detail {
struct RowFormatData;
} // namespace detail

class Statement;
class Transaction;

class RowFormat {
public:
    RowFormat();
    // The format of a prepared statement; of any other an invalid one.
    explicit RowFormat(const Statement& statement);
    ~RowFormat();
    RowFormat(const RowFormat&);
    RowFormat& operator=(const RowFormat&);

    bool Valid() const { return d != nullptr; }
    // Bytes of one row.
    unsigned RowBytes() const;
    int ColumnCount() const;
    // Whether rows of the other format lie in a buffer exactly as rows of this one.
    bool SameLayout(const RowFormat& other) const;
    bool IsBlob(int column) const;

    bool IsNull(const unsigned char* row, int column) const;
    // As Statement::Value reads the column. A blob is read in `transaction` (it must
    // be active; its id is only good there); EDatabaseError when it cannot be read.
    QVariant Value(const unsigned char* row, int column, Transaction* transaction = nullptr) const;
    // Whether two rows hold the same value in the column (compared as stored).
    bool SameValue(const unsigned char* a, const unsigned char* b, int column) const;

private:
    std::shared_ptr<const detail::RowFormatData> d;
};

// Whether a blob could not be read because its id leads nowhere now: the record
// version that held it was collected after another transaction changed the row.
bool BlobIdGone(const EDatabaseError& error);

} // namespace fb
