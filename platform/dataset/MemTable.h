#pragma once
// MemTable: a data set whose rows live in memory.
//
// Rows are kept in stored order in a double-ended store: appending, prepending and
// deleting at either end cost O(1) amortised, so that a subclass can keep a moving
// window of rows (the SQL table fetches into it). Positions below are 0-based.
// Values are stored field by field (one column per field), so that a walk reading one
// field of many rows touches only that field's values.
//
// The rows the cursor walks (RecordCount, RecNo, First/Next ...) are the stored rows,
// in stored order - except while a filter predicate is switched on (only the rows it
// accepts) or while the tree view is active (the shown nodes in tree order, see
// MemTableTree). The row positions of the window operations always count stored rows.
//
// Auto-increment fields: a record posted by insert whose auto-increment field is null
// gets the highest number handed out (or found in the table) plus one, starting at 1.
//
// Raw rows. A subclass that reads rows from a source may keep them as the source
// delivered them (SetRawRowBytes before opening): such a row is a slot of a ring of
// byte buffers, and a field's value is decoded (DecodeRawValue) when it is first
// read and kept with the row from then on. The store then keeps each row's values
// with the row: a raw row becomes an ordinary one when it is written to or moved
// (edit, sort, move); inserted rows are ordinary rows.

#include "platform/dataset/DataSet.h"
#include "platform/dataset/RawRowRing.h"
#include "platform/dataset/ValueColumn.h"

#include <QHash>
#include <QSet>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ds {

class MemTable;
class MemTableTree;

// Read-only view of one stored row, handed to filter predicates.
class RowView {
public:
    RowView(const MemTable& table, int storedRow) : table_(table), row_(storedRow) {}
    const MemTable& Table() const { return table_; }
    int StoredRow() const { return row_; }
    QVariant Value(int fieldIndex) const;
    QVariant Value(const QString& fieldName) const; // null for an unknown field
    QString AsString(const QString& fieldName) const;

private:
    const MemTable& table_;
    int row_;
};

class MemTable : public DataSet {
    Q_OBJECT

public:
    using FilterPredicate = std::function<bool(const RowView&)>;

    explicit MemTable(QObject* parent = nullptr);
    ~MemTable() override;

    // Creates the fields from the field definitions (dropping existing fields) and
    // leaves the table closed and empty. Open() also creates missing fields.
    void CreateTable();
    // Removes every row; an open table stays open (a pending edit is dropped).
    void EmptyTable();

    // --- stored rows (window operations) ---------------------------------------
    // These change the store directly: no data-set events, no state change; the cursor
    // keeps its record where it still exists; controls are notified once (unless
    // disabled). `values` has one entry per field (missing entries are null); each is
    // normalised to its field's type. They throw Exception in edit or insert state.
    int StoredRowCount() const { return static_cast<int>(rows_.size()); }
    void AppendRow(const std::vector<QVariant>& values);
    // The same for values that already hold their field's stored type (as
    // NormalizeValue gives them, e.g. a fetch that reads each column as its field's
    // type): they are taken over without another normalisation.
    void AppendNormalizedRow(const std::vector<QVariant>& values);
    void PrependNormalizedRow(const std::vector<QVariant>& values);
    // The same, the values moved into the store: `values` keeps its size, each entry
    // left null, so that a caller can fill it again for the next row without a new
    // allocation.
    void AppendNormalizedRow(std::vector<QVariant>&& values);
    void PrependNormalizedRow(std::vector<QVariant>&& values);
    void PrependRow(const std::vector<QVariant>& values);
    void InsertRowAt(int position, const std::vector<QVariant>& values);
    void DeleteRowAt(int position);
    // Removes `count` rows starting at `position` (clamped).
    void DeleteRows(int position, int count);
    QVariant StoredValue(int position, int fieldIndex) const;
    void SetStoredValue(int position, int fieldIndex, const QVariant& value);
    // All values of a row at once (one per field, missing ones null); the values it
    // held are not read, so a raw row's values go undecoded.
    void SetStoredValues(int position, const std::vector<QVariant>& values);
    Bookmark StoredBookmark(int position) const;
    // Stored position of a bookmark; -1 when the row is gone. O(1).
    int StoredPosition(Bookmark bookmark) const;
    // Stored position of the current row; -1 when there is none.
    int CurrentStoredRow() const;
    // Puts the cursor on a stored row without scroll events (the row must be shown).
    void SetCurrentStoredRow(int position);
    // Value of a row by bookmark; null when the row is gone. O(1).
    QVariant BookmarkValue(Bookmark bookmark, int fieldIndex) const;
    // Whether two stored rows hold the same value of a field.
    bool StoredValuesEqual(int a, int b, int fieldIndex) const;

