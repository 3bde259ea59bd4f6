/*
 * Runs the state machine of a data set: opening, moving, editing, searching and telling the
 * attached sources about it. The stored rows are reached through the Internal steps, RowValue and
 * RecordCount, while this code keeps the state, the bof and eof flags and one edit buffer indexed
 * like the fields. Values set in an edit state go to that buffer and reach the storage through
 * Post. Cursor moves first pass CheckBrowseMode, which posts or cancels a pending edit. State and
 * flags are settled before the After handlers run, so those see the finished result.
 */
#include "platform/dataset/DataSet.h"

#include "platform/dataset/DataSetErrors.h"
#include "platform/dataset/DataSource.h"

#include "basis/Names.h"

#include <algorithm>

namespace ds {

namespace {

// SetKey counts as an edit mode because the search key is typed into the same buffer as a record.
bool isEditMode(DataSetState state)
{
    return state == DataSetState::Edit || state == DataSetState::Insert || state == DataSetState::SetKey;
}

} // namespace

QString DataSetStateName(DataSetState state)
{
    switch (state) {
    case DataSetState::Inactive: return QStringLiteral("Inactive");
    case DataSetState::Browse: return QStringLiteral("Browse");
    case DataSetState::Edit: return QStringLiteral("Edit");
    case DataSetState::Insert: return QStringLiteral("Insert");
    case DataSetState::SetKey: return QStringLiteral("SetKey");
    }
    return QString();
}

DataSet::DataSet(QObject* parent) : QObject(parent) {}

DataSet::~DataSet()
{
    // The list is copied and emptied first, so a source that detaches itself during the call does
    // not disturb the loop.
    const std::vector<DataSource*> sources = sources_;
    sources_.clear();
    for (DataSource* source : sources)
        source->DataSetDestroyed();
}

// --- fields ------------------------------------------------------------------------

Field* DataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        return nullptr;
    return fields_[static_cast<size_t>(index)].get();
}

int DataSet::FieldIndex(const QString& name) const
{
    for (int i = 0; i < FieldCount(); ++i)
        if (SameName(fields_[static_cast<size_t>(i)]->FieldName(), name))
            return i;
    return -1;
}

Field* DataSet::FindField(const QString& name) const
{
    // An unknown name gives index -1, which Fields turns into a null pointer; FieldByName raises
    // instead.
    return Fields(FieldIndex(name.trimmed()));
}

Field* DataSet::FieldByName(const QString& name) const
{
    Field* field = FindField(name);
    if (!field)
        RaiseDataSetError(QStringLiteral("Feld '%1' nicht gefunden"), QStringLiteral("dataset_10"), name);
    return field;
}

void DataSet::GetFieldNames(QStringList& list)
{
    // Before the fields exist, the names come from the definitions, so a data set that was never
    // opened can still list them.
    if (fields_.empty()) {
        for (const FieldDef& def : fieldDefs_.Items())
            list << def.name;
        return;
    }
    for (const auto& field : fields_)
        list << field->FieldName();
}

void DataSet::CreateFields()
{
    // Existing fields are kept, which lets Open call this again after a Close without invalidating
    // Field pointers held elsewhere.
    if (!fields_.empty())
        return;
    CheckInactive();
    for (int i = 0; i < fieldDefs_.Count(); ++i)
        fields_.push_back(std::make_unique<Field>(this, i, fieldDefs_.At(i)));
    NotifyDataEvent(DataEvent::LayoutChange);
}

void DataSet::DestroyFields()
{
    CheckInactive();
    if (fields_.empty())
        return;
    fields_.clear();
    NotifyDataEvent(DataEvent::LayoutChange);
}

// --- state -----------------------------------------------------------------------------

void DataSet::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void DataSet::Open()
{
    if (Active())
        return;
    DoBeforeOpen();
    // Fields must exist before the state leaves Inactive, since CreateFields refuses to build them
    // on an open data set, and DropEditBuffer sizes its arrays by them.
    CreateFields();
    InternalOpen();
    DropEditBuffer();
    state_ = DataSetState::Browse;
    InternalFirst();
    // InternalFirst stands before the first row, so this step both lands on it and tells whether
    // there is one. An empty set ends with bof_ and eof_ both true.
    const bool any = InternalNextRow();
    bof_ = true;
    eof_ = !any;
    NotifyDataEvent(DataEvent::ActiveChange);
    DoAfterOpen();
    if (!IsEmpty())
        DoAfterScroll();
}

