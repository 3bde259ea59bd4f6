#pragma once
// DataSet: the data set of the framework - fields, a cursor over rows, the states
// browse / edit / insert / set-key, the standard before/after events and the
// notification of attached controls (through DataSource and DataLink).
//
// DataSet is a QObject, so that forms can own it (Qt parent/child), find it by its
// objectName() (the component Name, e.g. "TA_tmp") and hold it in QPointer. It is
// abstract: the row store comes from a subclass (MemTable keeps rows in memory; the
// SQL table derives from MemTable and fetches inside the cursor steps).
//
// Errors are exceptions (basis/Exceptions.h). A before-event handler vetoes an
// operation by throwing EAbort (Abort()); the operation then stops, leaves the data set
// as it was, and lets the EAbort pass to its caller, who shows nothing.
//
// Cursor model. The subclass keeps a cursor that stands on a row or on one of two
// cracks: before the first row and after the last row. First() is InternalFirst()
// (to the front crack) followed by InternalNextRow(); Last() is InternalLast()
// followed by InternalPriorRow(). Next() and Prior() are one InternalNextRow() /
// InternalPriorRow(); when it finds no row the cursor stays where it was and Eof() /
// Bof() become true.
//
// Editing. Edit() copies the current row into the edit buffer; Field::SetValue writes
// the buffer; Post() hands it to InternalPost(); Cancel() drops it. Field::OldValue()
// is the value before the edit, Field::Changed() tells whether the field was assigned
// during the edit. Scrolling while editing first runs CheckBrowseMode(): a modified
// record is posted, an unmodified one cancelled.

#include "basis/Exceptions.h"
#include "platform/dataset/Event.h"
#include "platform/dataset/Field.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace ds {

class DataSource;

enum class DataSetState { Inactive, Browse, Edit, Insert, SetKey };

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // a text matches when it begins with the searched text
};

// Identifies a row for as long as the row exists; 0 is no row.
using Bookmark = quint64;

// What a data set tells its data sources (DataSource turns it into DataLink calls).
enum class DataEvent {
    FieldChange,         // a field of the current record was assigned (field given)
    RecordChange,        // the current record changed as a whole
    DataSetChange,       // rows changed, moved or were reloaded
    DataSetScroll,       // the cursor moved (info = distance, may be 0)
    LayoutChange,        // fields were added, dropped or changed visibility
    UpdateRecord,        // controls must write pending edits into their fields now
    UpdateState,         // the state changed (browse, edit, insert ...)
    CheckBrowseMode,     // the record is about to be posted or cancelled
    FocusControl,        // the control showing the given field should take the focus
    ActiveChange,        // opened or closed
    DisabledStateChange, // DisableControls / EnableControls; info 1 = disabled, 0 = enabled
};

class DataSet : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool Filtered READ Filtered WRITE SetFiltered)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)

