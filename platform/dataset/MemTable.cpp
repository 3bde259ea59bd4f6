/*
 * Keeps rows in memory and serves them to the DataSet base through a cursor. A record has two
 * positions: the stored one, its index in rows_, and the shown one, its place once tree and filter
 * have had their say; cursor_ and insertAt_ count shown positions. Values sit in one column per
 * field or, when rawRowBytes_ is above zero, as bytes in ring_ that are decoded on reading, with
 * ownedValues_ for rows that carry their own values. A change usually checks the state, notes the
 * current bookmark, alters the stored rows, drops the shown list and puts the cursor back on its
 * record. The shown list is rebuilt at the next read that needs it.
 */
#include "platform/dataset/MemTable.h"

#include "platform/dataset/DataSetErrors.h"
#include "platform/dataset/MemTableTree.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace ds {

// --- RowView --------------------------------------------------------------------------

QVariant RowView::Value(int fieldIndex) const
{
    // row_ is a stored position. RebuildShownRows runs the filter through this view, so reading by
    // shown position would need the very list being built.
    return table_.StoredValue(row_, fieldIndex);
}

QVariant RowView::Value(const QString& fieldName) const
{
    return Value(table_.FieldIndex(fieldName));
}

// A name without a field gives a null string, which Qt compares equal to an empty one: a filter
// clause on such a name matches = '' and fails = 'x'.
QString RowView::AsString(const QString& fieldName) const
{
    const Field* field = table_.FindField(fieldName);
    return field ? ValueToText(field->DataType(), Value(field->Index())) : QString();
}