void DataSet::Close()
{
    if (!Active())
        return;
    DoBeforeClose();
    // A pending edit is dropped here without a post or the cancel handlers; whoever wants it kept
    // must post before closing.
    DropEditBuffer();
    state_ = DataSetState::Inactive;
    InternalClose();
    bof_ = eof_ = true;
    NotifyDataEvent(DataEvent::ActiveChange);
    DoAfterClose();
}

bool DataSet::IsEmpty() const
{
    if (!Active())
        return true;
    // A new record being typed counts as content, so a set with no stored rows is not empty during
    // an insert.
    return state_ != DataSetState::Insert && RecordCount() == 0;
}

bool DataSet::CanModify() const
{
    return !readOnly_;
}

void DataSet::CheckActive() const
{
    if (!Active())
        RaiseDataSetError(QStringLiteral("Datenmenge '%1' ist geschlossen"), QStringLiteral("dataset_11"), objectName());
}

void DataSet::CheckInactive() const
{
    if (Active())
        RaiseDataSetError(QStringLiteral("Datenmenge '%1' ist geöffnet"), QStringLiteral("dataset_12"), objectName());
}

void DataSet::CheckCanModify() const
{
    if (!CanModify())
        RaiseDataSetError(QStringLiteral("Datenmenge '%1' kann nicht geändert werden"), QStringLiteral("dataset_13"),
                          objectName());
}

void DataSet::SetState(DataSetState state)
{
    // Sends UpdateState on a real change only. Open, Close and BeginInsertAppend assign state_
    // directly, because they send their events at a later point of their own.
    if (state_ == state)
        return;
    state_ = state;
    NotifyDataEvent(DataEvent::UpdateState);
}

// --- cursor -------------------------------------------------------------------------------

int DataSet::RecNo() const
{
    if (!Active())
        return 0;
    // Record numbers start at 1 and rows at 0; with no current row, ActiveRow is -1 and the result
    // 0.
    return ActiveRow() + 1;
}

void DataSet::SetRecNo(int recNo)
{
    CheckActive();
    CheckBrowseMode();
    const int count = RecordCount();
    if (count == 0)
        return;
    // Out-of-range numbers go to the nearest end: with 10 records, 0 leads to row 0 and 99 to row
    // 9.
    const int row = std::clamp(recNo, 1, count) - 1;
    // Staying on the same row is skipped only when neither end flag is set; otherwise the full
    // move runs to clear them.
    if (row == ActiveRow() && !bof_ && !eof_)
        return;
    const int before = ActiveRow();
    DoBeforeScroll();
    InternalSetToRow(row);
    bof_ = eof_ = false;
    // The event carries the signed distance: from record 3 to record 7 it is 4.
    NotifyDataEvent(DataEvent::DataSetScroll, nullptr, row - before);
    DoAfterScroll();
}

void DataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    InternalFirst();
    const bool any = InternalNextRow();
    // Only bof_ is set when rows exist, even if there is just one; eof_ follows when a later Next
    // finds no further row.
    bof_ = true;
    eof_ = !any;
    NotifyDataEvent(DataEvent::DataSetChange);
    DoAfterScroll();
}

void DataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    InternalLast();
    const bool any = InternalPriorRow();
    // Mirror of First: InternalLast stands behind the last row and the step back lands on it.
    eof_ = true;
    bof_ = !any;
    NotifyDataEvent(DataEvent::DataSetChange);
    DoAfterScroll();
}

void DataSet::Next()
{
    MoveBy(1);
}

void DataSet::Prior()
{
    MoveBy(-1);
}

int DataSet::MoveBy(int distance)
{
    CheckActive();
    // This must come before the flags are tested, since posting or cancelling a pending edit
    // changes them.
    CheckBrowseMode();
    int moved = 0;
    if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
        bof_ = eof_ = false;
        DoBeforeScroll();
        for (; distance > 0; --distance, ++moved) {
            // Each step is counted only when it succeeds. From row 3 of 5 rows (0 to 4), MoveBy(5)
            // reaches row 4, fails on the second step, sets eof_ and returns 1; backward moves
            // return negative counts.
            if (!InternalNextRow()) {
                eof_ = true;
                break;
            }
        }
        for (; distance < 0; ++distance, --moved) {
            if (!InternalPriorRow()) {
                bof_ = true;
                break;
            }
        }
        NotifyDataEvent(DataEvent::DataSetScroll, nullptr, moved);
        DoAfterScroll();
    }
    return moved;
}

