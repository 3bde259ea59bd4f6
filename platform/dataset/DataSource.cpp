/*
 * Passes a data set's events on to the controls that show it. An event enters at
 * DataSource::DataSetEvent and, unless the source is disabled, reaches the attached links, where
 * DataLink::Notify turns it into a virtual callback. Source and links hold raw pointers to each
 * other, so both destructors undo the connection. Each link caches its active and editing flags,
 * which ActiveChange and UpdateState refresh.
 */
#include "platform/dataset/DataSource.h"

#include "basis/FlagScope.h"

#include <algorithm>

namespace ds {

// --- DataSource ----------------------------------------------------------------------

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::DataSource(DataSet* dataSet, QObject* parent) : QObject(parent)
{
    SetDataSet(dataSet);
}

DataSource::~DataSource()
{
    if (dataSet_)
        dataSet_->DetachSource(this);
    dataSet_ = nullptr;
    // Empties links_ and clears each source_ before notifying, so the link finds no source, turns
    // inactive and does not call back into this object from its own destructor.
    const std::vector<DataLink*> links = links_;
    links_.clear();
    for (DataLink* link : links) {
        link->source_ = nullptr;
        link->Notify(DataEvent::ActiveChange, nullptr, 0);
    }
}

void DataSource::SetDataSetPointer(DataSet* dataSet)
{
    if (dataSet_)
        dataSet_->DetachSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->AttachSource(this);
}

void DataSource::SetDataSet(DataSet* dataSet)
{
    if (dataSet_ == dataSet)
        return;
    SetDataSetPointer(dataSet);
    // A disabled source drops this event, but its links are inactive then and catch up when
    // SetEnabled(true) notifies them.
    DataSetEvent(DataEvent::ActiveChange, nullptr, 0);
}

void DataSource::SetEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // Notifies the links directly, because DataSetEvent drops everything once enabled_ is false
    // and the links would stay active.
    const std::vector<DataLink*> links = links_;
    for (DataLink* link : links)
        link->Notify(DataEvent::ActiveChange, nullptr, 0);
}

DataSetState DataSource::State() const
{
    if (!dataSet_ || !enabled_)
        return DataSetState::Inactive;
    return dataSet_->State();
}

void DataSource::Edit()
{
    if (autoEdit_ && dataSet_ && dataSet_->State() == DataSetState::Browse)
        dataSet_->Edit();
}

void DataSource::DataSetEvent(DataEvent event, Field* field, int info)
{
    if (!enabled_ || links_.empty())
        return;
    // A callback may attach or detach links, which would invalidate iterators of links_. So the
    // loop walks a copy and looks each link up again: if the first of three links destroys the
    // third, the third is skipped.
    const std::vector<DataLink*> links = links_;
    for (DataLink* link : links)
        if (std::find(links_.begin(), links_.end(), link) != links_.end())
            link->Notify(event, field, info);
}

void DataSource::DataSetDestroyed()
{
    // No DetachSource here, since the data set itself is going away; without it UpdateActive makes
    // the links inactive.
    dataSet_ = nullptr;
    const std::vector<DataLink*> links = links_;
    for (DataLink* link : links)
        link->Notify(DataEvent::ActiveChange, nullptr, 0);
}

void DataSource::AttachLink(DataLink* link)
{
    if (link && std::find(links_.begin(), links_.end(), link) == links_.end())
        links_.push_back(link);
}

