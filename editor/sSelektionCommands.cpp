// TForm1: the editing commands of the tree and their undo. Each command runs through
// RunTreeCommand, which leaves one step in the current selection's history when the
// tree or its change mark changed (UndoHistory.h).

#include "editor/sSelektion.h"

#include "editor/sDataGrid.h"
#include "editor/UndoHistory.h"

#include "controls/SelOperator.h"
#include "selection/ConditionLabels.h"
#include "selection/ConditionWords.h"
#include "selection/NodeTable.h"


#include "basis/TextIds.h"
#include "basis/MsgBox.h"
#include "basis/TextHelpers.h"
#include "basis/ValueList.h"
#include "basis/CallbackGuard.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>

namespace {

// Dialog indexes of the two operators that take no value. EditCondition skips the value check for
// them and stores an empty Wert, so these numbers must match the order of the dialog's operator
// items.
constexpr int kIndexEmpty = 6;
constexpr int kIndexNotEmpty = 13;

// Keys of GR_1 that belong to the commands: they come before the grid's own handling.
class TreeKeys : public QObject {
public:
    TreeKeys(QObject* parent, std::function<bool(QKeyEvent*)> handler) : QObject(parent), handler_(std::move(handler)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A handler's true ends the event here, before GR_1 or LB_Fields sees the key. The type
        // test comes first so that the cast to QKeyEvent is valid.
        return event->type() == QEvent::KeyPress && handler_(static_cast<QKeyEvent*>(event));
    }

private:
    std::function<bool(QKeyEvent*)> handler_;
};

// Writes to the table's current record, so a caller has to go to the node, or have just added it,
// beforehand. The values share one Edit and Post, so the record is posted once with all of them.
void SetNodeFields(ds::MemTable& table, const std::vector<std::pair<QString, QString>>& values)
{
    table.Edit();
    for (const auto& [field, value] : values)
        SetFieldText(*table.FieldByName(field), value);
    table.Post();
}

} // namespace

// Fields dragged from LB_Fields onto GR_1: accepted on the rows an add works on, and
// dropped as UND on the row under the mouse.
class FieldDrops : public QObject {
public:
    FieldDrops(QObject* parent, std::function<bool(QDropEvent*, bool drop)> handler)
        : QObject(parent), handler_(std::move(handler))
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            return handler_(static_cast<QDropEvent*>(event), false);
        case QEvent::Drop:
            return handler_(static_cast<QDropEvent*>(event), true);
        // A leave event is no QDropEvent and carries no position, so the handler gets null as the
        // sign that the drag has gone.
        case QEvent::DragLeave:
            return handler_(nullptr, false);
        default:
            return false;
        }
    }

private:
    std::function<bool(QDropEvent*, bool)> handler_;
};

// ------------------------------------------------------------------ wiring