Bookmark DataSet::GetBookmark() const
{
    if (!Active())
        return 0;
    // A record not yet posted has no bookmark; 0 stands for none and GotoBookmark rejects it.
    if (state_ == DataSetState::Insert)
        return 0;
    return RowBookmark(ActiveRow());
}

bool DataSet::BookmarkValid(Bookmark bookmark) const
{
    (void)bookmark;
    // This version accepts no bookmark, and with that answer GotoBookmark raises for every value.
    return false;
}

void DataSet::GotoBookmark(Bookmark bookmark)
{
    CheckActive();
    CheckBrowseMode();
    // Checked before the scroll handler runs, so a stale bookmark raises without announcing a
    // move. The storage can still refuse below, after the handler.
    if (bookmark == 0 || !BookmarkValid(bookmark))
        RaiseDataSetError(QStringLiteral("Datensatz nicht gefunden"), QStringLiteral("dataset_14"));
    const int before = ActiveRow();
    DoBeforeScroll();
    if (!InternalGotoBookmark(bookmark))
        RaiseDataSetError(QStringLiteral("Datensatz nicht gefunden"), QStringLiteral("dataset_14"));
    bof_ = eof_ = false;
    NotifyDataEvent(DataEvent::DataSetScroll, nullptr, ActiveRow() - before);
    DoAfterScroll();
}

// --- changing rows -----------------------------------------------------------------------

void DataSet::DropEditBuffer()
{
    const size_t n = fields_.size();
    // Resizing to the current field count is what keeps the unchecked indexing by field number
    // valid elsewhere.
    editValues_.assign(n, QVariant());
    oldValues_.assign(n, QVariant());
    changed_.assign(n, 0);
    modified_ = false;
}

void DataSet::DiscardEdit()
{
    if (!isEditMode(state_))
        return;
    // SetKey never told the storage about an edit, so there is nothing for it to cancel.
    if (state_ != DataSetState::SetKey)
        InternalCancel();
    DropEditBuffer();
    SetState(DataSetState::Browse);
    // Counted after the cancel, so an abandoned insert into an empty set gives both flags true
    // again.
    bof_ = eof_ = RecordCount() == 0;
}

void DataSet::ClearChangeFlags()
{
    // The buffered values stay. With modified_ cleared, CheckBrowseMode would cancel this edit
    // instead of posting it, unless a field is set again.
    std::fill(changed_.begin(), changed_.end(), 0);
    modified_ = false;
}

void DataSet::InternalInitRecord(std::vector<QVariant>& values)
{
    std::fill(values.begin(), values.end(), QVariant());
}

void DataSet::Append()
{
    BeginInsertAppend(true);
}

void DataSet::Insert()
{
    BeginInsertAppend(false);
}

void DataSet::BeginInsertAppend(bool append)
{
    CheckActive();
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeInsert();
    DoBeforeScroll();
    // The current row is remembered before InternalInitInsert can move the cursor.
    insertReturnRow_ = ActiveRow();
    DropEditBuffer();
    InternalInitRecord(editValues_);
    InternalInitInsert(append);
    // The state has to be Insert before DoOnNewRecord, or its handler could not assign default
    // values: SetFieldValue raises outside the edit modes.
    state_ = DataSetState::Insert;
    try {
        DoOnNewRecord();
    } catch (...) {
        // A failing handler takes the new record back and the listeners redraw before the
        // exception travels on.
        DiscardEdit();
        NotifyDataEvent(DataEvent::DataSetChange);
        throw;
    }
    // Defaults set by the handler do not count as user input, so moving away from an untouched new
    // record cancels it rather than posting it.
    modified_ = false;
    bof_ = eof_ = false;
    NotifyDataEvent(DataEvent::UpdateState);
    NotifyDataEvent(DataEvent::DataSetChange);
    DoAfterInsert();
    DoAfterScroll();
}

void DataSet::Edit()
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    CheckActive();
    CheckBrowseMode();
    // With no row to edit, the call becomes an append, and the state ends as Insert, not Edit.
    if (RecordCount() == 0 || ActiveRow() < 0) {
        Append();
        return;
    }
    CheckCanModify();
    DoBeforeEdit();
    const int row = ActiveRow();
    DropEditBuffer();
    // The row is copied into the buffer and from there to oldValues_, which FieldOldValue serves
    // until the edit ends.
    for (int i = 0; i < FieldCount(); ++i)
        editValues_[static_cast<size_t>(i)] = RowValue(row, i);
    oldValues_ = editValues_;
    SetState(DataSetState::Edit);
    NotifyDataEvent(DataEvent::RecordChange);
    DoAfterEdit();
}

