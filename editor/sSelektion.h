#pragma once
// TForm1: the selection editor dialog that showform runs. The left list holds the
// user's stored selections (GR_Sel over TA_Selektion), the right side the tree of the
// current selection (GR_1) and, on demand, the field list from which conditions and
// sort entries are made. The dialog connects to the host's database with the host's
// credentials, reads the selection file, and on OK returns the current selection's
// texts in ReturnValue.
//
// The selection model (selection/) does the work on the tables and files; the form
// shows its tables, asks its questions and runs its commands.

#include "forms/sForm.h"
#include "selection/SelectionModel.h"

#include <QPointer>
#include <QString>

#include <QFont>

#include <functional>
#include <optional>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolButton;
class TSelektionLive;
class TSelektionPreview;
class TSkinData;
class TsGrid;
class TsNavBar;
class TsDatagrid;
class TSelectionHistories;
class TUndoHistory;
struct TTreeSnapshot;
class QKeyEvent;
class QDropEvent;
namespace ds {
class DataSource;
}
namespace fb {
class Database;
class Worker;
}

class TForm1 : public TsForm {
    Q_OBJECT

public:
    // `hostParams`: the settings of the host's call; without any the dialog shows no
    // database and loads no selection.
    explicit TForm1(QWidget* owner = nullptr, THostParams hostParams = {});
    ~TForm1() override;

    // The settings of the host's call, as the model holds them.
    const THostParams& HostParams() const { return model_->HostParams(); }
    // A setting from the host's call, else from the settings registry, else
    // `fallback`.
    QString Setting(const QString& name, const QString& fallback) const;

    // The selections and the tree the dialog shows.
    TSelectionModel& Model() { return *model_; }
    // Path of the selection file in use.
    QString SelectionFile() const { return model_->SelectionFile; }
    fb::Database& Database() { return *FIB_Main; }
    // The background worker of the dialog's pick lists, lookups and counts, on an
    // attachment of its own; null until the database is connected.
    fb::Worker* Worker() const { return worker_.get(); }

    // --- commands (menus, buttons, keys) -------------------------------------------------
    // "Feldliste ändern": the field selection dialog over the field list.
    void EditFieldListCommand();
    // "SQL- Where Clausel": the condition in ME_1 until ME_1 loses the focus.
    void ShowWhereClause();
    // "SQL übernehmen": an SQL condition (the host's FilterSQL to start with) read into
    // the tree in place of its conditions (sSelektionSqlImport.h); one undo step.
    void TakeSqlCommand();
    // "Selektion laden" / "Selektion Speichern" with a file already chosen.
    void LoadSelectionsFrom(const QString& path);
    void SaveSelectionsTo(const QString& path);
    // The navigator's INSERT and the Insert key in GR_Sel.
    void NewSelectionCommand();
    // The navigator's SAVE: posts the current selection without asking.
    void SaveSelectionQuietly();
    // Chooses the file through a dialog; replaceable for tests (empty: cancelled).
    std::function<QString(const QString& directory, const QString& pattern)> ChooseFileToLoad;
    std::function<QString(const QString& proposal)> ChooseFileToSave;

    // --- skin ---------------------------------------------------------------------------------
    // The skin file for a Design value (empty: from the host's design file); empty when none.
    static QString SkinFileFor(const QString& design);
    void ApplySkin(const QString& design);

    // --- the field list -------------------------------------------------------------------------
    void RebuildFieldBox();