void TForm1::InstallCommands()
{
    // Undo, Redo, CanUndo, CanRedo and RunTreeCommand use histories_ without a null test, so this
    // has to run before any of them. SelectionShown does test, and does nothing until then.
    histories_ = std::make_unique<TSelectionHistories>();
    GR_1->OnMoveRecords = [this](TsDatagrid*, const std::vector<ds::Bookmark>& nodes, int targetRow, int level,
                                 bool checkOnly) {
        // A check just asks MoveNodes and stays out of the history. The real move goes through
        // RunTreeCommand to become an undo step; that function returns nothing, so `moved` carries
        // the result out to the grid.
        if (checkOnly)
            return MoveNodes(nodes, targetRow, level, true);
        bool moved = false;
        RunTreeCommand([&] { return moved = MoveNodes(nodes, targetRow, level, false); });
        return moved;
    };
    GR_1->OnsStartMove = [this](TsDatagrid*, ds::Bookmark node) { return MayStartMove(node); };
    GR_1->OnsMoveRefused = [this](TsDatagrid*, const std::vector<ds::Bookmark>& nodes, int targetRow, int level) {
        return MoveRefusal(nodes, targetRow, level);
    };
    connect(GR_1, &QAbstractItemView::doubleClicked, this, [this] {
        // While DoubleClicked is set, MayStartMove refuses, so the double click cannot also begin
        // dragging the row; CancelRecordMove ends a move its presses may already have started.
        DoubleClicked = true;
        GR_1->CancelRecordMove();
        RunUserCommand([this] { ChangeNodeClick(); });
        DoubleClicked = false;
    });
    GR_1->installEventFilter(new TreeKeys(this, [this](QKeyEvent* key) { return TreeCommandKey(key); }));
    LB_Fields->installEventFilter(new TreeKeys(this, [this](QKeyEvent* key) { return UndoKey(key); }));
    // In a Qt scroll area the drag events arrive at the viewport, so both the acceptance and the
    // filter belong there and not on GR_1 itself.
    GR_1->viewport()->setAcceptDrops(true);
    GR_1->viewport()->installEventFilter(
        new FieldDrops(this, [this](QDropEvent* event, bool drop) { return FieldDragged(event, drop); }));

    auto shortcut = [this](const QKeySequence& keys, void (TForm1::*command)()) {
        auto* action = new QShortcut(keys, this);
        action->setContext(Qt::WindowShortcut);
        connect(action, &QShortcut::activated, this, [this, command] { RunUserCommand([this, command] { (this->*command)(); }); });
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), &TForm1::Undo);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), &TForm1::Redo);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &TForm1::Redo);
}