void DataSet::CheckRequiredFields() const
{
    for (const auto& field : fields_) {
        if (!field->Required() || field->DataType() == FieldType::AutoInc)
            continue;
        const QVariant& value = editValues_[static_cast<size_t>(field->Index())];
        // Null and empty text are both missing; a number 0 passes.
        const bool missing = !value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
        if (missing)
            RaiseDataSetError(QStringLiteral("Feld '%1' muss einen Wert haben"), QStringLiteral("dataset_15"),
                              field->FieldName());
    }
}

void DataSet::Post()
{
    // Listeners hand over their typed values first, so that the checks and the storage see the
    // latest input.
    UpdateRecord();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    NotifyDataEvent(DataEvent::CheckBrowseMode);
    // The handler runs before the required check and can still fill in missing values. If it, the
    // check or InternalPost throws, state and buffer remain, and the user can correct the record.
    DoBeforePost();
    CheckRequiredFields();
    InternalPost();
    DropEditBuffer();
    SetState(DataSetState::Browse);
    bof_ = eof_ = false;
    Resync();
    DoAfterPost();
}

void DataSet::Cancel()
{
    // Leaving key entry runs no cancel handlers, as no record was being changed.
    if (state_ == DataSetState::SetKey) {
        DiscardEdit();
        Resync();
        return;
    }
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    NotifyDataEvent(DataEvent::CheckBrowseMode);
    DoBeforeCancel();
    DiscardEdit();
    Resync();
    DoAfterCancel();
}

void DataSet::Delete()
{
    CheckActive();
    // An unposted record or search key has no stored row, so deleting it means cancelling it. In
    // Edit state the stored row itself is deleted.
    if (state_ == DataSetState::Insert || state_ == DataSetState::SetKey) {
        Cancel();
        return;
    }
    if (RecordCount() == 0 || ActiveRow() < 0)
        RaiseDataSetError(QStringLiteral("Keine Datensätze vorhanden"), QStringLiteral("dataset_16"));
    CheckCanModify();
    NotifyDataEvent(DataEvent::CheckBrowseMode);
    DoBeforeDelete();
    DoBeforeScroll();
    InternalDelete();
    DropEditBuffer();
    SetState(DataSetState::Browse);
    bof_ = eof_ = RecordCount() == 0;
    Resync();
    DoAfterDelete();
    DoAfterScroll();
}

void DataSet::Refresh()
{
    CheckActive();
    // Pending changes are posted before the rows are read again, so a refresh does not lose them.
    CheckBrowseMode();
    DoBeforeRefresh();
    InternalRefresh();
    Resync();
    DoAfterRefresh();
}

void DataSet::Resync()
{
    NotifyDataEvent(DataEvent::DataSetChange);
}

void DataSet::CheckBrowseMode()
{
    CheckActive();
    NotifyDataEvent(DataEvent::CheckBrowseMode);
    switch (state_) {
    case DataSetState::Edit:
    case DataSetState::Insert:
        // modified_ may be read only after this call, because a control can still hold text that
        // it writes to the buffer now. A record left unmodified is cancelled, so no empty post
        // happens.
        UpdateRecord();
        if (modified_)
            Post();
        else
            Cancel();
        break;
    case DataSetState::SetKey:
        Cancel();
        break;
    default:
        break;
    }
}

void DataSet::UpdateRecord()
{
    if (!isEditMode(state_))
        return;
    NotifyDataEvent(DataEvent::UpdateRecord);
}

void DataSet::SetKey()
{
    CheckActive();
    CheckBrowseMode();
    // The buffer starts empty and changed_ then records which fields form the key.
    DropEditBuffer();
    SetState(DataSetState::SetKey);
    NotifyDataEvent(DataEvent::DataSetChange);
}

bool DataSet::GotoKey()
{
    if (state_ != DataSetState::SetKey)
        return false;
    QStringList names;
    QVariantList values;
    for (const auto& field : fields_) {
        // Only assigned fields take part, including one assigned null. Setting A to 1 and B to 2
        // gives the names "A;B" and the list 1, 2.
        if (changed_[static_cast<size_t>(field->Index())]) {
            names << field->FieldName();
            values << editValues_[static_cast<size_t>(field->Index())];
        }
    }
    // The key is copied by now. Back in Browse state, Locate can move without CheckBrowseMode
    // cancelling the key entry.
    DiscardEdit();
    Resync();
    if (names.isEmpty())
        return false;
    return Locate(names.join(QLatin1Char(';')), names.size() == 1 ? values.first() : QVariant(values));
}