public:
    explicit DataSet(QObject* parent = nullptr);
    // Detaches the data sources. A subclass whose InternalClose() matters must call
    // Close() in its own destructor (virtual calls do not reach it from here).
    ~DataSet() override;

    // --- fields ---------------------------------------------------------------
    FieldDefList& FieldDefs() { return fieldDefs_; }
    const FieldDefList& FieldDefs() const { return fieldDefs_; }
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    Field* Fields(int index) const; // nullptr outside 0 .. FieldCount()-1
    // Case-insensitive; nullptr when there is no such field.
    Field* FindField(const QString& name) const;
    // Case-insensitive; throws Exception "Feld 'X' nicht gefunden" when missing.
    Field* FieldByName(const QString& name) const;
    int FieldIndex(const QString& name) const; // -1 when none
    // Appends the names of all fields (of the field definitions when there are no
    // fields yet). The SQL table prepares its statement first.
    virtual void GetFieldNames(QStringList& list);
    // Creates one Field per definition when the data set has no fields; needs a closed
    // data set. Open() calls it.
    void CreateFields();
    // Drops all fields (not the definitions). Closed data sets only; throws otherwise.
    void DestroyFields();

    // --- state ------------------------------------------------------------------
    DataSetState State() const { return state_; }
    bool Active() const { return state_ != DataSetState::Inactive; }
    void SetActive(bool active);
    void Open();  // BeforeOpen, fields, InternalOpen, first row, AfterOpen, AfterScroll
    void Close(); // BeforeClose, a pending edit is dropped, InternalClose, AfterClose
    bool IsEmpty() const;
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    // Edit or insert with at least one assignment since the edit began (assignments
    // made by OnNewRecord handlers do not count).
    bool Modified() const { return modified_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    virtual bool CanModify() const;

    // --- cursor -------------------------------------------------------------------
    // Rows the cursor can reach now (a MemTable: the rows shown, after filter and tree).
    virtual int RecordCount() const = 0;
    // 1-based number of the current row; 0 on an empty or closed data set.
    virtual int RecNo() const;
    // Moves to row n (1-based, clamped to the rows) with the scroll events.
    void SetRecNo(int recNo);
    void First();
    void Last();
    void Next();
    void Prior();
    // Steps |distance| rows; returns the number of rows actually moved (signed).
    int MoveBy(int distance);
    // Rows the attached views show at once; a data set that holds only a window of its
    // result keeps at least that many at hand. Nothing to do for one that holds all rows.
    virtual void SetVisibleRows(int rows) { (void)rows; }
    // True when RecordCount() and RecNo() cover the whole result; false for a data set
    // that holds a window of a result whose size it does not know.
    virtual bool IsSequenced() const { return true; }
    Bookmark GetBookmark() const;
    virtual bool BookmarkValid(Bookmark bookmark) const;
    // Moves to the row with the scroll events; throws Exception when it no longer exists.
    void GotoBookmark(Bookmark bookmark);

    // --- changing rows --------------------------------------------------------------
    void Append(); // new record at the end
    void Insert(); // new record before the current row
    void Edit();   // on an empty data set: Append()
    // No-op outside edit and insert. Virtual so that a subclass can wrap the whole post.
    virtual void Post();
    void Cancel(); // no-op outside edit, insert and set-key
    void Delete(); // in insert state: Cancel(); throws on an empty data set
    void Refresh();
    // Posts a modified record, cancels an unmodified one (edit / insert state); leaves
    // set-key state. Called before every move.
    void CheckBrowseMode();
    // Asks the controls to write pending edits into their fields (DataLink::UpdateData).
    void UpdateRecord();
    // Set-key state: the edit buffer holds search values; GotoKey() locates the fields
    // assigned in it (exact match) and returns to browse state.
    void SetKey();
    bool GotoKey();

    // --- search -----------------------------------------------------------------------
    // keyFields: names separated by ";". keyValues: one value for one field, a
    // QVariantList for several. Strings compare by text (options apply to strings);
    // other fields by their normalised value (a key value is converted to the field's
    // type first). On success the found row becomes current (scroll events);
    // otherwise the cursor stays.
    virtual bool Locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options = {});
    // Finds the first row matching like Locate (exact) without moving the cursor and
    // returns resultFields of it (one value, or a QVariantList for several names
    // separated by ";"); null when nothing matches. A subclass may replace it.
    virtual QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);

    // --- filter -------------------------------------------------------------------------
    bool Filtered() const { return filtered_; }
    virtual void SetFiltered(bool filtered);
    QString Filter() const { return filter_; }
    virtual void SetFilter(const QString& filter);

    // --- controls -------------------------------------------------------------------------
    // Nested. While disabled, the data sources are not notified; EnableControls() of the
    // outermost level sends one notification of what happened meanwhile (active changed,
    // layout changed or data set changed, and editing changed when the state differs).
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }
    // Asks the control that shows the field to take the focus.
    void FocusControl(Field* field);

    // --- row access for views -------------------------------------------------------------
    // 0-based row of the cursor among the RecordCount() rows; -1 when there is none. In
    // insert state: the row the new record takes (shown in addition to the stored rows).
    virtual int ActiveRow() const = 0;
    // Stored value of row `row` (0-based among the RecordCount() rows); null outside.
    virtual QVariant RowValue(int row, int fieldIndex) const = 0;
    // Bookmark of row `row`; 0 outside.
    virtual Bookmark RowBookmark(int row) const = 0;
    // Value of the current record as Field::Value() reads it (edit buffer or stored row).
    QVariant FieldValue(int fieldIndex) const;
    // The write path of Field::SetValue.
    void SetFieldValue(int fieldIndex, const QVariant& value);
    QVariant FieldOldValue(int fieldIndex) const;
    bool FieldChanged(int fieldIndex) const;

    // --- events -------------------------------------------------------------------------------
    // Before-events may veto by throwing EAbort. Attach with connect(), detach with
    // disconnect(id).
    Event<DataSet&> BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event<DataSet&> BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    Event<DataSet&> BeforePost, AfterPost, BeforeCancel, AfterCancel;
    Event<DataSet&> BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    Event<DataSet&> BeforeRefresh, AfterRefresh;
    // A new record was initialised (after BeforeInsert, before AfterInsert); handlers
    // may assign default values.
    Event<DataSet&> OnNewRecord;
    // A field of the current record was assigned.
    Event<Field&> OnFieldChange;

    // For DataSource only.
    void AttachSource(DataSource* source);
    void DetachSource(DataSource* source);