    // --- order ---------------------------------------------------------------------------
    // Moves the current row one place up / down among the rows shown; it stays current.
    // False (nothing moved) at the first / last row or on an empty table.
    bool MoveRowUp();
    bool MoveRowDown();
    // Stable sort of the stored rows by one field (nulls first when ascending); the
    // cursor goes to the first row. Throws Exception for an unknown field.
    void SortOn(const QString& fieldName, bool descending);

    // --- filter -----------------------------------------------------------------------------
    // The predicate decides which rows are shown while Filtered() is on. Without a
    // predicate the Filter text is used, which may hold comparisons of a field with a
    // quoted literal joined by "and": Visible = 'V' and Typ <> 'X'.
    void SetFilterPredicate(FilterPredicate predicate);
    void SetFiltered(bool filtered) override;
    // Throws Exception while filtered for a text that is not of the form above.
    void SetFilter(const QString& filter) override;
    // Whether a stored row passes the active filter (true while not filtered).
    bool RowPassesFilter(int storedRow) const;

    // --- tree view ------------------------------------------------------------------------------
    MemTableTree& Tree() { return *tree_; }
    const MemTableTree& Tree() const { return *tree_; }

    // --- DataSet -----------------------------------------------------------------------------------
    int RecordCount() const override;
    int ActiveRow() const override;
    QVariant RowValue(int row, int fieldIndex) const override;
    Bookmark RowBookmark(int row) const override;
    bool BookmarkValid(Bookmark bookmark) const override;
    bool Locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options = {}) override;

    // The rows shown (filter and tree applied) as stored positions; for views and the
    // tree. Rebuilt on demand after a change.
    const std::vector<int>& ShownStoredRows() const;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalFirst() override;
    void InternalLast() override;
    bool InternalNextRow() override;
    bool InternalPriorRow() override;
    void InternalSetToRow(int row) override;
    bool InternalGotoBookmark(Bookmark bookmark) override;
    void InternalInitInsert(bool append) override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalCancel() override;
    void InternalRefresh() override;

    // Call after any change of the set or order of the shown rows (filter, tree).
    void InvalidateShownRows();

    // --- raw rows ------------------------------------------------------------------------
    // Rows of `rowBytes` bytes from now on (0: values only); the table must be closed.
    void SetRawRowBytes(unsigned rowBytes);
    bool KeepsRawRows() const { return rawRowBytes_ > 0; }
    // The buffer the next raw row is written into before AppendRawRow / PrependRawRow
    // stores it (a window operation like AppendNormalizedRow); good until the store
    // changes. `tag` goes with the row for the decoder.
    unsigned char* RawRowBuffer(bool front);
    void AppendRawRow(quint32 tag);
    void PrependRawRow(quint32 tag);
    // The bytes and tag of a stored row that is still raw; nullptr / 0 otherwise.
    const unsigned char* StoredRawRow(int position) const;
    // Takes the given values for the fields of a raw row not decoded yet; the
    // values it has shown stay.
    void FillUnreadValues(int position, const std::vector<std::optional<QVariant>>& values) const;
    quint32 StoredRawTag(int position) const;
    // A field's value from a raw row, as the field stores it.
    virtual QVariant DecodeRawValue(const unsigned char* row, quint32 tag, int fieldIndex) const;
    // Whether two raw rows hold the same value of a field; by default the decoded
    // values are compared.
    virtual bool RawValuesEqual(const unsigned char* a, quint32 tagA, const unsigned char* b, quint32 tagB,
                                int fieldIndex) const;

