#pragma once
// DataSource connects a data set with the controls that show it; each control
// follows it through a DataLink.
//
// The data set notifies its data sources (DataSet::NotifyDataEvent); a source passes
// each notification to its links as the DataLink callbacks below. Destroying any of
// the three detaches it cleanly from the others.

#include "platform/dataset/DataSet.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace ds {

class DataLink;

class DataSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool AutoEdit READ AutoEdit WRITE SetAutoEdit)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)

public:
    explicit DataSource(QObject* parent = nullptr);
    explicit DataSource(DataSet* dataSet, QObject* parent = nullptr);
    ~DataSource() override;

    DataSet* GetDataSet() const { return dataSet_; }
    // Links see ActiveChanged when the data set changes.
    void SetDataSet(DataSet* dataSet);
    // Default true: a control's edit request puts a browsing data set into edit state.
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool autoEdit) { autoEdit_ = autoEdit; }
    // A disabled source passes no notifications; re-enabling sends ActiveChanged.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // The data set's state; Inactive without an open data set or while disabled.
    DataSetState State() const;
    // Auto-edit: with AutoEdit on and the data set in browse state, Edit() it.
    void Edit();

    // For DataSet and DataLink only.
    void DataSetEvent(DataEvent event, Field* field, int info);
    void DataSetDestroyed();
    void AttachLink(DataLink* link);
    void DetachLink(DataLink* link);

private:
    void SetDataSetPointer(DataSet* dataSet);

    DataSet* dataSet_ = nullptr;
    bool autoEdit_ = true;
    bool enabled_ = true;
    std::vector<DataLink*> links_;
};

// Base of every control's link to a data source. Override the callbacks you need.
class DataLink {
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;

    DataSource* GetDataSource() const { return source_; }
    void SetDataSource(DataSource* source);
    DataSet* GetDataSet() const { return source_ ? source_->GetDataSet() : nullptr; }
    // The source is enabled and its data set is open.
    bool Active() const { return active_; }
    // The data set is in edit or insert state and the link is not read-only.
    bool Editing() const { return editing_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // Asks for edit state through the source's auto-edit; returns Editing().
    bool Edit();
    // Runs UpdateData() now (the control writes its pending text into the field).
    void UpdateRecord();

protected:
    // Opened, closed, or another data set / source.
    virtual void ActiveChanged() {}
    // Rows changed, were reloaded or moved. Default: RecordChanged(nullptr).
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    // The cursor moved by `distance` rows (0 when unknown). Default: DataSetChanged().
    virtual void DataSetScrolled(int distance);
    // The current record changed; field = the one field assigned, or nullptr for all.
    virtual void RecordChanged(Field* field) { (void)field; }
    // Editing() changed.
    virtual void EditingChanged() {}
    // Write pending edits into the fields now.
    virtual void UpdateData() {}
    // The control that shows `field` should take the focus.
    virtual void FocusControl(Field* field) { (void)field; }
    // Fields changed. Default: DataSetChanged().
    virtual void LayoutChanged() { DataSetChanged(); }
    // DisableControls (true) / EnableControls (false) of the data set.
    virtual void DisabledStateChanged(bool disabled) { (void)disabled; }
    // The record is about to be posted or cancelled.
    virtual void CheckBrowseMode() {}

private:
    friend class DataSource;
    void Notify(DataEvent event, Field* field, int info);
    void UpdateActive();
    void UpdateEditing();

    DataSource* source_ = nullptr;
    bool active_ = false;
    bool editing_ = false;
    bool readOnly_ = false;
    bool updating_ = false;
};

// A data link whose callbacks are std::function members (unset ones do nothing).
class FunctionDataLink : public DataLink {
public:
    std::function<void()> onActiveChanged;
    std::function<void()> onDataSetChanged;
    std::function<void(int)> onDataSetScrolled; // unset: onDataSetChanged
    std::function<void(Field*)> onRecordChanged;
    std::function<void()> onEditingChanged;
    std::function<void()> onUpdateData;
    std::function<void(Field*)> onFocusControl;
    std::function<void()> onLayoutChanged;      // unset: onDataSetChanged
    std::function<void(bool)> onDisabledStateChanged;
    std::function<void()> onCheckBrowseMode;

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void RecordChanged(Field* field) override;
    void EditingChanged() override;
    void UpdateData() override;
    void FocusControl(Field* field) override;
    void LayoutChanged() override;
    void DisabledStateChanged(bool disabled) override;
    void CheckBrowseMode() override;
};

} // namespace ds