namespace {

// Filter texts of the form  Name = 'literal' [and Name <> 'literal' ...].
MemTable::FilterPredicate parseFilterText(const QString& text)
{
    // Blank text gives an empty predicate, which RowPassesFilter takes as "every row passes" and
    // UsesShownIndex as "no filter at work".
    if (text.trimmed().isEmpty())
        return {};
    // One comparison of the filter text. equal is true for = and false for <>; literal holds the
    // text with its doubled quotes already reduced to single ones.
    struct Clause {
        QString field;
        bool equal = true;
        QString literal;
    };
    // \G ties the match to the start offset; without it the search would skip unreadable text and
    // pick up a later clause. The literal may contain doubled quotes, so 'O''Neil' is captured as
    // O''Neil. Trailing blanks are consumed too, which leaves pos right at the next "and".
    static const QRegularExpression clauseRe(
        QStringLiteral("\\G\\s*([A-Za-z_][A-Za-z0-9_$]*)\\s*(=|<>)\\s*'((?:[^']|'')*)'\\s*"));
    // The word boundary keeps a word such as "android" from being read as "and".
    static const QRegularExpression andRe(QStringLiteral("\\Gand\\b"), QRegularExpression::CaseInsensitiveOption);
    std::vector<Clause> clauses;
    qsizetype pos = 0;
    // Clause and "and" alternate until a clause ends the text. For A = 'x' and B <> 'y' the first
    // clause ends at 8, "and" at 11 and the second clause at 20, the text's size. A text ending in
    // "and" raises the error, because a clause has to follow.
    while (true) {
        const QRegularExpressionMatch m = clauseRe.match(text, pos);
        if (!m.hasMatch())
            RaiseDataSetError(QStringLiteral("Filter nicht lesbar: %1"), QStringLiteral("dataset_30"), text);
        QString literal = m.captured(3);
        literal.replace(QStringLiteral("''"), QStringLiteral("'"));
        clauses.push_back(Clause{m.captured(1), m.captured(2) == QLatin1String("="), literal});
        pos = m.capturedEnd(0);
        if (pos >= text.size())
            break;
        const QRegularExpressionMatch a = andRe.match(text, pos);
        if (!a.hasMatch())
            RaiseDataSetError(QStringLiteral("Filter nicht lesbar: %1"), QStringLiteral("dataset_30"), text);
        pos = a.capturedEnd(0);
    }
    // The clauses are captured by value because the predicate lives on in textPredicate_ after
    // this function returns.
    return [clauses](const RowView& row) {
        // Every clause has to hold. For <> equal is false, so a row whose text is the same as the
        // literal gives true != false and is rejected. The comparison respects case, unlike the
        // first step of compareValues.
        for (const Clause& clause : clauses)
            if ((row.AsString(clause.field) == clause.literal) != clause.equal)
                return false;
        return true;
    };
}

// Three-way comparison for SortOn: negative, zero or positive. Text is ordered without regard to
// case first and by case only on a tie, so "abc" and "ABC" lie together but still have a fixed
// order.
int compareValues(FieldType type, const QVariant& a, const QVariant& b)
{
    // An empty value comes before a filled one (0 - 1 = -1), so empties lead an ascending sort and
    // trail a descending one. Two empties are equal.
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo: {
        const QString x = a.toString();
        const QString y = b.toString();
        const int c = QString::compare(x, y, Qt::CaseInsensitive);
        return c != 0 ? c : QString::compare(x, y, Qt::CaseSensitive);
    }
    case FieldType::Blob: {
        const QByteArray x = a.toByteArray();
        const QByteArray y = b.toByteArray();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case FieldType::Boolean: return int(a.toBool()) - int(b.toBool());
    default: break;
    }
    // Integers stay out of the double comparison below, which cannot tell neighbours apart beyond
    // 2^53. They are compared rather than subtracted, as a 64-bit difference may not fit the int
    // result.
    if (IsIntegerType(type)) {
        const qint64 x = a.toLongLong();
        const qint64 y = b.toLongLong();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    const double x = a.toDouble();
    const double y = b.toDouble();
    return x < y ? -1 : (y < x ? 1 : 0);
}

} // namespace

// --- MemTable -----------------------------------------------------------------------------

MemTable::MemTable(QObject* parent) : DataSet(parent), tree_(std::make_unique<MemTableTree>(*this)) {}

// No close events while the table dies; the data sources learn of it from ~DataSet.
MemTable::~MemTable() = default;

// Needs a closed table: the columns and the auto-increment counters are sized from FieldCount() on
// opening, so the fields must not change under them.
void MemTable::CreateTable()
{
    CheckInactive();
    DestroyFields();
    CreateFields();
}

void MemTable::EmptyTable()
{
    if (!Active())
        return;
    // Comes before ResetStore because an edit in progress belongs to a row that is about to
    // vanish.
    DiscardEdit();
    ResetStore();
    cursor_ = -1;
    // The counters start over, so the next generated number is 1 again.
    std::fill(autoIncLast_.begin(), autoIncLast_.end(), 0);
    InvalidateShownRows();
    SetBofEof(true, true);
    NotifyDataEvent(DataEvent::DataSetChange);
}

// --- shown rows ----------------------------------------------------------------------------

bool MemTable::UsesShownIndex() const
{
    // When this is false, shown and stored positions are the same number and shown_ is not
    // consulted. A filter switched on with blank text and no predicate counts as no filter.
    return tree_->Active() || (Filtered() && (predicate_ || textPredicate_));
}

void MemTable::InvalidateShownRows()
{
    shownValid_ = false;
    tree_->Invalidate();
}

// Without a tree, shown_ lists the stored positions that pass the filter. If rows 1 and 3 of four
// pass, it becomes {1, 3}: shown row 1 is stored row 3, and stored row 2 has no shown position.
void MemTable::RebuildShownRows() const
{
    shown_.clear();
    if (tree_->Active()) {
        tree_->AppendShownStoredRows(shown_);
    } else {
        shown_.reserve(rows_.size());
        for (int i = 0; i < StoredRowCount(); ++i)
            if (RowPassesFilter(i))
                shown_.push_back(i);
    }
    shownValid_ = true;
}

const std::vector<int>& MemTable::ShownStoredRows() const
{
    if (!shownValid_)
        RebuildShownRows();
    return shown_;
}

int MemTable::ShownToStored(int shown) const
{
    // The caller has to pass a shown row from 0 to RecordCount() - 1; the lookup itself does no
    // range check.
    return UsesShownIndex() ? ShownStoredRows()[static_cast<size_t>(shown)] : shown;
}

int MemTable::StoredToShown(int stored) const
{
    if (!UsesShownIndex())
        return stored >= 0 && stored < StoredRowCount() ? stored : -1;
    const std::vector<int>& shown = ShownStoredRows();
    // A linear search, since a tree may list rows in another order than the stored one and a
    // binary search would then miss them.
    const auto it = std::find(shown.begin(), shown.end(), stored);
    return it == shown.end() ? -1 : static_cast<int>(it - shown.begin());
}

Bookmark MemTable::CurrentBookmarkRaw() const
{
    // 0 stands for "no record" and is what KeepCursor takes as nothing to hold on to. The cursor
    // may rightly be out of range here: -1 before the first row, RecordCount() after the last.
    if (!Active() || cursor_ < 0 || cursor_ >= RecordCount())
        return 0;
    return rows_[static_cast<size_t>(ShownToStored(cursor_))]->id;
}

// Keeps the cursor on its record after the set or order of the shown rows changed;
// a record no longer shown leaves the cursor at the same place, clamped.
void MemTable::StructureChanged(Bookmark keepCurrent)
{
    // Has to come before KeepCursor, which would otherwise look the record up in the old list.
    InvalidateShownRows();
    KeepCursor(keepCurrent);
}

void MemTable::KeepCursor(Bookmark keepCurrent)
{
    if (!Active())
        return;
    const int count = RecordCount();
    if (keepCurrent != 0) {
        const int shown = StoredToShown(StoredPosition(keepCurrent));
        if (shown >= 0) {
            cursor_ = shown;
            return;
        }
    }
    // The record is gone or hidden, so the number is kept as far as it fits: with cursor 4 and
    // three rows left the cursor becomes 2, and with none left -1.
    if (cursor_ >= count)
        cursor_ = count - 1;
    if (count == 0)
        cursor_ = -1;
}

void MemTable::ShownRowsChanged(bool shownKept)
{
    // The cursor's record is read at its old place before the rows change.
    Bookmark current = cursorBeforeExpansion_ != 0 ? cursorBeforeExpansion_ : CurrentBookmarkRaw();
    // The remembered record counts for one change only; left in place, it would pull the cursor
    // back at a later, unrelated one.
    cursorBeforeExpansion_ = 0;
    // With shownKept the list is used as it stands, so it must already match the new expansion.
    if (!shownKept)
        shownValid_ = false;
    if (current != 0 && tree_->Active()) {
        // A record hidden under a collapsed node hands the cursor to that node.
        while (current != 0 && StoredToShown(StoredPosition(current)) < 0)
            current = tree_->ParentOf(current);
    }
    // Expansion leaves the tree's structure as it is; only the shown rows change.
    KeepCursor(current);
    SetBofEof(RecordCount() == 0, RecordCount() == 0);
    NotifyDataEvent(DataEvent::DataSetChange);
}

bool MemTable::RowPassesFilter(int storedRow) const
{
    if (!Filtered())
        return true;
    // A predicate set in code takes precedence over the one parsed from the filter text.
    const FilterPredicate& predicate = predicate_ ? predicate_ : textPredicate_;
    if (!predicate)
        return true;
    return predicate(RowView(*this, storedRow));
}

// --- stored rows ------------------------------------------------------------------------------

std::vector<QVariant> MemTable::RowValues(const std::vector<QVariant>& values, bool normalize) const
{
    // The result has exactly one entry per field: missing values become invalid QVariants and
    // surplus ones are dropped.
    const size_t count = static_cast<size_t>(FieldCount());
    std::vector<QVariant> out(count);
    const size_t given = std::min(count, values.size());
    for (size_t i = 0; i < given; ++i) {
        if (normalize) {
            const Field* field = Fields(static_cast<int>(i));
            out[i] = NormalizeValue(field->DataType(), field->Size(), values[i]);
        } else {
            out[i] = values[i];
        }
    }
    return out;
}

// Empties rows, index and values together. ownedValues_ is keyed by row address, so an entry left
// behind could later be taken for that of a new row at the same address. lastId_ is not touched.
void MemTable::ResetStore()
{
    rows_.clear();
    byId_.clear();
    ownedValues_.clear();
    // In raw mode there are no columns at all, so the loops over columns_ elsewhere do nothing
    // there.
    columns_.assign(rawRowBytes_ > 0 ? 0 : static_cast<size_t>(FieldCount()), ValueColumn());
    ring_.Reset(rawRowBytes_, FieldCount());
    slotBase_ = 0;
}

// A row's position is its slot minus slotBase_. The shared base lets rows come and go at the front
// without touching the slot of every other row.
void MemTable::Renumber(int from, int to)
{
    for (int i = from; i < to; ++i)
        rows_[static_cast<size_t>(i)]->slot = static_cast<quint32>(slotBase_ + i);
}

// Moves the values out of the caller's vector, which must not be relied on afterwards. A short
// vector is padded with empty values.
void MemTable::InsertStoredRow(int position, std::vector<QVariant>& values)
{
    // Has to run before the values are moved away below.
    NoteAutoIncrements(values);
    auto row = std::make_unique<Row>();
    if (rawRowBytes_ > 0) {
        std::vector<QVariant> own(static_cast<size_t>(FieldCount()));
        for (size_t f = 0; f < own.size() && f < values.size(); ++f)
            own[f] = std::move(values[f]);
        // The key is the address of the heap object, which stays the same when the unique_ptr
        // moves into rows_ or changes its place there.
        ownedValues_.insert(row.get(), std::move(own));
    } else {
        // The field count may differ from the columns at hand; a new column starts with an entry
        // for each row already stored, so that positions agree across columns.
        if (columns_.size() != static_cast<size_t>(FieldCount()))
            columns_.resize(static_cast<size_t>(FieldCount()), ValueColumn(rows_.size()));
        for (size_t f = 0; f < columns_.size(); ++f) {
            ValueColumn& column = columns_[f];
            QVariant none;
            QVariant& value = f < values.size() ? values[f] : none;
            // The new row is not in rows_ yet, so StoredRowCount() is still the old count and also
            // the length of the column. AddRow therefore comes after this loop.
            if (position == StoredRowCount())
                column.push_back(std::move(value));
            else
                column.insert(static_cast<size_t>(position), std::move(value));
        }
    }
    AddRow(position, std::move(row));
}

void MemTable::AddRow(int position, std::unique_ptr<Row> row)
{
    // Numbers are not reused after ResetStore, so a bookmark taken before EmptyTable or a
    // reopening finds no row instead of a wrong one.
    row->id = ++lastId_;
    row->expanded = tree_->DefaultExpanded();
    byId_.insert(row->id, row.get());
    // Must be worked out before the insertion. The first row of an empty table is also at position
    // 0, but takes the append path and gets its slot from Renumber.
    const bool front = position == 0 && !rows_.empty();
    if (position == StoredRowCount())
        rows_.push_back(std::move(row));
    else if (position == 0)
        rows_.push_front(std::move(row));
    else
        rows_.insert(rows_.begin() + position, std::move(row));
    // With slotBase_ 5 and slots 5, 6, 7, a row put in front lowers the base to 4 and takes slot
    // 4; the old slot 5 now means position 1 with no further work. An append renumbers just the
    // new row.
    if (front) {
        --slotBase_;
        rows_.front()->slot = static_cast<quint32>(slotBase_);
    } else {
        Renumber(position, StoredRowCount());
    }
    InvalidateShownRows();
}

void MemTable::EraseStoredRows(int position, int count)
{
    const auto first = rows_.begin() + position;
    const auto last = first + count;
    // The row's entries are removed by its id and address first, since RecycleRow takes the object
    // away and leaves the pointer null.
    for (auto it = first; it != last; ++it) {
        byId_.remove((*it)->id);
        if (rawRowBytes_ > 0)
            ownedValues_.remove(it->get());
        RecycleRow(std::move(*it));
    }
    if (position == 0 && count == 1)
        rows_.pop_front(); // the window moving on
    else
        rows_.erase(first, last);
    for (ValueColumn& column : columns_)
        column.erase(static_cast<size_t>(position), static_cast<size_t>(count));
    // Removing from the front only moves the base: with base 4 and slots 4 to 7, erasing two rows
    // gives base 6, and slot 6 becomes position 0.
    if (position == 0)
        slotBase_ += count;
    else
        Renumber(position, StoredRowCount());
    // Runs after the rows have left rows_, because the range to keep is read from the rows still
    // there.
    if (rawRowBytes_ > 0)
        ReleaseRawSlots();
    InvalidateShownRows();
}

// --- raw rows ----------------------------------------------------------------------------

// A window moving on removes and adds rows all the time; their objects are kept
// for the next rows.
std::unique_ptr<MemTable::Row> MemTable::NewRow()
{
    if (spareRows_.empty())
        return std::make_unique<Row>();
    std::unique_ptr<Row> row = std::move(spareRows_.back());
    spareRows_.pop_back();
    return row;
}

// Keeps at most 64 spare objects and lets the rest go. A kept row is set back to its defaults, so
// NewRow hands out none with an old id, slot or raw mark.
void MemTable::RecycleRow(std::unique_ptr<Row> row)
{
    if (!row || spareRows_.size() >= 64)
        return;
    *row = Row();
    spareRows_.push_back(std::move(row));
}

void MemTable::SetRawRowBytes(unsigned rowBytes)
{
    // ResetStore chooses between columns and ring by this value, so it may not change while rows
    // are stored.
    CheckInactive();
    rawRowBytes_ = rowBytes;
}

// Gives the caller the slot to fill at one end of the ring. The row comes into being only with the
// following AppendRawRow or PrependRawRow, which has to name the same end.
unsigned char* MemTable::RawRowBuffer(bool front)
{
    return front ? ring_.FrontSlot() : ring_.BackSlot();
}

void MemTable::AppendRawRow(quint32 tag)
{
    InsertRawRow(false, tag);
}

void MemTable::PrependRawRow(quint32 tag)
{
    InsertRawRow(true, tag);
}

void MemTable::InsertRawRow(bool front, quint32 tag)
{
    const int position = front ? 0 : StoredRowCount();
    // Checked before the slot is committed, so a refused insertion leaves the ring as it was.
    CheckInsertPosition(position);
    const bool shownIndex = UsesShownIndex();
    // Without a shown index RowInsertedAt just shifts the cursor and needs no bookmark, which
    // saves a lookup for each row of a moving window.
    const Bookmark current = shownIndex ? CurrentBookmarkRaw() : 0;
    std::unique_ptr<Row> row = NewRow();
    // The ring's sequence number is stored in 32 bits; RawSequence yields the 64-bit number that
    // the ring is asked with.
    row->raw = static_cast<quint32>(front ? ring_.CommitFront(tag) : ring_.CommitBack(tag));
    row->isRaw = true;
    // Decodes the auto-increment fields at once, so that a number generated later lies above those
    // in the raw rows. Other fields wait until they are read.
    for (int index : autoIncFields_)
        NoteAutoIncrement(index, RowCell(*row, index));
    AddRow(position, std::move(row));
    RowInsertedAt(position, current, shownIndex);
}

// Null also for a row with values of its own: changes are not written back into the bytes, so
// these no longer stand for the row.
const unsigned char* MemTable::StoredRawRow(int position) const
{
    if (position < 0 || position >= StoredRowCount())
        return nullptr;
    const Row& row = StoredRowRef(position);
    return row.isRaw ? ring_.Bytes(RawSequence(row)) : nullptr;
}

// Puts values known from elsewhere into the decode cache. Cached values stay untouched and nullopt
// entries are skipped, while a present but invalid QVariant is cached as an empty value. Rows with
// their own values are left alone.
void MemTable::FillUnreadValues(int position, const std::vector<std::optional<QVariant>>& values) const
{
    if (position < 0 || position >= StoredRowCount())
        return;
    const Row& row = StoredRowRef(position);
    if (!row.isRaw)
        return;
    const qint64 seq = RawSequence(row);
    for (size_t f = 0; f < values.size() && static_cast<int>(f) < FieldCount(); ++f)
        if (values[f] && !ring_.Cached(seq, static_cast<int>(f)))
            ring_.Cache(seq, static_cast<int>(f), QVariant(*values[f]));
}

quint32 MemTable::StoredRawTag(int position) const
{
    if (position < 0 || position >= StoredRowCount())
        return 0;
    const Row& row = StoredRowRef(position);
    return row.isRaw ? ring_.Tag(RawSequence(row)) : 0;
}

// Knows no byte layout: at this level each raw field reads as empty.
QVariant MemTable::DecodeRawValue(const unsigned char*, quint32, int) const
{
    return {};
}

bool MemTable::RawValuesEqual(const unsigned char* a, quint32 tagA, const unsigned char* b, quint32 tagB,
                              int fieldIndex) const
{
    return DecodeRawValue(a, tagA, fieldIndex) == DecodeRawValue(b, tagB, fieldIndex);
}

// Returns a reference, so each source must outlive the call: the row's own values, the ring's
// cache or the static empty value. A raw field is decoded on its first read and then served from
// the cache.
const QVariant& MemTable::RowCell(const Row& row, int fieldIndex) const
{
    if (!row.isRaw) {
        static const QVariant none;
        const auto own = ownedValues_.constFind(&row);
        return own != ownedValues_.cend() && static_cast<size_t>(fieldIndex) < own->size()
            ? (*own)[static_cast<size_t>(fieldIndex)]
            : none;
    }
    const qint64 seq = RawSequence(row);
    if (const QVariant* cached = ring_.Cached(seq, fieldIndex))
        return *cached;
    return ring_.Cache(seq, fieldIndex, DecodeRawValue(ring_.Bytes(seq), ring_.Tag(seq), fieldIndex));
}

// Turns a raw row into one with values of its own and returns them for writing, one entry per
// field. The ring slot is not given back here; that is left to ReleaseRawSlots.
std::vector<QVariant>& MemTable::OwnedValues(Row& row)
{
    if (row.isRaw) {
        // Every field is copied while isRaw is still set, since RowCell would otherwise look in
        // ownedValues_ and find nothing.
        std::vector<QVariant> values(static_cast<size_t>(FieldCount()));
        for (int f = 0; f < FieldCount(); ++f)
            values[static_cast<size_t>(f)] = RowCell(row, f);
        ownedValues_.insert(&row, std::move(values));
        row.isRaw = false;
    }
    std::vector<QVariant>& values = ownedValues_[&row];
    values.resize(static_cast<size_t>(FieldCount()));
    return values;
}

void MemTable::MakeAllRowsOwned()
{
    for (auto& row : rows_)
        OwnedValues(*row);
    ReleaseRawSlots();
}

// The ring keeps the slots from the first to the last raw row still stored.
void MemTable::ReleaseRawSlots()
{
    // A window moving on has raw rows at both ends.
    if (!rows_.empty() && rows_.front()->isRaw && rows_.back()->isRaw) {
        // The end of the range is exclusive: with raw rows 10 to 14 and the first one erased, the
        // call is Keep(11, 15). This relies on raw rows standing in rows_ in ring order.
        ring_.Keep(RawSequence(*rows_.front()), RawSequence(*rows_.back()) + 1);
        return;
    }
    // Rows with their own values may stand at the ends, so the outermost raw rows are searched
    // for. Slots of converted rows between them stay in the ring.
    auto first = std::find_if(rows_.begin(), rows_.end(), [](const auto& row) { return row->isRaw; });
    if (first == rows_.end()) {
        // An empty range: no raw row is left, so no slot is kept.
        ring_.Keep(ring_.Tail(), ring_.Tail());
        return;
    }
    auto last = std::find_if(rows_.rbegin(), rows_.rend(), [](const auto& row) { return row->isRaw; });
    ring_.Keep(RawSequence(**first), RawSequence(**last) + 1);
}

bool MemTable::StoredValuesEqual(int a, int b, int fieldIndex) const
{
    // A position or field out of range reads as an empty value, so two such cells are equal, and
    // one equals an empty field.
    if (a < 0 || b < 0 || a >= StoredRowCount() || b >= StoredRowCount() || !HasColumn(fieldIndex))
        return StoredValue(a, fieldIndex) == StoredValue(b, fieldIndex);
    const Row& x = StoredRowRef(a);
    const Row& y = StoredRowRef(b);
    // Two raw rows are compared from their bytes and tags, without filling the cache.
    if (x.isRaw && y.isRaw)
        return RawValuesEqual(ring_.Bytes(RawSequence(x)), ring_.Tag(RawSequence(x)), ring_.Bytes(RawSequence(y)),
                              ring_.Tag(RawSequence(y)), fieldIndex);
    return Cell(a, fieldIndex) == Cell(b, fieldIndex);
}

// A pending insertion or edit relies on insertAt_ or cursor_, which would point at another row if
// rows were added or removed meanwhile.
void MemTable::CheckNotEditing() const
{
    CheckActive();
    if (State() == DataSetState::Edit || State() == DataSetState::Insert)
        RaiseDataSetError(QStringLiteral("Datenmenge '%1' wird gerade bearbeitet"), QStringLiteral("dataset_31"),
                          objectName());
}

void MemTable::AppendRow(const std::vector<QVariant>& values)
{
    InsertRowAt(StoredRowCount(), values);
}

void MemTable::PrependRow(const std::vector<QVariant>& values)
{
    InsertRowAt(0, values);
}

void MemTable::AppendNormalizedRow(const std::vector<QVariant>& values)
{
    InsertRowValues(StoredRowCount(), values, false);
}

void MemTable::PrependNormalizedRow(const std::vector<QVariant>& values)
{
    InsertRowValues(0, values, false);
}

// Takes the values without the copy that the const overload makes through RowValues;
// InsertStoredRow evens out a vector of the wrong length.
void MemTable::AppendNormalizedRow(std::vector<QVariant>&& values)
{
    InsertMovedRowValues(StoredRowCount(), values);
}

void MemTable::PrependNormalizedRow(std::vector<QVariant>&& values)
{
    InsertMovedRowValues(0, values);
}

void MemTable::InsertRowAt(int position, const std::vector<QVariant>& values)
{
    InsertRowValues(position, values, true);
}

void MemTable::CheckInsertPosition(int position) const
{
    CheckNotEditing();
    if (position < 0 || position > StoredRowCount())
        RaiseDataSetError(QStringLiteral("Zeile %1 liegt außerhalb der Tabelle"), QStringLiteral("dataset_32"),
                          QString::number(position));
}

// Without a shown index the cursor moves along with its record: at 3, a row inserted at 0 makes it
// 4, while one inserted at 5 leaves it. A cursor of -1 stays there.
void MemTable::RowInsertedAt(int position, Bookmark current, bool shownIndex)
{
    if (shownIndex)
        StructureChanged(current);
    else if (cursor_ >= position && cursor_ >= 0)
        ++cursor_;
    NotifyDataEvent(DataEvent::DataSetChange);
}

void MemTable::InsertRowValues(int position, const std::vector<QVariant>& values, bool normalize)
{
    CheckInsertPosition(position);
    // Read before the insertion, while cursor_ still fits the shown list.
    const Bookmark current = CurrentBookmarkRaw();
    const bool shownIndex = UsesShownIndex();
    InsertStoredRow(position, RowValues(values, normalize));
    RowInsertedAt(position, current, shownIndex);
}

void MemTable::InsertMovedRowValues(int position, std::vector<QVariant>& values)
{
    CheckInsertPosition(position);
    const Bookmark current = CurrentBookmarkRaw();
    const bool shownIndex = UsesShownIndex();
    InsertStoredRow(position, values);
    RowInsertedAt(position, current, shownIndex);
}

void MemTable::DeleteRowAt(int position)
{
    if (position < 0 || position >= StoredRowCount())
        RaiseDataSetError(QStringLiteral("Zeile %1 liegt außerhalb der Tabelle"), QStringLiteral("dataset_32"),
                          QString::number(position));
    DeleteRows(position, 1);
}

void MemTable::DeleteRows(int position, int count)
{
    CheckNotEditing();
    // Unlike DeleteRowAt, a range reaching past the end is cut rather than refused: of 10 rows,
    // position 8 with count 5 deletes two. A negative position becomes 0 and the count is not
    // shortened for it.
    position = std::clamp(position, 0, StoredRowCount());
    count = std::clamp(count, 0, StoredRowCount() - position);
    if (count == 0)
        return;
    const bool shownIndex = UsesShownIndex();
    Bookmark current = shownIndex ? CurrentBookmarkRaw() : 0;
    const int currentStored = current != 0 ? StoredPosition(current) : -1;
    // A record about to be deleted cannot be kept, so the cursor stays at its place, clamped.
    if (currentStored >= position && currentStored < position + count)
        current = 0;
    EraseStoredRows(position, count);
    const int size = StoredRowCount();
    if (shownIndex) {
        StructureChanged(current);
    } else if (cursor_ >= position + count) {
        cursor_ -= count;
    } else if (cursor_ >= position) {
        cursor_ = std::min(position, size - 1);
    }
    if (RecordCount() == 0)
        SetBofEof(true, true);
    NotifyDataEvent(DataEvent::DataSetChange);
}

// Moves the remaining rows into new containers in a single pass; erasing them one by one would
// shift the rows and columns behind each gap every time.
void MemTable::RemoveRows(const QSet<Bookmark>& bookmarks)
{
    if (bookmarks.isEmpty())
        return;
    Bookmark current = CurrentBookmarkRaw();
    if (bookmarks.contains(current))
        current = 0;
    std::deque<std::unique_ptr<Row>> kept;
    std::vector<ValueColumn> keptColumns(columns_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        std::unique_ptr<Row>& row = rows_[i];
        if (bookmarks.contains(row->id)) {
            byId_.remove(row->id);
            ownedValues_.remove(row.get());
            continue;
        }
        // Only the pointer moves, so the row's entries in byId_ and ownedValues_ stay valid.
        kept.push_back(std::move(row));
        for (size_t f = 0; f < columns_.size(); ++f)
            keptColumns[f].push_back(std::move(columns_[f][i]));
    }
    rows_.swap(kept);
    columns_.swap(keptColumns);
    Renumber(0, StoredRowCount());
    if (rawRowBytes_ > 0)
        ReleaseRawSlots();
    StructureChanged(current);
    if (RecordCount() == 0)
        SetBofEof(true, true);
    NotifyDataEvent(DataEvent::DataSetChange);
}

QVariant MemTable::StoredValue(int position, int fieldIndex) const
{
    // Read for every node of a tree walk: rows without raw bytes read their column
    // straight (every column holds one value per stored row).
    if (rawRowBytes_ == 0) [[likely]] {
        // A negative field index becomes a huge size_t and fails the same test as one that is too
        // large.
        if (position < 0 || static_cast<size_t>(fieldIndex) >= columns_.size())
            return QVariant();
        const ValueColumn& column = columns_[static_cast<size_t>(fieldIndex)];
        return static_cast<size_t>(position) < column.size() ? column[static_cast<size_t>(position)] : QVariant();
    }
    if (position < 0 || position >= StoredRowCount() || !HasColumn(fieldIndex))
        return QVariant();
    return RowCell(StoredRowRef(position), fieldIndex);
}

void MemTable::SetStoredValue(int position, int fieldIndex, const QVariant& value)
{
    CheckActive();
    if (position < 0 || position >= StoredRowCount() || !HasColumn(fieldIndex))
        RaiseDataSetError(QStringLiteral("Zeile %1 liegt außerhalb der Tabelle"), QStringLiteral("dataset_32"),
                          QString::number(position));
    const Field* field = Fields(fieldIndex);
    // Taken before the change, since the new value may push the record out of the filter or to
    // another place in the tree.
    const Bookmark current = CurrentBookmarkRaw();
    QVariant& cell = Cell(position, fieldIndex);
    cell = NormalizeValue(field->DataType(), field->Size(), value);
    // The counter looks at the normalized value, the one that is really stored.
    NoteAutoIncrement(fieldIndex, cell);
    if (UsesShownIndex())
        StructureChanged(current);
    NotifyDataEvent(DataEvent::DataSetChange);
}

void MemTable::SetStoredValues(int position, const std::vector<QVariant>& values)
{
    CheckActive();
    if (position < 0 || position >= StoredRowCount())
        RaiseDataSetError(QStringLiteral("Zeile %1 liegt außerhalb der Tabelle"), QStringLiteral("dataset_32"),
                          QString::number(position));
    const Bookmark current = CurrentBookmarkRaw();
    // Replaces the whole row: fields missing from a short vector become empty rather than keeping
    // their old value.
    std::vector<QVariant> row = RowValues(values, true);
    NoteAutoIncrements(row);
    if (rawRowBytes_ > 0) {
        Row& stored = StoredRowRef(position);
        const bool wasRaw = stored.isRaw;
        // The old bytes need no decoding, as every field is replaced.
        ownedValues_[&stored] = std::move(row);
        stored.isRaw = false;
        if (wasRaw)
            ReleaseRawSlots();
    } else {
        for (size_t f = 0; f < row.size() && f < columns_.size(); ++f)
            columns_[f][static_cast<size_t>(position)] = std::move(row[f]);
    }
    if (UsesShownIndex())
        StructureChanged(current);
    NotifyDataEvent(DataEvent::DataSetChange);
}

Bookmark MemTable::StoredBookmark(int position) const
{
    if (position < 0 || position >= StoredRowCount())
        return 0;
    return StoredRowRef(position).id;
}

int MemTable::StoredPosition(Bookmark bookmark) const
{
    const Row* row = byId_.value(bookmark, nullptr);
    return row ? PositionOf(*row) : -1;
}

int MemTable::CurrentStoredRow() const
{
    if (!Active() || cursor_ < 0 || cursor_ >= RecordCount())
        return -1;
    return ShownToStored(cursor_);
}

// A row that is stored but hidden by the filter or a collapsed node raises the same error as one
// outside the table.
void MemTable::SetCurrentStoredRow(int position)
{
    CheckActive();
    const int shown = StoredToShown(position);
    if (shown < 0)
        RaiseDataSetError(QStringLiteral("Zeile %1 liegt außerhalb der Tabelle"), QStringLiteral("dataset_32"),
                          QString::number(position));
    // The scroll event carries the distance in shown rows: from 3 to 7 it is 4.
    const int before = cursor_;
    cursor_ = shown;
    SetBofEof(false, false);
    NotifyDataEvent(DataEvent::DataSetScroll, nullptr, shown - before);
}

// Goes by the stored row, so a record that is currently not shown can be read too.
QVariant MemTable::BookmarkValue(Bookmark bookmark, int fieldIndex) const
{
    const Row* row = byId_.value(bookmark, nullptr);
    if (!row || !HasColumn(fieldIndex))
        return QVariant();
    return Cell(PositionOf(*row), fieldIndex);
}

// --- order ------------------------------------------------------------------------------------------

void MemTable::MoveStoredRow(int from, int to)
{
    if (from == to)
        return;
    // A raw row out of its place would break the ring's order.
    if (rawRowBytes_ > 0)
        OwnedValues(*rows_[static_cast<size_t>(from)]);
    // The target counts after the removal: moving A in A B C D from 0 to 2 leaves B C D, then
    // gives B C A D, with A at index 2. Each column repeats the same two steps to stay in line
    // with rows_.
    std::unique_ptr<Row> row = std::move(rows_[static_cast<size_t>(from)]);
    rows_.erase(rows_.begin() + from);
    rows_.insert(rows_.begin() + to, std::move(row));
    for (ValueColumn& column : columns_) {
        QVariant value = std::move(column[static_cast<size_t>(from)]);
        column.erase(static_cast<size_t>(from), 1);
        column.insert(static_cast<size_t>(to), std::move(value));
    }
    // Rows outside the span between the two places have kept their position.
    Renumber(std::min(from, to), std::max(from, to) + 1);
    InvalidateShownRows();
}

bool MemTable::MoveRowUp()
{
    CheckActive();
    CheckBrowseMode();
    const int row = cursor_;
    if (row <= 0 || row >= RecordCount())
        return false;
    const Bookmark current = CurrentBookmarkRaw();
    const bool shownIndex = UsesShownIndex();
    // With a filter the row passes the hidden ones as well: if stored rows 1 and 4 are shown,
    // moving the second up takes it from 4 to 1, and rows 1 to 3 each move back by one.
    MoveStoredRow(ShownToStored(row), ShownToStored(row - 1));
    if (shownIndex)
        StructureChanged(current);
    else
        cursor_ = row - 1;
    NotifyDataEvent(DataEvent::DataSetChange);
    return true;
}

bool MemTable::MoveRowDown()
{
    CheckActive();
    CheckBrowseMode();
    const int row = cursor_;
    if (row < 0 || row + 1 >= RecordCount())
        return false;
    const Bookmark current = CurrentBookmarkRaw();
    const bool shownIndex = UsesShownIndex();
    // The neighbour below moves up one place when the row is taken out, so the row ends up right
    // behind it.
    MoveStoredRow(ShownToStored(row), ShownToStored(row + 1));
    if (shownIndex)
        StructureChanged(current);
    else
        cursor_ = row + 1;
    NotifyDataEvent(DataEvent::DataSetChange);
    return true;
}

void MemTable::SortOn(const QString& fieldName, bool descending)
{
    CheckActive();
    CheckBrowseMode();
    const Field* field = FieldByName(fieldName);
    const int index = field->Index();
    const FieldType type = field->DataType();
    // Raw rows must stand in ring order, which sorting would break, so each row gets its own
    // values first.
    if (rawRowBytes_ > 0)
        MakeAllRowsOwned();
    // Sorts the stored positions, then lays out the rows and every column in that order.
    std::vector<int> order(rows_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // Stable: rows with equal values keep their order, in a descending sort too, because the test
    // is turned round rather than the result. Sorting by a second field and then by the main one
    // thus sorts by both.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = compareValues(type, Cell(a, index), Cell(b, index));
        return descending ? c > 0 : c < 0;
    });
    std::deque<std::unique_ptr<Row>> sorted;
    // order names the old position for each new place: the values 3, 1, 2 give {1, 2, 0}. The rows
    // and all columns are laid out from the same list.
    for (int from : order)
        sorted.push_back(std::move(rows_[static_cast<size_t>(from)]));
    rows_.swap(sorted);
    for (ValueColumn& column : columns_) {
        ValueColumn sortedColumn;
        for (int from : order)
            sortedColumn.push_back(std::move(column[static_cast<size_t>(from)]));
        column.swap(sortedColumn);
    }
    Renumber(0, StoredRowCount());
    InvalidateShownRows();
    // A sort goes to the first record, unlike MoveRowUp and MoveRowDown, which stay on theirs.
    First();
}