    // --- display rules of GR_1 -----------------------------------------------------------------
    bool IsGroupNode(ds::Bookmark node) const;
    bool IsReadOnlyNode(ds::Bookmark node) const;
    // A cell's font and background: group nodes bold in the Bezeichnung column, value
    // cells in the window colour unless read-only (button face).
    void TreeCellParams(ds::Bookmark node, int col, QFont& font, QColor& background) const;
    // The editor style and pick list of a node's value cell.
    void ValueEditStyle(ds::Bookmark node, int& style, QStringList& pickList) const;
    // SB_Add, SB_OR and SB_Delete after a cell of GR_1 was selected.
    void UpdateTreeButtons();
    // The Wert column fills the grid but for the Bezeichnung column and 50 pixels.
    void FitValueColumn();
    // A value of the tree was changed by the user: the selection counts as changed.
    void TreeValueChanged();
    // Shows the tree of the model's node table again.
    void RefreshGrid();
    // The current row of GR_1 among the shown rows, 1 for the first; 0 when none.
    int CurrentTreeRow() const;

    // --- the tree's commands: SB_Add (UND), SB_OR (ODER), SB_Delete, "Ändern" ------------------
    void SB_AddClick();
    void SB_ORClick();
    void SB_DeleteClick();
    void ChangeNodeClick();
    // "UND" (und) and "ODER" of PopupMenu2: the current condition linked anew.
    void RelinkClick(bool und);
    // Turns NICHT of the current condition on or off: the condition with its UND
    // children is negated.
    void NegateNodeClick();
    // The operator dialog over a condition; false when the user cancelled.
    bool EditCondition(const QString& label, const QString& value, QString& newLabel, QString& newValue);
    // The move handler of GR_1: whether the nodes may go before shown row targetRow at
    // tree level `level`, and the move itself unless checkOnly.
    bool MoveNodes(const std::vector<ds::Bookmark>& nodes, int targetRow, int level, bool checkOnly);
    // Why the move handler refuses a move, for the user; empty when it is allowed.
    QString MoveRefusal(const std::vector<ds::Bookmark>& nodes, int targetRow, int level) const;
    // PopupMenu2 opens only on a row within the condition group, the group node aside.
    bool PopupAllowedAt(int row) const;
    // A field from LB_Fields may be dropped on the shown row: within the condition
    // group, or the sort group and its entries.
    bool DropAllowedAt(int row) const;
    // F2 (and Shift or Ctrl with F4) in GR_1: the value dialog of the node; true when
    // it changed the tree.
    std::function<bool(ds::Bookmark node)> OnValueDialog;
    // Ctrl+Z, and Ctrl+Y or Ctrl+Shift+Z: every command and typed value of the current
    // selection, back and forth (UndoHistory.h).
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    bool DoubleClicked = false;

    // Live counts, the check before OK and the health check; null until the dialog is shown.
    TSelektionLive* Live() const { return live_; }
    // "Selektionen prüfen".
    void CheckSelectionsCommand();
    // The row preview below the tree (SB_Vorschau, F9).
    TSelektionPreview* Preview() const { return preview_; }

    // --- value dialogs (sSelektionValues.cpp) -----------------------------------------------------
    // A value for the current condition from its column's distinct values; empty when
    // none was picked, the alias is not in the field list, or the pick list failed.
    QString PickConditionValue();
    // Whether the current node has a value dialog: a condition, or a setting whose
    // Button is 5 with a definition in its Liste.
    bool HasValueDialog() const;
    // F2 or the value cell's button: the condition's pick list, or the dialog of a
    // setting whose Button is 5; a picked value becomes the node's Wert.
    void PickNodeValue(QObject* cellEditor = nullptr);
    // Why a condition's field cannot compare with a value (German, naming the field);
    // empty when it can. The server reads dates as the condition will be read.
    QString ConditionValueRefusal(const QString& label, const QString& value);
    // The same for a text typed into a node's value cell; empty for other nodes.
    QString TypedValueRefusal(ds::Bookmark node, const QString& text);
    bool IsConditionNode(ds::Bookmark node) const;
    bool IsNumberCondition(ds::Bookmark node) const;