// The window's shortcuts do the same; in the tree and the field list the keys also
// work while the window is not the active one.
bool TForm1::UndoKey(QKeyEvent* key)
{
    // The mask drops other modifier flags, such as the keypad's, so the comparisons below are
    // exact for Shift, Ctrl and Alt: Ctrl+Alt+Z is not taken as undo.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool undo = key->key() == Qt::Key_Z && modifiers == Qt::ControlModifier;
    const bool redo = (key->key() == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        || (key->key() == Qt::Key_Y && modifiers == Qt::ControlModifier);
    if (!undo && !redo)
        return false;
    RunUserCommand([this, undo] { undo ? Undo() : Redo(); });
    return true;
}

bool TForm1::TreeCommandKey(QKeyEvent* key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool valueDialog = (key->key() == Qt::Key_F2 && modifiers == Qt::NoModifier)
        || (key->key() == Qt::Key_F4 && (modifiers == Qt::ShiftModifier || modifiers == Qt::ControlModifier));
    // Until a value dialog is installed, F2 keeps the grid's meaning (edit the cell).
    if (valueDialog && OnValueDialog) {
        // OnValueDialog returns whether it changed the tree, which is just what RunTreeCommand
        // expects of a command, so a picked value gets its change mark and undo step like the
        // others.
        RunUserCommand([this] { RunTreeCommand([this] { return OnValueDialog(CurrentNode()); }); });
        return true;
    }
    if (UndoKey(key))
        return true;
    // Delete without Ctrl is not taken here and goes on to the grid's own handling.
    if (key->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
        RunUserCommand([this] { SB_DeleteClick(); });
        return true;
    }
    return false;
}

bool TForm1::DropAllowedAt(int row) const
{
    return model_->IsInGroup(row, model_->ConditionGroupId, true) || model_->IsInGroup(row, model_->SortGroupId, false);
}

bool TForm1::FieldDragged(QDropEvent* event, bool drop)
{
    // During the drag the buttons showed what the row under the mouse allows; once it leaves they
    // must fit the selected node again.
    if (!event) { // the drag left the tree
        UpdateTreeButtons();
        return true;
    }
    // A drag from any other source, such as rows of GR_1 being moved, is left to the widget's own
    // handling.
    if (event->source() != LB_Fields)
        return false;
    const ds::Bookmark node = GR_1->NodeAt(GR_1->indexAt(event->position().toPoint()));
    // Row 0 stands for no node under the mouse, for example in the empty space below the last row.
    const int row = node ? model_->NodeTable().Tree().ShownRowOf(node) : 0;
    const bool allowed = DropAllowedAt(row);
    SB_Add->setEnabled(allowed);
    SB_Delete->setEnabled(allowed);
    // ODER makes sense between conditions alone, so over a sort row SB_Add is enabled while SB_OR
    // is not.
    SB_OR->setEnabled(allowed && model_->IsInGroup(row, model_->ConditionGroupId, true));
    if (!allowed) {
        event->ignore();
        return true;
    }
    event->acceptProposedAction();
    // The drop goes through the button so that it takes the same path as a click, undo step
    // included. The add works on the current node, so the cursor has to move to the target first.
    if (drop && GR_1->GotoNode(node))
        SB_Add->click();
    return true;
}

bool TForm1::PopupAllowedAt(int row) const
{
    const ds::Bookmark node = model_->NodeTable().Tree().ShownRowNode(row);
    // The deep group test also holds for the group node itself, hence the separate comparison of
    // its id.
    return node != 0 && model_->NodeId(node) != model_->ConditionGroupId
        && model_->IsInGroup(row, model_->ConditionGroupId, true);
}

// ------------------------------------------------------------------ undo

unsigned long long TForm1::CurrentSelectionKey() const
{
    // The history is tied to the record's bookmark and not to its row number. 0 means that the
    // list has no current record.
    ds::MemTable& list = model_->SelectionList();
    const int row = list.CurrentStoredRow();
    return row < 0 ? 0 : list.StoredBookmark(row);
}

TUndoHistory& TForm1::History()
{
    // The snapshot is the starting state for a selection that has no history yet. It therefore has
    // to be taken before a command changes the tree, or the first step could not be undone to the
    // state before it.
    return histories_->For(CurrentSelectionKey(), TakeTreeSnapshot(*model_, model_->NodeId(CurrentNode())));
}

void TForm1::SelectionShown()
{
    // Called for its effect: the history begins with the tree as it is shown. RecordTypedValue
    // looks a history up without creating one, so without this start the first typed value would
    // leave no step.
    if (histories_)
        History();
}

void TForm1::RunTreeCommand(const std::function<bool()>& command)
{
    // The history is fetched before the command runs, to hold the state before it. It belongs to
    // the selection current at this moment, so a command must not switch selections: the later
    // snapshot would land in the wrong history.
    TUndoHistory& history = History();
    if (command())
        TreeValueChanged();
    // Recorded after TreeValueChanged, so the snapshot is taken with the change mark already set.
    // This also runs when the command returned false, for example after a cancelled dialog.
    history.Record(TakeTreeSnapshot(*model_, model_->NodeId(CurrentNode())));
}

void TForm1::RecordTypedValue()
{
    if (TUndoHistory* history = histories_->Find(CurrentSelectionKey()))
        history->Record(TakeTreeSnapshot(*model_, model_->NodeId(CurrentNode())));
}

bool TForm1::CanUndo() const
{
    // Find creates nothing, so asking whether undo is possible does not start a history as
    // History() would.
    const TUndoHistory* history = histories_->Find(CurrentSelectionKey());
    return history && history->CanUndo();
}

bool TForm1::CanRedo() const
{
    const TUndoHistory* history = histories_->Find(CurrentSelectionKey());
    return history && history->CanRedo();
}

void TForm1::Undo()
{
    TUndoHistory& history = History();
    if (history.CanUndo()) {
        const TTreeSnapshot& state = history.Undo();
        // A state that matches the stored selection is shown as unchanged, any other as changed.
        // Undoing past the last save therefore marks the selection as changed, although the user
        // went backwards.
        ShowRestoredTree(state, !history.IsStored(state));
    }
}

void TForm1::Redo()
{
    TUndoHistory& history = History();
    if (history.CanRedo()) {
        const TTreeSnapshot& state = history.Redo();
        ShowRestoredTree(state, !history.IsStored(state));
    }
}

void TForm1::ShowRestoredTree(const TTreeSnapshot& state, bool changed)
{
    // An open cell editor belongs to a node of the tree about to be replaced, so it is closed
    // before the restore.
    GR_1->CloseCellEditor();
    RestoreTree(*model_, state);
    ds::MemTable& list = model_->SelectionList();
    if (changed && !model_->CurrentSelectionChanged()) {
        TreeValueChanged();
    } else if (!changed && list.State() == ds::DataSetState::Edit) {
        // Back to the tree as it was saved: the selection counts as unchanged again.
        model_->DetachListHandlers();
        list.Cancel();
        model_->AttachListHandlers();
    }
    // The snapshot remembers the cursor by node id. If no node has that id, the cursor stays where
    // the restore left it.
    if (const ds::Bookmark node = model_->FindNodeById(state.currentId))
        model_->GotoNode(node);
    RefreshGrid();
}

// ------------------------------------------------------------------ add

void TForm1::SB_AddClick() { RunTreeCommand([this] { return AddFromFieldList(false); }); }
void TForm1::SB_ORClick() { RunTreeCommand([this] { return AddFromFieldList(true); }); }

bool TForm1::AddFromFieldList(bool orLink)
{
    QListWidgetItem* entry = LB_Fields->currentItem();
    const ds::Bookmark start = CurrentNode();
    if (!entry || !start || !model_->GotoNode(start))
        return false;
    TSelectionModel& model = *model_;
    ds::MemTableTree& tree = model.NodeTable().Tree();
    // Settings take no new entries, so a field cannot be added while the cursor stands in their
    // group.
    if (model.IsInGroup(tree.ShownRowOf(start), model.SettingsGroupId, false))
        return false;
    const QString text = QuoteAlias(entry->text());
    QString lastKey;
    ds::Bookmark current = start;
    if (model.IsInGroup(tree.ShownRowOf(current), model.ConditionGroupId, true)) {
        // UND hangs the new condition below the current one, ODER beside it. With the cursor on
        // node 12 whose Parent is 5, UND gives parent 12 and ODER gives parent 5. On the group
        // node, whose Parent is 0, ODER falls back to a child of the group.
        int parent = model.NodeId(current);
        const int ownParent = TextToInt(model.NodeText(current, NodeFields::Parent));
        if (orLink && ownParent != 0)
            parent = ownParent;
        QString label, value;
        // Asked before anything is added: on cancel the tree is untouched and NextConditionKey is
        // not used up.
        if (!EditCondition(text, QString(), label, value))
            return false;
        lastKey = QString::number(model.NextConditionKey);
        model.AddNode(model.NextConditionKey, parent, label, lastKey, value, QStringLiteral("NEIN"));
        ++model.NextConditionKey;
        // The new condition is now the current node, so the sort test below looks at it and not at
        // the node the user started from.
        current = tree.CurrentNode();
    }
    const bool onSortGroup = model.NodeId(current) == model.SortGroupId;
    // On the group node itself a sort entry is added if its Button is 0; on an existing entry no
    // such test applies. Either way the parent is the sort group, so the sort list stays flat.
    if ((onSortGroup && TextToInt(model.NodeText(current, NodeFields::Button)) == 0)
        || (!onSortGroup && model.IsInGroup(tree.ShownRowOf(current), model.SortGroupId, false))) {
        lastKey = QString::number(model.NextSortKey);
        model.AddNode(model.NextSortKey, model.SortGroupId, text, lastKey, model.Words.ascending, QStringLiteral("NEIN"));
        // Relies on AddNode leaving the new record current. Liste holds the two direction words,
        // one per line, the same two that ChangeCurrentNode switches between.
        SetNodeFields(model.NodeTable(), {{NodeFields::Button, QStringLiteral("2")},
                                          {NodeFields::Liste, model.Words.ascending + QStringLiteral("\r\n")
                                                                  + model.Words.descending}});
        ++model.NextSortKey;
    }
    // Neither branch added anything, so there is no key to look for and no change to report.
    if (lastKey.isEmpty())
        return false;
    // The new node changes which link words its neighbours need. Afterwards the cursor is put back
    // on it through its key, because renewing the prefixes may have moved the current record.
    model.ApplyPrefixes();
    if (model.NodeTable().Locate(NodeFields::Feldname, lastKey))
        model.GotoNode(tree.CurrentNode());
    RefreshGrid();
    return true;
}

namespace {

// The dialog index of a range or list word; -1 for the comparison operators.
int listWordIndex(const QString& word)
{
    int count = 0;
    const ListWordInfo* words = ListWords(count);
    // List words are numbered after the comparison operators: the first gets kItemCount, the
    // second kItemCount + 1, and so on. listWordOfIndex reverses this.
    for (int i = 0; i < count; ++i)
        if (word == QLatin1String(words[i].word))
            return TFOperation::kItemCount + i;
    return -1;
}

QString listWordOfIndex(int index)
{
    int count = 0;
    const ListWordInfo* words = ListWords(count);
    const int i = index - TFOperation::kItemCount;
    // An index below kItemCount gives a negative i and so an empty string, which is how
    // EditCondition tells a comparison operator from a range or list word.
    return i >= 0 && i < count ? QString::fromLatin1(words[i].word) : QString();
}

} // namespace

// Takes the label apart into link prefix, negation, alias and operator word, fills the dialog with
// them and puts a new label together from the answers. The prefix is carried over unchanged.
// newLabel and newValue are set just when the user accepts.
bool TForm1::EditCondition(const QString& label, const QString& value, QString& newLabel, QString& newValue)
{
    const TSelectionModel& model = *model_;
    const QString& andWord = model.Words.andWord;
    const QString& orWord = model.Words.orWord;
    // The prefix is whatever StripPrefix cuts off the front: with a label of 20 characters and 16
    // left after stripping, it is the first 4.
    const QString prefix = label.left(label.size() - StripPrefix(label, andWord, orWord).size());
    const QString rest = ConditionRest(label, andWord, orWord);
    const QString alias = LabelToken(rest, 0);
    const QString oldWord = LabelToken(rest, 1);
    int index = listWordIndex(oldWord);
    bool upper = false;
    // Not a range or list word, so it is a comparison or, for a newly added field, no word at all;
    // the model then sets both the index and the upper-case choice.
    if (index < 0)
        model.Words.DialogChoiceOf(oldWord, index, upper);

    TFOperation dialog(this);
    dialog.SetItemIndex(index);
    dialog.CB_GROSS->setChecked(upper);
    dialog.CB_NICHT->setChecked(LabelNegatesNode(label, andWord, orWord));
    const QString reference = model.FieldList.FieldReference(alias);
    // The reference is split at its first dot: KUNDEN.ORT gives table KUNDEN and field ORT.
    // Without a dot both names keep the dialog's defaults.
    const qsizetype dot = reference.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        dialog.TableName = reference.left(dot);
        dialog.FieldName = reference.mid(dot + 1);
    }
    dialog.FieldType = model.FieldList.TypeWord(alias);
    dialog.RelativeWords = OfferedRelativeDates();
    dialog.ED_Fieldname->setText(alias);
    if (index == TFOperation::kIndexBetween || index == TFOperation::kIndexNotBetween) {
        // value() returns an empty string for a missing entry, so a stored range with a single
        // bound leaves the second box empty.
        const QStringList bounds = SplitValueList(value);
        dialog.ED_Value->setText(bounds.value(0));
        dialog.ED_Value2->setText(bounds.value(1));
    } else {
        dialog.ED_Value->setText(value);
    }
    dialog.Database = FIB_Main.get();
    // An empty result means no objection. The lambda holds references to the dialog and to locals
    // of this method, which is fine because it is used while exec() runs below.
    dialog.CheckValue = [&](int chosen, const QString& typed) {
        if (chosen == kIndexEmpty || chosen == kIndexNotEmpty)
            return QString();
        const QString listWord = listWordOfIndex(chosen);
        const QString word =
            listWord.isEmpty() ? model.Words.WordForDialogChoice(chosen, dialog.CB_GROSS->isChecked()) : listWord;
        // A range is checked with both of its values.
        const bool range = chosen == TFOperation::kIndexBetween || chosen == TFOperation::kIndexNotBetween;
        // With the second box still empty the first value is checked alone. Once both are filled
        // they are joined in the same form in which a range is stored.
        const QString value = range && !dialog.ED_Value2->text().trimmed().isEmpty()
                                  ? JoinValueList({typed.trimmed(), dialog.ED_Value2->text().trimmed()})
                                  : typed;
        return ConditionValueRefusal(QuoteAlias(alias) + QLatin1Char(' ') + word, value);
    };
    dialog.ApplyVisibility();
    if (dialog.exec() != QDialog::Accepted)
        return false;

    const int chosen = dialog.ItemIndex();
    const QString negation =
        dialog.CB_NICHT->isChecked() ? QLatin1String(NodeNegationWord) + QLatin1Char(' ') : QString();
    QString word = listWordOfIndex(chosen);
    if (!word.isEmpty()) {
        const bool range = chosen == TFOperation::kIndexBetween || chosen == TFOperation::kIndexNotBetween;
        // Range bounds and list texts are stored trimmed, whereas the value of a comparison
        // further down is kept exactly as typed, blanks included.
        newValue = range ? JoinValueList({dialog.ED_Value->text().trimmed(), dialog.ED_Value2->text().trimmed()})
                         : dialog.ED_Value->text().trimmed();
        newLabel = prefix + negation + QuoteAlias(alias) + QLatin1Char(' ') + word;
        return true;
    }
    word = model.Words.WordForDialogChoice(chosen, dialog.CB_GROSS->isChecked());
    newValue = chosen == kIndexEmpty || chosen == kIndexNotEmpty ? QString() : dialog.ED_Value->text();
    const QString emptyWord = model.Words.WordForDialogChoice(kIndexEmpty, false);
    const QString notEmptyWord = model.Words.WordForDialogChoice(kIndexNotEmpty, false);
    // A comparison without a value is stored as the "empty" operator. The test is made on the
    // words, so the two operators that need no value keep their own.
    if (newValue.isEmpty() && word != emptyWord && word != notEmptyWord)
        word = emptyWord;
    newLabel = prefix + negation + QuoteAlias(alias) + QLatin1Char(' ') + word;
    return true;
}