// --- filter ---------------------------------------------------------------------------------------------

void MemTable::FilterChanged(Bookmark keep)
{
    InvalidateShownRows();
    if (!Active())
        return;
    const int count = RecordCount();
    const int shown = keep ? StoredToShown(StoredPosition(keep)) : -1;
    // If the former record is filtered out the cursor goes to the first row, not to the nearest
    // place as in KeepCursor.
    cursor_ = shown >= 0 ? shown : (count > 0 ? 0 : -1);
    // Bof is also set when the cursor lands on the first row, Eof only when nothing is shown.
    SetBofEof(count == 0 || cursor_ == 0, count == 0);
    NotifyDataEvent(DataEvent::DataSetChange);
}

void MemTable::SetFilterPredicate(FilterPredicate predicate)
{
    if (Active())
        CheckBrowseMode();
    // Must be read under the old predicate, as cursor_ is a position in the old list.
    const Bookmark current = CurrentBookmarkRaw();
    predicate_ = std::move(predicate);
    FilterChanged(current);
}

void MemTable::SetFiltered(bool filtered)
{
    if (filtered == Filtered())
        return;
    // Parsed before anything is changed, so an unreadable text raises its error with the old
    // filter state intact.
    FilterPredicate parsed = textPredicate_;
    if (filtered && !predicate_)
        parsed = parseFilterText(Filter());
    if (Active())
        CheckBrowseMode();
    const Bookmark current = CurrentBookmarkRaw();
    textPredicate_ = std::move(parsed);
    DataSet::SetFiltered(filtered);
    FilterChanged(current);
}