    // --- components -------------------------------------------------------------------------------
    TsNavBar* sNavBar1 = nullptr;
    QToolButton* SB_Feldliste = nullptr;
    QSplitter* spli = nullptr; // holds pan2, pan5 and pan4; its handles are spli2 and spli1
    QFrame* pan2 = nullptr;
    QLabel* pan3 = nullptr;
    TsGrid* GR_Sel = nullptr;
    QFrame* pan5 = nullptr;
    QLabel* la4 = nullptr;
    QListWidget* LB_Fields = nullptr;
    QFrame* Panel2 = nullptr;
    QToolButton* SB_Add = nullptr;
    QToolButton* SB_OR = nullptr;
    QToolButton* SB_Delete = nullptr;
    QFrame* pan4 = nullptr;
    TsDatagrid* GR_1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* LA_Aenderung = nullptr;
    QPushButton* BT_OK = nullptr;
    QPushButton* BT_Cancel = nullptr;
    QPlainTextEdit* ME_1 = nullptr;
    ds::DataSource* ds1 = nullptr;
    TSkinData* SK_Design = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;

public slots:
    void done(int result) override;

signals:
    void whereClauseHidden();

protected:
    void BuildLayout() override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildNavigator();
    void buildSelectionList();
    void buildFieldPanel();
    void buildTreePanel();
    void buildBottomPanel();
    void buildMenus();

    void ShowDialog();
    bool ConnectDatabase();
    void CloseQuery();
    void BT_OKClick();
    void BT_CancelClick();
    void NavigatorButtonClick(QObject* sender, bool& ok);
    void SB_FeldlisteToggled(bool pressed);
    void LB_FieldsEnter();
    bool GR_SelKey(QKeyEvent* key);
    bool LB_FieldsKey(QKeyEvent* key);
    void HideWhereClause();
    // Escape, Tab and a click outside end the SQL view; true when the event is taken.
    bool WhereClauseEvent(QObject* watched, QEvent* event);
    void ChooseAndLoad();
    void ChooseAndSave();
    // Asks before a command that would drop the current selection's changes; false:
    // the user cancelled.
    bool KeepPendingChanges();
    bool FieldListUnsaved() const;
    void ShowStamp(const QString& caption);
    QString PickSettingValue();
    QString PickConditionDate(const QString& current);
    void TakePickedValue(const QString& value, QObject* cellEditor);
    ds::Bookmark CurrentNode() const;

    // sSelektionCommands.cpp
    void InstallCommands();
    bool TreeCommandKey(QKeyEvent* key);
    bool UndoKey(QKeyEvent* key);
    bool FieldDragged(QDropEvent* event, bool drop);
    void RunTreeCommand(const std::function<bool()>& command);
    void RecordTypedValue();
    void SelectionShown();
    unsigned long long CurrentSelectionKey() const;
    TUndoHistory& History();
    void ShowRestoredTree(const TTreeSnapshot& state, bool changed);
    bool AddFromFieldList(bool orLink);
    bool ChangeCurrentNode();
    bool NegateCurrentNode();
    bool DeleteCurrentNode();
    // Where the cursor goes when the node is deleted: its previous sibling, else its parent.
    ds::Bookmark NodeAfterDelete(ds::Bookmark node) const;
    bool RelinkCurrentNode(bool und);
    bool MayStartMove(ds::Bookmark node) const;
    bool MoveAllowed(const std::vector<ds::Bookmark>& nodes, int targetRow, int level) const;


    std::unique_ptr<TSelectionHistories> histories_;
    std::unique_ptr<TSelectionModel> model_;
    std::unique_ptr<fb::Database> FIB_Main;
    std::unique_ptr<fb::Worker> worker_;
    bool shown_ = false;
    bool connectionFailed_ = false; // the dialog only waits for its queued end
    // The field list was changed after the file's last write (-1: not changed).
    int fieldListChangedAtWrite_ = -1;
    bool closing_ = false;
    bool ignoreTreeEdits_ = false;
    TSelektionLive* live_ = nullptr; // a child of the form
    TSelektionPreview* preview_ = nullptr; // a child of the form
    std::optional<QFont> hostToolTipFont_; // given back when the dialog goes
};
