#pragma once
// TsDatagrid: the property grid. A two-column tree grid (Bezeichnung, Wert) over its
// own node table (selection/NodeTable.h layout: ID, Parent, Bezeichnung, Wert,
// Feldname, Format, Vorgabe, Button, Visible, readonly, Mussfeld, Anzeige, Selektion,
// Liste). Every row brings its own editing rules:
//
//   Button   0 plain edit, 1 JA/NEIN list, 2 pick list only (typing limited to the
//            list), 3 pick list with free text, 4 drop-down button with an empty list,
//            5 ellipsis button ("+" and "-" cannot be typed); anything else: plain
//   Format   edit mask of the value cell (forms/sEditMask.h)
//   readonly a first letter "J" (any case): the value cannot be modified
//   Mussfeld "M": mandatory, pale yellow
//
// Usage (the selection editor's GR_1):
//
//   auto* grid = new TsDatagrid(form);
//   grid->setObjectName("GR_1");
//   grid->SetFielddefsText(DataSetToString(...));   // or SetFielddefs(lines)
//   grid->NodeTable()                               // the rows: append/post/locate
//   grid->SetNodeTable(&model.NodeTable());         // or show a model's own node table
//   grid->OnsButtonClick = [](QObject* editor, ds::DataSet* nodes, QString& value) {...};
//   connect(grid, &TsDatagrid::currentNodeChanged, ...);
//
// Numbering: a row posted in insert state gets ID = largest ID + 1 (1 in an empty
// table), except while a text image loads (Loading()): rows of an image keep their IDs.
// The text image in Fielddefs is not updated by editing; TextExport() gives the rows.
//
// Columns in events are 0 (Bezeichnung) and 1 (Wert); rows are 0-based shown rows.
// The label column is never the current cell: selecting it moves to the value column.
// Bound (SetDataSource): each row stands for the field named in its Feldname.
// Moving rows: a press on a label cell (OnsStartMove may refuse) and a drag show where
// the row would go; OnMoveRecords is asked while dragging (checkOnly) and on the
// release, and without it the grid moves the records in its tree itself.

#include "forms/sEditMask.h"
#include "forms/sGrid.h"
#include "forms/sGridColumns.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/MemTable.h"
#include "platform/stream/Components.h"

#include <QPointer>
#include <QStringList>
#include <QTreeView>

#include <functional>
#include <memory>

class TsInplaceEdit;
class TsDatagridModel;
class TsDatagridDelegate;

class TsDatagrid : public QTreeView, public stream::Loadable {
    Q_OBJECT
    Q_PROPERTY(QString Griddefs READ Griddefs WRITE SetGriddefs)
    Q_PROPERTY(bool Filtered READ Filtered WRITE SetFiltered)
    Q_PROPERTY(QStringList Fielddefs READ Fielddefs WRITE SetFielddefs)
    Q_PROPERTY(ds::DataSource* DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString Auswahl READ Auswahl WRITE SetAuswahl)
    Q_PROPERTY(bool Designer READ Designer WRITE SetDesigner)
    Q_PROPERTY(bool RecordMoving READ RecordMoving WRITE SetRecordMoving)
    Q_PROPERTY(bool AllowDelete READ AllowDelete WRITE SetAllowDelete)
    Q_PROPERTY(bool AutoFitColWidths READ AutoFitColWidths WRITE SetAutoFitColWidths)

public:
    enum GridColumn { LabelColumn = 0, ValueColumn = 1 };
    // Editor styles of the Button field.
    enum ButtonStyle { bsNone = 0, bsJaNein = 1, bsListOnly = 2, bsList = 3, bsDropDown = 4, bsEllipsis = 5 };
    // Draw state bits of OnsDrawCell.
    enum DrawState { gdSelected = 1, gdFocused = 2 };