void MemTable::SetFilter(const QString& filter)
{
    // The text counts only when filtering is on and no predicate set in code takes precedence. An
    // unreadable text then raises at once and the old filter stays; otherwise the text is stored
    // with an empty predicate.
    const bool inUse = Filtered() && !predicate_;
    FilterPredicate parsed;
    if (inUse) {
        parsed = parseFilterText(filter);
    } else {
        try {
            parsed = parseFilterText(filter);
        } catch (const Exception&) {
            // Reported when the filter is switched on.
        }
    }
    if (inUse && Active())
        CheckBrowseMode();
    const Bookmark current = CurrentBookmarkRaw();
    DataSet::SetFilter(filter);
    textPredicate_ = std::move(parsed);
    if (inUse)
        FilterChanged(current);
}

// --- auto-increment --------------------------------------------------------------------------------------

void MemTable::AssignAutoIncrements(std::vector<QVariant>& values)
{
    // Fills only empty fields: with the counter at 7 the new record gets 8. A value given by the
    // caller is kept. The vector needs an entry for each field, since the index is not checked.
    for (int index : autoIncFields_) {
        QVariant& value = values[static_cast<size_t>(index)];
        if (!value.isValid())
            value = QVariant(int(++autoIncLast_[static_cast<size_t>(index)]));
    }
}