// ------------------------------------------------------------------ change, delete, re-link

void TForm1::ChangeNodeClick() { RunTreeCommand([this] { return ChangeCurrentNode(); }); }

// A condition goes through the operator dialog again, a sort entry switches its direction, and
// other nodes are refused. Parent 0 marks the top-level group nodes. Prefixes need no renewal
// here, since EditCondition keeps the old one and no node moves.
bool TForm1::ChangeCurrentNode()
{
    TSelectionModel& model = *model_;
    const ds::Bookmark node = CurrentNode();
    if (!node || TextToInt(model.NodeText(node, NodeFields::Parent)) == 0 || !model.GotoNode(node))
        return false;
    const int row = model.NodeTable().Tree().ShownRowOf(node);
    if (model.IsInGroup(row, model.ConditionGroupId, true)) {
        QString label, value;
        if (!EditCondition(model.NodeText(node, NodeFields::Bezeichnung), model.NodeText(node, NodeFields::Wert), label,
                           value))
            return false;
        SetNodeFields(model.NodeTable(), {{NodeFields::Bezeichnung, label}, {NodeFields::Wert, value}});
    } else if (model.IsInGroup(row, model.SortGroupId, true)) {
        // Upper and lower case do not matter. Any Wert other than the ascending word, even an
        // empty one, counts as descending and so becomes ascending.
        const bool ascending =
            model.NodeText(node, NodeFields::Wert).compare(model.Words.ascending, Qt::CaseInsensitive) == 0;
        SetNodeFields(model.NodeTable(),
                      {{NodeFields::Wert, ascending ? model.Words.descending : model.Words.ascending}});
    } else {
        return false;
    }
    RefreshGrid();
    return true;
}