private:
    friend class RowView;
    friend class MemTableTree;

    // A row's own data; its values live in the columns. `slot` minus slotBase_ (both
    // taken modulo 2^32) is the row's stored position (prepending and trimming the
    // front only move the base). With raw rows the values live with the row: in the
    // ring slot whose sequence number ends in the 32 bits `raw`, or in ownedValues_.
    // Kept small: the tree walks many rows, each its own allocation.
    struct Row {
        Bookmark id = 0;
        quint32 slot = 0;
        quint32 raw = 0;
        int treeIndex = -1;   // the node's place in the tree view's last build
        bool expanded = true; // tree view state of the node
        bool isRaw = false;
    };
    static_assert(sizeof(void*) != 8 || sizeof(Row) <= 24, "a row takes the smallest heap block");

    bool UsesShownIndex() const;
    int ShownRowCount() const; // RecordCount without the virtual call
    void RebuildShownRows() const;
    int ShownToStored(int shown) const;
    int StoredToShown(int stored) const; // -1 when the row is not shown
    // One value per field, normalised to the field's type unless told otherwise.
    std::vector<QVariant> RowValues(const std::vector<QVariant>& values, bool normalize) const;
    Bookmark CurrentBookmarkRaw() const;
    void FilterChanged(Bookmark keep);
    void InsertRowValues(int position, const std::vector<QVariant>& values, bool normalize);
    void InsertMovedRowValues(int position, std::vector<QVariant>& values);
    // Moves the values (one per field at most) into the columns; `values` keeps its size.
    void InsertStoredRow(int position, std::vector<QVariant>& values);
    void InsertStoredRow(int position, std::vector<QVariant>&& values) { InsertStoredRow(position, values); }
    // Gives the row its bookmark and puts it into the store at the position.
    void AddRow(int position, std::unique_ptr<Row> row);
    std::unique_ptr<Row> NewRow();
    void RecycleRow(std::unique_ptr<Row> row);
    // What every insert does around the stored row: the checks before, the cursor after.
    void CheckInsertPosition(int position) const;
    void RowInsertedAt(int position, Bookmark current, bool shownIndex);
    // Removes stored rows [position, position + count) from the rows and columns.
    void EraseStoredRows(int position, int count);
    void ResetStore();
    // Slots of the stored rows [from, to) after rows moved.
    void Renumber(int from, int to);
    int PositionOf(const Row& row) const { return static_cast<int>(row.slot - static_cast<quint32>(slotBase_)); }
    qint64 RawSequence(const Row& row) const { return ring_.Sequence(row.raw); }
    const QVariant& Cell(int position, int fieldIndex) const
    {
        if (rawRowBytes_ == 0) [[likely]]
            return columns_[static_cast<size_t>(fieldIndex)][static_cast<size_t>(position)];
        return RowCell(StoredRowRef(position), fieldIndex);
    }
    QVariant& Cell(int position, int fieldIndex)
    {
        if (rawRowBytes_ == 0) [[likely]]
            return columns_[static_cast<size_t>(fieldIndex)][static_cast<size_t>(position)];
        return OwnedValues(StoredRowRef(position))[static_cast<size_t>(fieldIndex)];
    }
    bool HasColumn(int fieldIndex) const
    {
        const size_t columns = rawRowBytes_ == 0 ? columns_.size() : static_cast<size_t>(FieldCount());
        return static_cast<size_t>(fieldIndex) < columns;
    }
    // Raw rows: a value of a row (decoded and cached on first use), the row's values
    // as its own (a raw row decoded whole), the ring kept to the raw rows still stored.
    const QVariant& RowCell(const Row& row, int fieldIndex) const;
    std::vector<QVariant>& OwnedValues(Row& row);
    void InsertRawRow(bool front, quint32 tag);
    void ReleaseRawSlots();
    void MakeAllRowsOwned();
    void AssignAutoIncrements(std::vector<QVariant>& values);
    void NoteAutoIncrements(const std::vector<QVariant>& values);
    void NoteAutoIncrement(int fieldIndex, const QVariant& value);
    void CheckNotEditing() const;
    void StructureChanged(Bookmark keepCurrent);
    // The cursor back on its record (or clamped) after the shown rows changed.
    void KeepCursor(Bookmark keepCurrent);
    void MoveStoredRow(int from, int to);
    // The shown rows changed (expansion); the cursor keeps its record, or moves to the
    // nearest shown ancestor when the record is hidden now.
    // With shownKept, the caller has already brought the shown rows up to date.
    void ShownRowsChanged(bool shownKept = false);
    // Removes the rows of the given bookmarks in one pass.
    void RemoveRows(const QSet<Bookmark>& bookmarks);
    Row& StoredRowRef(int position) { return *rows_[static_cast<size_t>(position)]; }
    const Row& StoredRowRef(int position) const { return *rows_[static_cast<size_t>(position)]; }

    std::deque<std::unique_ptr<Row>> rows_;
    std::vector<std::unique_ptr<Row>> spareRows_;
    std::vector<ValueColumn> columns_; // one per field, in stored order (no raw rows)
    unsigned rawRowBytes_ = 0;
    mutable RawRowRing ring_;
    QHash<const Row*, std::vector<QVariant>> ownedValues_; // rows no longer raw, with raw rows
    qint64 slotBase_ = 0;
    QHash<Bookmark, Row*> byId_;
    Bookmark lastId_ = 0;
    // Cursor: a position among the shown rows; -1 = before the first, RecordCount()
    // = after the last.
    int cursor_ = -1;
    // Where a pending insert goes (a shown position; RecordCount() = append).
    int insertAt_ = -1;
    bool insertAppend_ = false;
    FilterPredicate predicate_;
    FilterPredicate textPredicate_;
    std::vector<qint64> autoIncLast_; // per field; highest number known
    std::vector<int> autoIncFields_;  // indexes of the auto-increment fields
    std::unique_ptr<MemTableTree> tree_;
    mutable std::vector<int> shown_;
    mutable bool shownValid_ = false;
    Bookmark cursorBeforeExpansion_ = 0; // set by the tree view while it patches shown_
};

} // namespace ds