// --- search ----------------------------------------------------------------------------------

bool DataSet::RowMatches(int row, const std::vector<int>& fields, const QVariantList& values,
                         LocateOptions options) const
{
    for (size_t k = 0; k < fields.size(); ++k) {
        const Field* field = fields_[static_cast<size_t>(fields[k])].get();
        // Fields beyond the end of the value list are compared with null.
        const QVariant wanted = k < static_cast<size_t>(values.size()) ? values[static_cast<qsizetype>(k)] : QVariant();
        const QVariant stored = RowValue(row, fields[k]);
        const FieldType type = field->DataType();
        if (type == FieldType::String || type == FieldType::Memo || type == FieldType::FmtMemo) {
            const QString have = stored.toString();
            const QString want = wanted.isValid() ? wanted.toString() : QString();
            const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // Null and empty text match each other here. With partialKey an empty search text is a
            // prefix of everything and matches each row.
            const bool match = options.partialKey ? have.startsWith(want, cs) : have.compare(want, cs) == 0;
            if (!match)
                return false;
            continue;
        }
        QVariant normalized;
        try {
            normalized = NormalizeValue(type, field->Size(), wanted);
        } catch (const Exception&) {
            return false; // a key value the field cannot hold matches no row
        }
        // For the other types, null matches only null.
        if (normalized.isValid() != stored.isValid())
            return false;
        if (normalized.isValid() && normalized != stored)
            return false;
    }
    return true;
}

int DataSet::FindRow(const QString& keyFields, const QVariant& keyValues, LocateOptions options,
                     std::vector<int>* fieldIndexes) const
{
    const QStringList names = SplitNames(keyFields);
    std::vector<int> fields;
    // An unknown key field raises here instead of counting as not found.
    for (const QString& name : names)
        fields.push_back(FieldByName(name)->Index());
    if (fields.empty())
        return -1;
    QVariantList values;
    if (keyValues.typeId() == QMetaType::QVariantList || keyValues.typeId() == QMetaType::QStringList)
        values = keyValues.toList();
    else
        for (size_t i = 0; i < fields.size(); ++i)
            values << keyValues;
    if (fieldIndexes)
        *fieldIndexes = fields;
    const int count = RecordCount();
    for (int row = 0; row < count; ++row)
        if (RowMatches(row, fields, values, options))
            return row;
    return -1;
}

bool DataSet::Locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options)
{
    CheckActive();
    CheckBrowseMode();
    // Searched after the pending edit is settled, since a post can change the rows. A miss leaves
    // the cursor where that put it.
    const int row = FindRow(keyFields, keyValues, options);
    if (row < 0)
        return false;
    const int before = ActiveRow();
    DoBeforeScroll();
    InternalSetToRow(row);
    bof_ = eof_ = false;
    NotifyDataEvent(DataEvent::DataSetScroll, nullptr, row - before);
    DoAfterScroll();
    return true;
}

QVariant DataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    if (!Active())
        return QVariant();
    // Reads stored rows without CheckBrowseMode, so neither the cursor nor a pending edit is
    // touched.
    const int row = FindRow(keyFields, keyValues, LocateOptions{});
    const QStringList names = SplitNames(resultFields);
    std::vector<int> results;
    for (const QString& name : names)
        results.push_back(FieldByName(name)->Index());
    // Tested after the result names are resolved, so a wrong name raises even when no row matches.
    if (row < 0 || results.empty())
        return QVariant();
    if (results.size() == 1)
        return RowValue(row, results.front());
    QVariantList list;
    for (int index : results)
        list << RowValue(row, index);
    return list;
}

// --- filter --------------------------------------------------------------------------------------

void DataSet::SetFiltered(bool filtered)
{
    // Stores the flag only; no row is read and no event is sent from here.
    filtered_ = filtered;
}

void DataSet::SetFilter(const QString& filter)
{
    filter_ = filter;
}

// --- controls --------------------------------------------------------------------------------------