void MemTable::NoteAutoIncrements(const std::vector<QVariant>& values)
{
    for (int index : autoIncFields_)
        if (static_cast<size_t>(index) < values.size())
            NoteAutoIncrement(index, values[static_cast<size_t>(index)]);
}

void MemTable::NoteAutoIncrement(int fieldIndex, const QVariant& value)
{
    if (!value.isValid() || std::find(autoIncFields_.begin(), autoIncFields_.end(), fieldIndex) == autoIncFields_.end())
        return;
    qint64& last = autoIncLast_[static_cast<size_t>(fieldIndex)];
    // A smaller value does not lower the counter: after 20 was stored, 5 leaves it at 20 and the
    // next number is 21.
    last = std::max(last, qint64(value.toLongLong()));
}

// --- DataSet ---------------------------------------------------------------------------------------------------

int MemTable::ShownRowCount() const
{
    if (!Active())
        return 0;
    return UsesShownIndex() ? static_cast<int>(ShownStoredRows().size()) : StoredRowCount();
}

int MemTable::RecordCount() const
{
    return ShownRowCount();
}

// Asked before every value read: the count is taken without another virtual call.
int MemTable::ActiveRow() const
{
    if (!Active())
        return -1;
    // During an insertion the active row is the place of the new record, which for an append
    // equals the row count and lies behind the last shown row.
    if (State() == DataSetState::Insert)
        return insertAt_;
    return cursor_ >= 0 && cursor_ < ShownRowCount() ? cursor_ : -1;
}

