#pragma once
// The undo history of the selection editor. Every command that changes a tree, and
// every value typed into it, leaves one step: the tree as it was before and after
// (every stored row of the node table with all its fields, in stored order, and the
// key counters) with the selection's change mark. Undo and redo put a state back
// whole, so the node table is restored exactly: IDs, keys, order, values.
//
// Each stored selection keeps its own history for the life of the dialog.

#include <QVariant>

#include <map>
#include <vector>

class TSelectionModel;

struct TTreeSnapshot {
    std::vector<std::vector<QVariant>> rows;
    int nextConditionKey = 0;
    int nextSortKey = 0;
    bool changed = false; // the selection counted as changed
    int currentId = 0;    // the node the cursor was on

    // The same rows (counters, mark and cursor aside).
    bool SameTree(const TTreeSnapshot& other) const;
};

TTreeSnapshot TakeTreeSnapshot(const TSelectionModel& model, int currentId);
// Puts rows and counters back; the cursor and the change mark are the caller's.
void RestoreTree(TSelectionModel& model, const TTreeSnapshot& snapshot);

class TUndoHistory {
public:
    // Starts afresh from the state shown now.
    void Reset(TTreeSnapshot current);
    const TTreeSnapshot& Current() const { return current_; }
    // The selection was shown anew (from its stored text, whose row order is the tree
    // order): the steps stay, the state is the one shown.
    void Refresh(const TTreeSnapshot& shown);
    // A command led to `after`; steps that were undone are dropped. Nothing is kept
    // when neither the tree nor the mark changed.
    void Record(TTreeSnapshot after);
    bool CanUndo() const { return position_ > 0; }
    bool CanRedo() const { return position_ < steps_.size(); }
    // The state to put back; the history moves one step. Only when CanUndo / CanRedo.
    const TTreeSnapshot& Undo();
    const TTreeSnapshot& Redo();
    std::size_t Steps() const { return steps_.size(); }
    // Whether a state is the tree as stored (last shown or saved unchanged): a state
    // put back counts as unchanged only then.
    bool IsStored(const TTreeSnapshot& state) const { return state.SameTree(stored_); }

private:
    struct Step {
        TTreeSnapshot before, after;
    };
    std::vector<Step> steps_;
    std::size_t position_ = 0;
    TTreeSnapshot current_;
    TTreeSnapshot stored_;
};

// One history per stored selection, by the selection record's bookmark.
class TSelectionHistories {
public:
    // The history of a selection, its state the one shown now; a new one starts from
    // `shown` when the selection has none.
    TUndoHistory& For(unsigned long long selection, const TTreeSnapshot& shown);
    // The history a selection has; nullptr when none.
    TUndoHistory* Find(unsigned long long selection);
    void Clear() { histories_.clear(); }

private:
    std::map<unsigned long long, TUndoHistory> histories_;
};
