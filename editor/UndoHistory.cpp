/*
 * Copies the whole node table into snapshots and puts them back, and keeps for each selection a
 * list of before/after pairs with a position in it. Steps below the position can be undone, those
 * from it on can be redone. The history never touches the model itself: what Undo or Redo returns
 * has to be handed to RestoreTree.
 */
#include "editor/UndoHistory.h"

#include "selection/SelectionModel.h"

bool TTreeSnapshot::SameTree(const TTreeSnapshot& other) const
{
    return rows == other.rows;
}

TTreeSnapshot TakeTreeSnapshot(const TSelectionModel& model, int currentId)
{
    const ds::MemTable& table = model.NodeTable();
    TTreeSnapshot snapshot;
    const int fields = table.FieldCount();
    snapshot.rows.reserve(std::size_t(table.StoredRowCount()));
    for (int row = 0; row < table.StoredRowCount(); ++row) {
        std::vector<QVariant> values;
        values.reserve(std::size_t(fields));
        for (int field = 0; field < fields; ++field)
            values.push_back(table.StoredValue(row, field));
        snapshot.rows.push_back(std::move(values));
    }
    snapshot.nextConditionKey = model.NextConditionKey;
    snapshot.nextSortKey = model.NextSortKey;
    snapshot.changed = model.CurrentSelectionChanged();
    snapshot.currentId = currentId;
    return snapshot;
}

void RestoreTree(TSelectionModel& model, const TTreeSnapshot& snapshot)
{
    ds::MemTable& table = model.NodeTable();
    if (table.State() != ds::DataSetState::Browse)
        table.Cancel();
    // With the tree view on, every stored row put in would rebuild the shown rows; it is
    // switched off for the refill, so a restore costs one pass (nodes show expanded).
    ds::MemTableTree& tree = table.Tree();
    const bool treeActive = tree.Active();
    const QString keyField = tree.KeyFieldName();
    const QString parentField = tree.ParentFieldName();
    table.DisableControls();
    if (treeActive)
        tree.Deactivate();
    // Emptying the table first and appending in snapshot order gives back the stored order of the
    // rows.
    table.DeleteRows(0, table.StoredRowCount());
    for (const std::vector<QVariant>& row : snapshot.rows)
        table.AppendNormalizedRow(row);
    if (treeActive)
        tree.Activate(keyField, parentField);
    table.EnableControls();
    model.NextConditionKey = snapshot.nextConditionKey;
    model.NextSortKey = snapshot.nextSortKey;
}

void TUndoHistory::Reset(TTreeSnapshot current)
{
    steps_.clear();
    position_ = 0;
    stored_ = current;
    current_ = std::move(current);
}

void TUndoHistory::Refresh(const TTreeSnapshot& shown)
{
    current_ = shown;
    // A changed selection leaves stored_ alone, so IsStored goes on comparing with the last state
    // that counted as unchanged.
    if (!shown.changed)
        stored_ = shown;
}

void TUndoHistory::Record(TTreeSnapshot after)
{
    if (after.SameTree(current_) && after.changed == current_.changed
        && after.nextConditionKey == current_.nextConditionKey && after.nextSortKey == current_.nextSortKey) {
        // Only the cursor can differ here. It is kept without a step, so the next step's before
        // state has the latest node.
        current_.currentId = after.currentId;
        return;
    }
    // With 5 steps and position 3, steps 3 and 4 are cut off, the new one gets index 3 and the
    // position becomes 4.
    steps_.resize(position_);
    steps_.push_back({current_, after});
    position_ = steps_.size();
    current_ = std::move(after);
}

const TTreeSnapshot& TUndoHistory::Undo()
{
    // Needs CanUndo: position_ is unsigned and would wrap at 0.
    --position_;
    current_ = steps_[position_].before;
    return current_;
}

const TTreeSnapshot& TUndoHistory::Redo()
{
    current_ = steps_[position_].after;
    ++position_;
    return current_;
}

TUndoHistory* TSelectionHistories::Find(unsigned long long selection)
{
    const auto found = histories_.find(selection);
    return found == histories_.end() ? nullptr : &found->second;
}

TUndoHistory& TSelectionHistories::For(unsigned long long selection, const TTreeSnapshot& shown)
{
    auto found = histories_.find(selection);
    if (found == histories_.end()) {
        // A std::map keeps its elements in place, so the returned reference outlives later
        // insertions, until Clear.
        TUndoHistory& fresh = histories_[selection];
        fresh.Reset(shown);
        return fresh;
    }
    found->second.Refresh(shown);
    return found->second;
}