QVariant MemTable::RowValue(int row, int fieldIndex) const
{
    // Read for every field of every row: the shown index is looked at once.
    if (!Active() || row < 0 || !HasColumn(fieldIndex))
        return QVariant();
    int stored = row;
    if (UsesShownIndex()) {
        const std::vector<int>& shown = ShownStoredRows();
        // One unsigned comparison against the list is enough, as negative rows were turned away
        // above.
        if (static_cast<size_t>(row) >= shown.size())
            return QVariant();
        stored = shown[static_cast<size_t>(row)];
    } else if (row >= StoredRowCount()) {
        return QVariant();
    }
    return Cell(stored, fieldIndex);
}

Bookmark MemTable::RowBookmark(int row) const
{
    if (row < 0 || row >= RecordCount())
        return 0;
    return StoredRowRef(ShownToStored(row)).id;
}

bool MemTable::BookmarkValid(Bookmark bookmark) const
{
    // True for a hidden record as well, although InternalGotoBookmark cannot move to it.
    return byId_.contains(bookmark);
}

bool MemTable::Locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options)
{
    return DataSet::Locate(keyFields, keyValues, options);
}

void MemTable::InternalOpen()
{
    ResetStore();
    cursor_ = -1;
    insertAt_ = -1;
    autoIncFields_.clear();
    for (int i = 0; i < FieldCount(); ++i)
        if (Fields(i)->DataType() == FieldType::AutoInc)
            autoIncFields_.push_back(i);
    // Indexed by field, not by place in autoIncFields_, so fields of other types have an unused
    // entry.
    autoIncLast_.assign(static_cast<size_t>(FieldCount()), 0);
    InvalidateShownRows();
}