    // Sender, Dataset, var Value.
    using TValueEvent = std::function<void(QObject* sender, ds::DataSet* dataSet, QString& value)>;
    // Sender, Column, AFont, var Background, State, Params (carried, not called).
    using TdgGetCellEventEh =
        std::function<void(TsDatagrid* sender, TsGridColumn* column, QFont& font, QColor& background, int state,
                           TsCellParams& params)>;
    // Sender, ACol, Column, var Enabled.
    using TCheckTitleEhBtnEvent = std::function<void(TsDatagrid* sender, int col, TsGridColumn* column, bool& enabled)>;
    // Sender, ACol, ARow, var CanSelect.
    using TSelectCellEvent = std::function<void(TsDatagrid* sender, int col, int row, bool& canSelect)>;
    // Column, var Button, var Liste.
    using TdgEditButtonstyle = std::function<void(TsGridColumn* column, QString& button, QString& liste)>;
    // Sender, the moved nodes, the target row (1-based shown row the nodes go before;
    // one past the last appends), the target tree level (1 = top level), whether only
    // a check is asked (while dragging) or the move itself (on the release). True when
    // the move is (or would be) done.
    using TMoveRecordsEvent = std::function<bool(TsDatagrid* sender, const std::vector<ds::Bookmark>& nodes,
                                                 int targetRow, int level, bool checkOnly)>;
    // Sender, the node whose label cell was pressed: may a row move start there?
    using TStartMoveEvent = std::function<bool(TsDatagrid* sender, ds::Bookmark node)>;
    // Sender, the moved nodes, the target row and level of a refused move: why it is
    // refused, in a short text for the user (empty: the grid's own general text).
    using TMoveRefusedEvent = std::function<QString(TsDatagrid* sender, const std::vector<ds::Bookmark>& nodes,
                                                    int targetRow, int level)>;

    explicit TsDatagrid(QWidget* parent = nullptr);
    ~TsDatagrid() override;

    // --- the node table ---------------------------------------------------------------
    // The rows shown: the grid's own node table, or the one given to SetNodeTable.
    ds::MemTable& NodeTable() { return *nodes_; }
    const ds::MemTable& NodeTable() const { return *nodes_; }
    // Shows another node table (same layout, tree view active), for a model that owns
    // its tree; nullptr goes back to the grid's own table. Such a table keeps its own
    // rules: its owner numbers new rows and loads text images into it (the grid's
    // numbering and loading flag belong to its own table), so a text image assigned to
    // the grid (Fielddefs, the designer's OK) goes to OnsLoadImage and is not read by
    // the grid. The table must outlive the grid or be handed back first.
    void SetNodeTable(ds::MemTable* table);
    bool OwnsNodeTable() const { return nodes_ == ownNodes_.get(); }
    // The grid's own data source (on the node table).
    ds::DataSource* NodeSource() const { return nodeSource_.get(); }
    // True only while a text image is being read into the node table.
    bool Loading() const { return loading_; }

    // --- published properties -------------------------------------------------------------
    QString Griddefs() const { return griddefs_; }
    // Outside the component reader: loads "Grids/<name>" under ExePath at once.
    void SetGriddefs(const QString& name);
    bool Filtered() const { return filtered_; }
    // Only rows with Visible "V" (and whose parents are shown) appear.
    void SetFiltered(bool filtered);
    QStringList Fielddefs() const { return fielddefs_; }
    // The text image as lines (each line ends with the record mark). Reloads the rows.
    void SetFielddefs(const QStringList& lines);
    // The same from one text; what DataSetToString / TextExport give.
    void SetFielddefsText(const QString& image);
    QString FielddefsText() const;
    ds::DataSource* DataSource() const { return boundSource_; }
    // Binds the grid (and refreshes the values); nullptr unbinds.
    void SetDataSource(ds::DataSource* source);
    ds::DataSet* BoundDataSet() const;
    QString Auswahl() const { return auswahl_; }
    void SetAuswahl(const QString& text) { auswahl_ = text; }
    // Designer flag, on by default: a click on the top-left corner opens TDataEdit.
    bool Designer() const { return designer_; }
    void SetDesigner(bool on) { designer_ = on; }
    // Rows are moved by pressing on a label cell and dragging (on by default).
    bool RecordMoving() const { return recordMoving_; }
    void SetRecordMoving(bool on) { recordMoving_ = on; }
    // Only existing rows are edited by default; with AllowDelete, Ctrl+Delete removes
    // the current row and its subtree after asking.
    bool AllowDelete() const { return allowDelete_; }
    void SetAllowDelete(bool on) { allowDelete_ = on; }
    void DeleteCurrentRow();
    // The columns fill the width (on by default); off, the owner sizes them.
    bool AutoFitColWidths() const { return autoFit_; }
    void SetAutoFitColWidths(bool fit);