void DataSet::DisableControls()
{
    // Calls nest: only the outermost one records the state and tells the listeners.
    if (disableCount_++ == 0) {
        stateWhenDisabled_ = state_;
        pendingActive_ = pendingLayout_ = pendingChange_ = false;
        NotifyDataEvent(DataEvent::DisabledStateChange, nullptr, 1);
    }
}

void DataSet::EnableControls()
{
    // Surplus calls are ignored, and inner calls of a nested pair only lower the count.
    if (disableCount_ == 0 || --disableCount_ > 0)
        return;
    NotifyDataEvent(DataEvent::DisabledStateChange, nullptr, 0);
    const bool wasActive = stateWhenDisabled_ != DataSetState::Inactive;
    // Opening or closing in the meantime is reported as one ActiveChange, which replaces the
    // smaller events below.
    if (pendingActive_ || wasActive != Active()) {
        NotifyDataEvent(DataEvent::ActiveChange);
        return;
    }
    if (state_ != stateWhenDisabled_)
        NotifyDataEvent(DataEvent::UpdateState);
    NotifyDataEvent(pendingLayout_ ? DataEvent::LayoutChange : DataEvent::DataSetChange);
}

void DataSet::FocusControl(Field* field)
{
    NotifyDataEvent(DataEvent::FocusControl, field);
}

void DataSet::SendDataEvent(DataEvent event, Field* field, int info)
{
    const std::vector<DataSource*> sources = sources_;
    for (DataSource* source : sources)
        if (std::find(sources_.begin(), sources_.end(), source) != sources_.end())
            source->DataSetEvent(event, field, info);
}

void DataSet::AttachSource(DataSource* source)
{
    // Null and repeated sources are refused, so a source gets each event once.
    if (source && std::find(sources_.begin(), sources_.end(), source) == sources_.end())
        sources_.push_back(source);
}

void DataSet::DetachSource(DataSource* source)
{
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

// --- record values ------------------------------------------------------------------------------------

QVariant DataSet::FieldValue(int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= FieldCount())
        return QVariant();
    // During an edit, readers see the typed value and not the stored one.
    if (isEditMode(state_))
        return editValues_[static_cast<size_t>(fieldIndex)];
    if (!Active())
        return QVariant();
    const int row = ActiveRow();
    return row < 0 ? QVariant() : RowValue(row, fieldIndex);
}

void DataSet::SetFieldValue(int fieldIndex, const QVariant& value)
{
    Field* field = Fields(fieldIndex);
    if (!field)
        return;
    if (!isEditMode(state_))
        RaiseDataSetError(QStringLiteral("Datenmenge '%1' ist nicht im Bearbeitungs- oder Einfügemodus"),
                          QStringLiteral("dataset_17"), objectName());
    // A read-only field may still be part of a search key, as nothing is stored from it.
    if (field->ReadOnly() && state_ != DataSetState::SetKey)
        RaiseDataSetError(QStringLiteral("Feld '%1' kann nicht geändert werden"), QStringLiteral("dataset_18"),
                          field->FieldName());
    QVariant normalized = NormalizeValue(field->DataType(), field->Size(), value);
    // The length is measured after normalization. Size 3 rejects "ABCD", and size 0 sets no limit.
    // The buffer is written only after these checks, so a rejected value leaves the former one in
    // place.
    if (field->DataType() == FieldType::String && field->Size() > 0 && normalized.isValid()
        && normalized.toString().size() > field->Size())
        RaiseDataSetError(QStringLiteral("Wert zu lang für Feld '%1' (höchstens %2 Zeichen)"),
                          QStringLiteral("dataset_19"), field->FieldName(), QString::number(field->Size()));
    editValues_[static_cast<size_t>(fieldIndex)] = std::move(normalized);
    changed_[static_cast<size_t>(fieldIndex)] = 1;
    modified_ = true;
    OnFieldChange(*field);
    NotifyDataEvent(DataEvent::FieldChange, field);
}

QVariant DataSet::FieldOldValue(int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= FieldCount())
        return QVariant();
    // For a new record these are null, since only Edit fills them. In other states the current
    // value is returned.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return oldValues_[static_cast<size_t>(fieldIndex)];
    return FieldValue(fieldIndex);
}

bool DataSet::FieldChanged(int fieldIndex) const
{
    // Outside an edit mode no field counts as changed.
    if (fieldIndex < 0 || fieldIndex >= FieldCount() || !isEditMode(state_))
        return false;
    return changed_[static_cast<size_t>(fieldIndex)] != 0;
}

} // namespace ds