void MemTable::InternalClose()
{
    // The rows live in memory only, so closing the table discards them.
    ResetStore();
    cursor_ = -1;
    insertAt_ = -1;
    InvalidateShownRows();
}

void MemTable::InternalFirst()
{
    // The place before the first row, from which InternalNextRow reaches row 0.
    cursor_ = -1;
}

void MemTable::InternalLast()
{
    // The place behind the last row, from which InternalPriorRow reaches the last one.
    cursor_ = RecordCount();
}

bool MemTable::InternalNextRow()
{
    const int next = std::max(cursor_, -1) + 1;
    if (next < RecordCount()) {
        cursor_ = next;
        return true;
    }
    return false;
}

bool MemTable::InternalPriorRow()
{
    // A cursor beyond the end is brought back first: at 9 with five rows the prior row is 4. On
    // failure the cursor is left unchanged.
    const int prior = std::min(cursor_, RecordCount()) - 1;
    if (prior >= 0) {
        cursor_ = prior;
        return true;
    }
    return false;
}

void MemTable::InternalSetToRow(int row)
{
    cursor_ = row;
}

bool MemTable::InternalGotoBookmark(Bookmark bookmark)
{
    const int shown = StoredToShown(StoredPosition(bookmark));
    if (shown < 0)
        return false;
    cursor_ = shown;
    return true;
}