    // --- events ----------------------------------------------------------------------------
    TValueEvent OnsPicklist;     // carried, not called
    TValueEvent OnsButtonClick;  // ellipsis button clicked (after the click has ended)
    TValueEvent OnsFieldUpdate;  // a value is written back from the cell editor; may change it
    TdgGetCellEventEh OnsDrawCell; // carried, not called
    // The platform's cell-parameter event: every cell's font and background, after the
    // grid's own looks (bold group rows, the value colours) and before the focused
    // cell's highlight; Params.record is the row's node.
    TdgGetCellEventEh OnGetCellParams;
    TCheckTitleEhBtnEvent OnsEditShow;
    TCheckTitleEhBtnEvent OnsEditModify;
    TSelectCellEvent OnsSelectCell;
    TdgEditButtonstyle OnsEditButtonstyle;
    // A text image to load into another owner's node table (see SetNodeTable).
    std::function<void(TsDatagrid* sender, const QString& image)> OnsLoadImage;
    // Row moving: without OnMoveRecords the grid moves the records in its tree itself.
    TStartMoveEvent OnsStartMove;
    TMoveRecordsEvent OnMoveRecords;
    TMoveRefusedEvent OnsMoveRefused;
    // Sender, the node, the text the cell editor would store: why the row's field
    // cannot take it (empty: it can). A refused text is not stored; the message is
    // shown and the cell editor opens again with the text for correcting.
    std::function<QString(TsDatagrid* sender, ds::Bookmark node, const QString& text)> OnsCheckValue;
    // Sender, the node: whether its value is a number, so that a typed point is taken as
    // the decimal separator there, as in every number field (a mask of digits says so too).
    std::function<bool(TsDatagrid* sender, ds::Bookmark node)> OnsNumberValue;

    // --- text image --------------------------------------------------------------------------
    // Reads a text image into the node table (see Numbering); rows of fields the table
    // lacks are skipped. Afterwards the first row is current, the filter follows
    // Filtered, the bound values are refreshed.
    void LoadTextImage(const QString& image);
    // Every row in stored order, tree view and filter off for the time of the export;
    // auto-increment fields with the code "A".
    QString TextExport();
    // Reads the Griddefs file; false (grid emptied, message shown) when it exists but
    // cannot be read or holds no dataset text; a missing file is ignored (true).
    bool LoadGriddefsFile();
    QString GriddefsPath() const;

    // --- rows and cells ------------------------------------------------------------------------
    TsGridColumn* Column(int col) const; // 0 label, 1 value; nullptr outside
    ds::Bookmark CurrentNode() const;
    // Makes the node the current row (its ancestors expanded); false when it is not shown.
    bool GotoNode(ds::Bookmark node);
    QModelIndex IndexOfNode(ds::Bookmark node, int col = ValueColumn) const;
    ds::Bookmark NodeAt(const QModelIndex& index) const;
    // A node's field as text; empty when the node or field is missing.
    QString NodeText(ds::Bookmark node, const QString& fieldName) const;
    // The style of a node's Button field (0 for anything unknown).
    int NodeStyle(ds::Bookmark node) const;
    bool NodeReadOnly(ds::Bookmark node) const;
    // The pick list a row offers: JA / NEIN for style 1, else its Liste lines.
    QStringList NodePickList(ds::Bookmark node) const;
    void ExpandNode(ds::Bookmark node);
    void CollapseNode(ds::Bookmark node);
    void ExpandAllNodes();

    // --- the cell editor -----------------------------------------------------------------------
    // Opens the value editor on the current row; false when vetoed.
    bool ShowValueEditor();
    TsInplaceEdit* CellEditor() const;
    bool EditorShowing() const;
    // Closes the cell editor without storing its text.
    void CloseCellEditor();
    // Opens the value column's list (Alt+Down, F4).
    void OpenValueList();
    // The ellipsis action, as the deferred click runs it.
    void EllipsisClick();
    bool EscapeFlag() const { return escapeFlag_; }

    // --- bound mode -------------------------------------------------------------------------------
    void RefreshBoundValues();
    // Writes every row's Vorgabe into its field (the data set put into edit state).
    void WriteDefaults();
    // The cell editor's value into the current row's field.
    void UpdateBoundData();

    // --- moving rows ------------------------------------------------------------------------------
    bool RecordMoveActive() const { return moveDragging_; }
    // Ends a row move the grid has started, without moving anything.
    void CancelRecordMove();
    // Where a drop at a viewport position would put the moved rows: before or after
    // the row under the mouse, at the level the indentation under the mouse gives; a
    // drop further right (the label's text or the value cell) goes beside that row.
    // Never deeper than one below the row above.
    void MoveTargetAt(const QPoint& pos, int& targetRow, int& level) const;
    // While dragging to a refused place: why (shown beside the mouse); else empty.
    QString MoveRefusalText() const;