void TForm1::SB_DeleteClick() { RunTreeCommand([this] { return DeleteCurrentNode(); }); }

bool TForm1::DeleteCurrentNode()
{
    TSelectionModel& model = *model_;
    const ds::Bookmark node = CurrentNode();
    if (!node || TextToInt(model.NodeText(node, NodeFields::Parent)) == 0)
        return false;
    ds::MemTableTree& tree = model.NodeTable().Tree();
    if (model.IsInGroup(tree.ShownRowOf(node), model.SettingsGroupId, true))
        return false;
    if (MsgBox(QStringLiteral("?J_N"), windowTitle(), QStringLiteral("Wollen Sie den Selektionsknoten wirklich löschen?"),
               QStringLiteral("selektion_455"))
        != mrYes)
        return false;
    if (!model.GotoNode(node))
        return false;
    // The neighbour is looked up while the node is still in the tree, and kept as an id because it
    // is needed after the deletions.
    const int stayOn = model.NodeId(NodeAfterDelete(node));
    // The children go first, as Delete removes just the current record; that is why the cursor was
    // put on the node above.
    tree.DeleteDescendants(node);
    model.NodeTable().Delete();
    RefreshGrid();
    model.ApplyPrefixes();
    // The cursor stays in the group the user works in.
    if (const ds::Bookmark next = model.FindNodeById(stayOn))
        GR_1->GotoNode(next);
    RefreshGrid();
    return true;
}