protected:
    // Each Do* fires its event; subclasses extend them (call the base to keep the event).
    virtual void DoBeforeOpen() { BeforeOpen(*this); }
    virtual void DoAfterOpen() { AfterOpen(*this); }
    virtual void DoBeforeClose() { BeforeClose(*this); }
    virtual void DoAfterClose() { AfterClose(*this); }
    virtual void DoBeforeInsert() { BeforeInsert(*this); }
    virtual void DoAfterInsert() { AfterInsert(*this); }
    virtual void DoBeforeEdit() { BeforeEdit(*this); }
    virtual void DoAfterEdit() { AfterEdit(*this); }
    virtual void DoBeforePost() { BeforePost(*this); }
    virtual void DoAfterPost() { AfterPost(*this); }
    virtual void DoBeforeCancel() { BeforeCancel(*this); }
    virtual void DoAfterCancel() { AfterCancel(*this); }
    virtual void DoBeforeDelete() { BeforeDelete(*this); }
    virtual void DoAfterDelete() { AfterDelete(*this); }
    virtual void DoBeforeScroll() { BeforeScroll(*this); }
    virtual void DoAfterScroll() { AfterScroll(*this); }
    virtual void DoBeforeRefresh() { BeforeRefresh(*this); }
    virtual void DoAfterRefresh() { AfterRefresh(*this); }
    virtual void DoOnNewRecord() { OnNewRecord(*this); }

    // The row store. Fields exist when InternalOpen runs.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    // Cursor to the crack before the first row / after the last row.
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    // To the next / prior row; false (cursor unchanged) when there is none.
    virtual bool InternalNextRow() = 0;
    virtual bool InternalPriorRow() = 0;
    // Cursor onto row `row` (0-based, already clamped by the caller).
    virtual void InternalSetToRow(int row) = 0;
    virtual bool InternalGotoBookmark(Bookmark bookmark) = 0;
    // A new record starts: remember where it goes (append: at the end, else before the
    // current row). The edit buffer is already initialised with nulls.
    virtual void InternalInitInsert(bool append) = 0;
    // Store the edit buffer: in Insert state as a new row (the cursor then stands on
    // it), in Edit state into the current row. Throw to refuse; the state stays.
    virtual void InternalPost() = 0;
    // Remove the current row; the cursor then stands on the row that followed it, or
    // on the new last row.
    virtual void InternalDelete() = 0;
    virtual void InternalCancel() {}
    virtual void InternalRefresh() {}
    // Values for a new record (the edit buffer starts from these; nulls by default).
    virtual void InternalInitRecord(std::vector<QVariant>& values);

    // Sends a notification to the data sources (held back while controls are disabled).
    // Inline: a window moving on notifies several times per fetched row, mostly
    // while its controls are disabled or when no control is attached.
    void NotifyDataEvent(DataEvent event, Field* field = nullptr, int info = 0)
    {
        if (disableCount_ > 0 && !PassesWhileDisabled(event)) {
            if (event == DataEvent::ActiveChange)
                pendingActive_ = true;
            else if (event == DataEvent::LayoutChange)
                pendingLayout_ = true;
            else
                pendingChange_ = true;
            return;
        }
        if (!sources_.empty())
            SendDataEvent(event, field, info);
    }
    void SetState(DataSetState state);
    void CheckActive() const;   // throws "Datenmenge ist geschlossen"
    void CheckInactive() const; // throws "Datenmenge ist geöffnet"
    void CheckCanModify() const;
    // The edit buffer of the current record (edit, insert, set-key).
    std::vector<QVariant>& EditBuffer() { return editValues_; }
    const std::vector<QVariant>& EditBuffer() const { return editValues_; }
    // Clears the per-field change flags and the modified flag (after a fetched row was
    // stored through the buffer, for example).
    void ClearChangeFlags();
    // Drops a pending edit or insert without events and returns to browse state.
    void DiscardEdit();
    // Bof / Eof as the subclass knows them after a structural change.
    void SetBofEof(bool bof, bool eof) { bof_ = bof; eof_ = eof; }