    // The designer on this grid's rows (modal). Returns whether OK was chosen.
    bool RunDesigner();

    // stream::Loadable: Griddefs file, then a non-empty Fielddefs applied.
    void loaded() override;

    // For the cell editor and the delegate.
    bool CanShowEditor(const QModelIndex& index);
    // Clears the Escape flag; OnsSelectCell may refuse the cell.
    bool CanSelectCell(const QModelIndex& index);
    bool CanModify(const QModelIndex& index);
    void PrepareEditor(TsInplaceEdit& editor, const QModelIndex& index);
    void CommitEditor(TsInplaceEdit& editor, const QModelIndex& index);
    QColor HighlightColor() const;
    // The current value cell and row indicator while the grid lacks the focus.
    QColor InactiveHighlightColor() const;
    // The font and background a cell is drawn with (State: DrawState bits), the
    // highlight of the focused value cell not included.
    struct CellLook {
        QFont font;
        QColor background;
    };
    CellLook CellParams(const QModelIndex& index, int state = 0) const;

signals:
    // The node table's current row changed (0: none).
    void currentNodeChanged(ds::Bookmark node);
    // A value was written back from the cell editor.
    void valueCommitted(ds::Bookmark node, const QString& value);
    // The grid is about to show a message for a definition file it cannot read.
    void griddefsFailed(const QString& message);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void CreateNodeTable();
    void InstallNodeTableRules();
    void PostingRule();
    void NumberNewRow();
    void WriteRowToBoundField();
    void ShowCompositeRows();
    void MoveToNextRow();
    bool AskMove(bool checkOnly);
    void ShowMoveRefusal(const QPoint& pos);
    void RefuseValue(ds::Bookmark node, const QString& text, const QString& reason);
    void FollowTableCurrent(const QModelIndex& index);
    void ViewExpansionChanged(const QModelIndex& index, bool expanded);
    void TableExpansionChanged(const QModelIndex& index, bool expanded);
    void SyncExpansionFromTable();
    bool HandleEscape(QKeyEvent* event);
    bool FilterEditorKey(TsInplaceEdit& editor, QKeyEvent* event);
    void FitColumns();
    void ShowGriddefsError(const QString& text, const QString& id);
    enum class GriddefsRead { Missing, Loaded, Failed };
    GriddefsRead ReadGriddefsFile();
    void AfterImageLoaded();
    bool HasDialogValue(ds::Bookmark node) const;
    // The pick list of a Button style over a Liste text.
    static QStringList StylePickList(int style, const QString& liste);

    static constexpr int kDropDownRows = 20;

    std::unique_ptr<ds::MemTable> ownNodes_;
    ds::MemTable* nodes_ = nullptr;
    std::unique_ptr<ds::DataSource> nodeSource_;
    TsDatagridModel* model_ = nullptr;
    TsDatagridDelegate* delegate_ = nullptr;
    TsGridColumn* labelColumn_ = nullptr;
    TsGridColumn* valueColumn_ = nullptr;
    std::unique_ptr<ds::FunctionDataLink> link_; // TDLink: the bound data set
    QPointer<ds::DataSource> boundSource_;
    QStringList fielddefs_;
    QString griddefs_;
    QString auswahl_;
    QString changedField_; // the bound field a posted row wrote
    bool filtered_ = false;
    bool designer_ = true;
    bool loading_ = false;
    bool escapeFlag_ = false;
    bool syncingExpansion_ = false;
    bool followingTable_ = false;
    bool refreshing_ = false;
    bool cornerPressed_ = false;
    bool recordMoving_ = true;
    bool allowDelete_ = false;
    bool autoFit_ = true;
    bool moveTracking_ = false; // pressed on a label cell
    bool moveDragging_ = false;
    bool moveAllowed_ = false;
    QPoint movePressPos_;
    ds::Bookmark moveNode_ = 0;
    int moveTargetRow_ = 0;
    int moveLevel_ = 0;
    bool fittingColumns_ = false;
    bool labelSizedByUser_ = false;
    bool movingTable_ = false;
    TEditMask editorMask_;  // of the editor showing
    int editorStyle_ = 0;   // the same
    bool editorNumber_ = false; // the same: a number, typed with the decimal separator
};

// Registers TsDatagrid with the component stream (idempotent).
void RegisterDataGridClass();