ds::Bookmark TForm1::NodeAfterDelete(ds::Bookmark node) const
{
    const ds::MemTableTree& tree = model_->NodeTable().Tree();
    const ds::Bookmark parent = tree.ParentOf(node);
    const std::vector<ds::Bookmark> siblings = tree.ChildrenOf(parent);
    const auto at = std::find(siblings.begin(), siblings.end(), node);
    // With siblings A, B, C, deleting C leads to B and deleting A to the parent. The test against
    // begin() keeps the step back inside the list.
    return at != siblings.end() && at != siblings.begin() ? *(at - 1) : parent;
}

void TForm1::NegateNodeClick() { RunTreeCommand([this] { return NegateCurrentNode(); }); }

bool TForm1::NegateCurrentNode()
{
    TSelectionModel& model = *model_;
    const ds::Bookmark node = CurrentNode();
    if (!node)
        return false;
    const int id = model.NodeId(node);
    // GotoNode stands last so that a refused command leaves the cursor alone.
    if (!model.IsInGroup(model.NodeTable().Tree().ShownRowOf(node), model.ConditionGroupId, true)
        || id == model.ConditionGroupId || !model.GotoNode(node))
        return false;
    const QString label = model.NodeText(node, NodeFields::Bezeichnung);
    const bool negated = LabelNegatesNode(label, model.Words.andWord, model.Words.orWord);
    // The negation lives in the label text alone, placed behind the link prefix; the node's parent
    // and Wert stay as they are.
    SetNodeFields(model.NodeTable(), {{NodeFields::Bezeichnung, SetLabelNegation(label, !negated, model.Words.andWord,
                                                                                 model.Words.orWord)}});
    return true;
}