// A new record goes in front of the current one, at 0 when the cursor is before the first row, and
// at the end when it is behind the last or nothing is shown.
void MemTable::InternalInitInsert(bool append)
{
    const int count = RecordCount();
    insertAppend_ = append || count == 0;
    if (insertAppend_)
        insertAt_ = count;
    else if (cursor_ >= 0 && cursor_ < count)
        insertAt_ = cursor_;
    else
        insertAt_ = cursor_ < 0 ? 0 : count;
}

void MemTable::InternalPost()
{
    // Works on its own vector, because generated numbers are filled in and the values then moved
    // into the store.
    std::vector<QVariant> values = EditBuffer();
    if (State() == DataSetState::Insert) {
        AssignAutoIncrements(values);
        const int count = RecordCount();
        // An append goes behind all stored rows, hidden ones included. Otherwise the record goes
        // in front of the shown one: with stored rows 1 and 4 shown and insertAt_ 1, it is stored
        // at 4.
        const int stored = (insertAppend_ || insertAt_ >= count) ? StoredRowCount() : ShownToStored(insertAt_);
        const bool shownIndex = UsesShownIndex();
        InsertStoredRow(stored, std::move(values));
        if (shownIndex) {
            const int shown = StoredToShown(stored);
            // The new record may fail the filter; the cursor then stays near the place of
            // insertion, or becomes -1 if nothing is shown.
            cursor_ = shown >= 0 ? shown : std::min(insertAt_, RecordCount() - 1);
        } else {
            cursor_ = stored;
        }
        insertAt_ = -1;
        return;
    }
    const int stored = CurrentStoredRow();
    if (stored < 0)
        RaiseDataSetError(QStringLiteral("Datensatz nicht gefunden"), QStringLiteral("dataset_14"));
    NoteAutoIncrements(values);
    // In raw mode the edited row switches to its own values. There are no columns then, so the
    // loop below writes only in column mode.
    if (rawRowBytes_ > 0) {
        Row& row = StoredRowRef(stored);
        row.isRaw = false;
        std::vector<QVariant>& own = ownedValues_[&row];
        own = std::move(values);
        own.resize(static_cast<size_t>(FieldCount()));
    }
    for (size_t f = 0; f < columns_.size(); ++f)
        Cell(stored, static_cast<int>(f)) = f < values.size() ? std::move(values[f]) : QVariant();
    // The edit may have changed what the filter or the tree makes of the record, so its shown
    // place is looked up again.
    if (UsesShownIndex())
        StructureChanged(StoredRowRef(stored).id);
}

void MemTable::InternalDelete()
{
    const int stored = CurrentStoredRow();
    if (stored < 0)
        RaiseDataSetError(QStringLiteral("Datensatz nicht gefunden"), QStringLiteral("dataset_14"));
    // The number is kept, so the next record becomes current: deleting shown row 2 of five leaves
    // the cursor at 2, deleting row 4 moves it to 3.
    const int shownBefore = cursor_;
    EraseStoredRows(stored, 1);
    const int count = RecordCount();
    cursor_ = count == 0 ? -1 : std::min(shownBefore, count - 1);
}

void MemTable::InternalCancel()
{
    insertAt_ = -1;
}

void MemTable::InternalRefresh()
{
    // The bookmark is read as the argument, before the list is dropped. The filter is then applied
    // afresh, which matters for a predicate whose answer depends on more than the row.
    StructureChanged(CurrentBookmarkRaw());
}

} // namespace ds