void DataSource::DetachLink(DataLink* link)
{
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

// --- DataLink -------------------------------------------------------------------------------

DataLink::~DataLink()
{
    // Sends no callback: the derived part is already gone, so a virtual call would reach only the
    // base version.
    if (source_)
        source_->DetachLink(this);
}

void DataLink::SetDataSource(DataSource* source)
{
    if (source_ == source)
        return;
    if (source_)
        source_->DetachLink(this);
    source_ = source;
    if (source_)
        source_->AttachLink(this);
    Notify(DataEvent::ActiveChange, nullptr, 0);
}

void DataLink::SetReadOnly(bool readOnly)
{
    if (readOnly_ == readOnly)
        return;
    readOnly_ = readOnly;
    UpdateEditing();
}

bool DataLink::Edit()
{
    if (!readOnly_ && source_)
        source_->Edit();
    UpdateEditing();
    return editing_;
}

void DataLink::UpdateRecord()
{
    // Stops recursion: if UpdateData writes a field and that leads to another UpdateRecord, the
    // inner call returns at once.
    if (updating_)
        return;
    FlagScope updating(updating_);
    UpdateData();
}

void DataLink::DataSetScrolled(int distance)
{
    (void)distance;
    DataSetChanged();
}

void DataLink::UpdateActive()
{
    const DataSet* dataSet = GetDataSet();
    active_ = source_ && source_->Enabled() && dataSet && dataSet->Active();
}

void DataLink::UpdateEditing()
{
    // SetKey counts as editing too. EditingChanged fires only when the result flips, so going from
    // Insert to Edit stays silent.
    const DataSetState state = source_ ? source_->State() : DataSetState::Inactive;
    const bool editing = active_ && !readOnly_
        && (state == DataSetState::Edit || state == DataSetState::Insert || state == DataSetState::SetKey);
    if (editing == editing_)
        return;
    editing_ = editing;
    EditingChanged();
}

void DataLink::Notify(DataEvent event, Field* field, int info)
{
    switch (event) {
    case DataEvent::ActiveChange:
        // active_ must be current before ActiveChanged, which runs even if the flag kept its
        // value, as when one open data set replaces another. Inside that callback Editing() still
        // gives its old value.
        UpdateActive();
        ActiveChanged();
        UpdateEditing();
        break;
    case DataEvent::UpdateState:
        UpdateActive();
        UpdateEditing();
        break;
    case DataEvent::DataSetChange:
        if (active_)
            DataSetChanged();
        break;
    case DataEvent::DataSetScroll:
        if (active_)
            DataSetScrolled(info);
        break;
    case DataEvent::RecordChange:
        if (active_)
            RecordChanged(nullptr);
        break;
    case DataEvent::FieldChange:
        if (active_)
            RecordChanged(field);
        break;
    case DataEvent::LayoutChange:
        if (active_)
            LayoutChanged();
        break;
    case DataEvent::UpdateRecord:
        // This event, FocusControl and DisabledStateChange are delivered even while the link is
        // inactive.
        UpdateRecord();
        break;
    case DataEvent::CheckBrowseMode:
        if (active_)
            CheckBrowseMode();
        break;
    case DataEvent::FocusControl:
        FocusControl(field);
        break;
    case DataEvent::DisabledStateChange:
        DisabledStateChanged(info != 0);
        break;
    }
}

// --- FunctionDataLink ---------------------------------------------------------------------------

void FunctionDataLink::ActiveChanged()
{
    if (onActiveChanged)
        onActiveChanged();
}

void FunctionDataLink::DataSetChanged()
{
    // Without a handler the base version calls RecordChanged(nullptr), so a link with only
    // onRecordChanged set still hears of scrolls and layout changes, which fall back to this
    // method.
    if (onDataSetChanged)
        onDataSetChanged();
    else
        DataLink::DataSetChanged();
}

void FunctionDataLink::DataSetScrolled(int distance)
{
    if (onDataSetScrolled)
        onDataSetScrolled(distance);
    else
        DataSetChanged();
}

void FunctionDataLink::RecordChanged(Field* field)
{
    if (onRecordChanged)
        onRecordChanged(field);
}

void FunctionDataLink::EditingChanged()
{
    if (onEditingChanged)
        onEditingChanged();
}

void FunctionDataLink::UpdateData()
{
    if (onUpdateData)
        onUpdateData();
}

void FunctionDataLink::FocusControl(Field* field)
{
    if (onFocusControl)
        onFocusControl(field);
}

void FunctionDataLink::LayoutChanged()
{
    if (onLayoutChanged)
        onLayoutChanged();
    else
        DataSetChanged();
}

void FunctionDataLink::DisabledStateChanged(bool disabled)
{
    if (onDisabledStateChanged)
        onDisabledStateChanged(disabled);
}

void FunctionDataLink::CheckBrowseMode()
{
    if (onCheckBrowseMode)
        onCheckBrowseMode();
}

} // namespace ds