void TForm1::RelinkClick(bool und) { RunTreeCommand([this, und] { return RelinkCurrentNode(und); }); }

bool TForm1::RelinkCurrentNode(bool und)
{
    TSelectionModel& model = *model_;
    const ds::Bookmark node = CurrentNode();
    if (!node)
        return false;
    ds::MemTableTree& tree = model.NodeTable().Tree();
    const int row = tree.ShownRowOf(node);
    const int id = model.NodeId(node);
    if (!model.IsInGroup(row, model.ConditionGroupId, true) || id == model.SettingsGroupId
        || id == model.ConditionGroupId || id == model.SortGroupId)
        return false;
    // ODER lifts a condition to its parent's level, so one that hangs directly under the group has
    // nowhere to go.
    if (!und && model.IsInGroup(row, model.ConditionGroupId, false))
        return false;
    int newParent = 0;
    if (und) {
        const std::vector<ds::Bookmark> order = tree.TreeOrder();
        const auto at = std::find(order.begin(), order.end(), node);
        if (at == order.begin() || at == order.end())
            return false;
        // UND makes the row directly above in tree order the new parent, at whatever depth it is.
        // In the order group, A, A1, B, with A1 below A, B goes under A1 and not under A.
        newParent = model.NodeId(*(at - 1));
    } else {
        // ODER takes the parent's own parent: a condition under A, where A's Parent is 5, moves to
        // parent 5 and becomes a sibling of A.
        newParent = TextToInt(model.NodeText(tree.ParentOf(node), NodeFields::Parent));
    }
    if (!model.GotoNode(node))
        return false;
    SetNodeFields(model.NodeTable(), {{NodeFields::Parent, QString::number(newParent)}});
    model.ApplyPrefixes();
    // The changed Parent moves the node within the tree, so it is found again by its id, which
    // stays the same.
    if (const ds::Bookmark moved = model.FindNodeById(id))
        model.GotoNode(moved);
    RefreshGrid();
    return true;
}