private:
    friend class Field;
    void Resync();
    void CheckRequiredFields() const;
    void BeginInsertAppend(bool append);
    void DropEditBuffer();
    bool RowMatches(int row, const std::vector<int>& fields, const QVariantList& values,
                    LocateOptions options) const;
    int FindRow(const QString& keyFields, const QVariant& keyValues, LocateOptions options,
                std::vector<int>* fieldIndexes = nullptr) const;

    FieldDefList fieldDefs_;
    std::vector<std::unique_ptr<Field>> fields_;
    DataSetState state_ = DataSetState::Inactive;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    bool readOnly_ = false;
    bool filtered_ = false;
    QString filter_;
    std::vector<QVariant> editValues_;
    std::vector<QVariant> oldValues_;
    std::vector<char> changed_;
    int insertReturnRow_ = -1; // row to return to when an insert is cancelled
    // Notifications that reach the controls even while they are disabled: they ask the
    // controls for something now instead of telling them to repaint.
    static bool PassesWhileDisabled(DataEvent event)
    {
        return event == DataEvent::UpdateRecord || event == DataEvent::CheckBrowseMode
            || event == DataEvent::FocusControl || event == DataEvent::DisabledStateChange;
    }
    void SendDataEvent(DataEvent event, Field* field, int info);

    std::vector<DataSource*> sources_;
    int disableCount_ = 0;
    // What happened while controls were disabled.
    bool pendingActive_ = false;
    bool pendingLayout_ = false;
    bool pendingChange_ = false;
    DataSetState stateWhenDisabled_ = DataSetState::Inactive;
};

// Suspends the controls of a data set for a scope; resumes them on every path out.
class ControlsDisabler {
public:
    explicit ControlsDisabler(DataSet& dataSet) : dataSet_(dataSet) { dataSet_.DisableControls(); }
    ~ControlsDisabler() { dataSet_.EnableControls(); }
    ControlsDisabler(const ControlsDisabler&) = delete;
    ControlsDisabler& operator=(const ControlsDisabler&) = delete;

private:
    DataSet& dataSet_;
};

QString DataSetStateName(DataSetState state);

} // namespace ds