// ------------------------------------------------------------------ moving

bool TForm1::MayStartMove(ds::Bookmark node) const
{
    if (DoubleClicked || !node)
        return false;
    const int row = model_->NodeTable().Tree().ShownRowOf(node);
    return model_->IsInGroup(row, model_->ConditionGroupId, true) || model_->IsInGroup(row, model_->SortGroupId, false);
}

bool TForm1::MoveAllowed(const std::vector<ds::Bookmark>& nodes, int targetRow, int level) const
{
    return MoveRefusal(nodes, targetRow, level).isEmpty();
}

QString TForm1::MoveRefusal(const std::vector<ds::Bookmark>& nodes, int targetRow, int level) const
{
    const TSelectionModel& model = *model_;
    const ds::MemTableTree& tree = model.NodeTable().Tree();
    // Just the first of the nodes is examined, here and below; the refusals for the others rest
    // with MoveRecords.
    if (nodes.empty() || IsGroupNode(nodes.front()))
        return TextById(QStringLiteral("Eine Gruppe bleibt an ihrem Platz."), QStringLiteral("selektion_1941"));
    const ds::Bookmark moved = nodes.front();
    const int movedRow = tree.ShownRowOf(moved);
    const ds::Bookmark target = tree.ShownRowNode(targetRow);
    // Groups are level 1, their direct entries level 2; targetRow - 1 is the row above the gap.
    // With the condition group in row 3, conditions in 4 and 5 and another group in 6: target 4 at
    // level 2 is allowed, target 6 needs level 3 or deeper, and target 3 is refused because row 2
    // is outside. Sort entries need level 2 exactly.
    const bool inGroup = model.IsInGroup(movedRow, model.ConditionGroupId, true)
        ? level >= 2 && model.IsInGroup(targetRow - 1, model.ConditionGroupId, true)
              && (model.IsInGroup(targetRow, model.ConditionGroupId, true) || level != 2)
        : model.IsInGroup(movedRow, model.SortGroupId, false) && model.NodeId(moved) != model.SortGroupId
              && model.IsInGroup(targetRow - 1, model.SortGroupId, false) && level == 2;
    if (!inGroup)
        return model.IsInGroup(movedRow, model.ConditionGroupId, true)
            ? TextById(QStringLiteral("Bedingungen bleiben in der Gruppe \"Selektion\"."), QStringLiteral("selektion_1943"))
            : TextById(QStringLiteral("Sortierfelder bleiben direkt unter \"Sortierung\"."), QStringLiteral("selektion_1944"));
    // Moving a node below itself would cut its branch off from the tree. A target of 0 means there
    // is no row at that position, so nothing to compare.
    if (target != 0 && tree.IsInSubtree(target, moved))
        return TextById(QStringLiteral("Ein Knoten kann nicht in seinen eigenen Zweig."), QStringLiteral("selektion_1942"));
    return QString();
}

bool TForm1::MoveNodes(const std::vector<ds::Bookmark>& nodes, int targetRow, int level, bool checkOnly)
{
    if (!MoveAllowed(nodes, targetRow, level))
        return false;
    ds::MemTableTree& tree = model_->NodeTable().Tree();
    // The tree can still refuse what the group rules allow. With checkOnly it just answers, and
    // prefixes and grid are left alone, since nothing has moved.
    if (!tree.MoveRecords(nodes, targetRow, level, checkOnly))
        return false;
    if (!checkOnly) {
        model_->ApplyPrefixes();
        RefreshGrid();
    }
    return true;
}
