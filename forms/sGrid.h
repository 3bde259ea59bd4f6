#pragma once
// TsGrid: the library's data grid, a QTableView over a data set with its own
// column collection. On top of showing and editing the rows it adds:
//
//   - a column layout from a layout file (".GDEF") named by LoadDefs, searched
//     under MandPfad + "Grids" (first with the group suffix "_" + GRUPPE), then
//     under ExePath + "Grids", and scaled from the zoom it was made for to the
//     setting Zoom;
//   - a language file for the grid's own texts (Sprachen\<layout>.<Sprache>.GDEF,
//     paths like Columns[KUNDENNR].Title.Caption);
//   - a settings menu on the title row (only with LoadDefs);
//   - keys for forms that close on Escape: a first Escape on a browsing grid is
//     only counted, a second one in a row is handed to the form (unless the form
//     has a true property "KeyPreview": then the form sees the keys itself);
//   - the colour of StdHighColor for the focused cell, and the grid style's
//     colours for the cells of a multi-selection (sGridStyle.h);
//   - events through which a form can veto showing the editor, modifying,
//     selecting a cell, or change a column's editor style and a cell's colours.
//
// Editing a cell goes through the data set (edit, assign, post), so the data
// set's rules decide. Insert starts a new record, Ctrl+Delete deletes the
// current one after asking. The layout is loaded in Loaded(): the component
// reader calls it after reading a mask; a form that builds the grid in code sets
// LoadDefs and then calls Loaded() itself.
//
// Row and column numbers in the events are 0-based data rows and grid columns
// (no title row, no indicator column).

#include "forms/sGridColumns.h"
#include "forms/sGridStyle.h"
#include "platform/dataset/DataSource.h"
#include "platform/stream/Components.h"

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>

class QMenu;
class TsGridDelegate;
class TsGridModel;
class TsInplaceEdit;
namespace ds { class DataSetTableModel; }

// The cell a colour event is asked about.
struct TsCellParams {
    int row = -1;
    int col = -1;
    QString text;
    QColor textColor;
    // The record the cell shows where the grid names it (TsDatagrid: the node); 0 otherwise.
    ds::Bookmark record = 0;
};

class TsGrid : public QTableView, public stream::Loadable {
    Q_OBJECT
    Q_PROPERTY(ds::DataSource* DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(TsGridColumns* Columns READ Columns)
    Q_PROPERTY(QString LoadDefs READ LoadDefs WRITE SetLoadDefs)
    Q_PROPERTY(TDBGridOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(TAllowedOperations AllowedOperations READ AllowedOperations WRITE SetAllowedOperations)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool AutoFitColWidths READ AutoFitColWidths WRITE SetAutoFitColWidths)

public:
    enum TDBGridOption {
        dgEditing = 1 << 0,
        dgAlwaysShowEditor = 1 << 1,
        dgTitles = 1 << 2,
        dgIndicator = 1 << 3,
        dgColumnResize = 1 << 4,
        dgColLines = 1 << 5,
        dgRowLines = 1 << 6,
        dgTabs = 1 << 7,
        dgRowSelect = 1 << 8,
        dgAlwaysShowSelection = 1 << 9,
        dgConfirmDelete = 1 << 10,
        dgCancelOnExit = 1 << 11,
        dgMultiSelect = 1 << 12,
    };
    Q_DECLARE_FLAGS(TDBGridOptions, TDBGridOption)
    Q_FLAG(TDBGridOptions)

    enum TAllowedOperation { alopInsertEh = 1 << 0, alopUpdateEh = 1 << 1, alopDeleteEh = 1 << 2, alopAppendEh = 1 << 3 };
    Q_DECLARE_FLAGS(TAllowedOperations, TAllowedOperation)
    Q_FLAG(TAllowedOperations)

    enum TGridDrawStateItem { gdSelected = 1, gdFocused = 2, gdFixed = 4 };

    using TNotifyEvent = std::function<void(QObject* sender)>;
    // Sender, Column, AFont, var Background, State (TGridDrawStateItem bits), Params.
    using TGetCellEventEh =
        std::function<void(TsGrid* sender, TsGridColumn* column, QFont& font, QColor& background, int state, TsCellParams& params)>;
    // Sender, ACol, Column, var Enabled.
    using TCheckTitleEhBtnEvent = std::function<void(TsGrid* sender, int col, TsGridColumn* column, bool& enabled)>;
    // Sender, ACol, ARow, var CanSelect.
    using TSelectCellEvent = std::function<void(TsGrid* sender, int col, int row, bool& canSelect)>;
    // Sender (the in-place editor), Column, var Style (a TEditStyle).
    using TEditstyleEvent = std::function<void(QObject* editor, TsGridColumn* column, int& style)>;
    using TEditButtonEvent = std::function<void(TsGrid* sender, TsGridColumn* column)>;

    explicit TsGrid(QWidget* parent = nullptr);
    ~TsGrid() override;

    // --- properties ------------------------------------------------------------------
    ds::DataSource* DataSource() const;
    void SetDataSource(ds::DataSource* source);
    ds::DataSet* DataSet() const;
    TsGridColumns* Columns() const { return columns_; }
    QString LoadDefs() const { return loadDefs_; }
    // Only names the layout; Loaded() (or LoadLayout) reads it.
    void SetLoadDefs(const QString& name) { loadDefs_ = name; }
    TDBGridOptions Options() const { return options_; }
    void SetOptions(TDBGridOptions options);
    TAllowedOperations AllowedOperations() const { return allowed_; }
    void SetAllowedOperations(TAllowedOperations operations);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    bool AutoFitColWidths() const { return autoFit_; }
    void SetAutoFitColWidths(bool fit);

    TNotifyEvent OnsFilterValue;
    TGetCellEventEh OnsDrawCell;
    // The platform's own cell-parameter event, run after OnsDrawCell.
    TGetCellEventEh OnGetCellParams;
    TCheckTitleEhBtnEvent OnsEditShow;
    TCheckTitleEhBtnEvent OnsEditModify;
    TSelectCellEvent OnsSelectCell;
    TEditstyleEvent OnEditstyleEvent;
    TNotifyEvent OnAfterLoadDef;
    // The ellipsis button of a cell was clicked (delivered after the click has ended).
    TEditButtonEvent OnEditButtonClick;

    // The texts of the current layout before translation (language file lines).
    QStringList LayoutTexts;

    // --- layouts and language ---------------------------------------------------------------
    void Loaded();
    void loaded() override { Loaded(); }
    // Finds, reads and applies a layout file; then LoadDefs = name and the
    // language. False (nothing changed) for an empty name or a missing file.
    bool LoadLayout(const QString& name);
    // The file a layout name stands for; empty when none of the places has it.
    QString FindLayoutFile(const QString& name) const;
    // Applies the text of a layout file; false for an empty text. Read errors pass on.
    bool ApplyLayout(const QString& text);
    void LoadGridLanguage(const QString& layoutFile);
    void SaveGridLanguage(const QString& fileName, bool ask, bool merge);
    // The path of the layout file applied last; empty before.
    QString LayoutFile() const { return layoutFile_; }

    // --- settings menu -------------------------------------------------------------------------
    QMenu* SettingsMenu() const { return settingsMenu_.get(); }
    // Chooses the file for "Fremdsprache speichern"; empty: cancelled. Default: a save dialog.
    std::function<QString(const QString& directory, const QString& fileName)> ChooseLanguageFile;

    // --- columns, cells and the editor ------------------------------------------------------------
    // The grid column i; nullptr outside, and for the columns shown while the
    // collection is empty (all visible fields).
    TsGridColumn* Column(int index) const;
    TsGridColumn* SelectedColumn() const { return Column(currentIndex().column()); }
    ds::Field* ColumnField(int index) const;
    // The colours and font a data cell is painted with (after the events).
    struct CellLook {
        QFont font;
        QColor background;
        QColor text;
    };
    CellLook CellParams(const QModelIndex& index, bool selected, bool focused) const;
    bool MultiSelect() const { return options_.testFlag(dgMultiSelect); }
    // dgEditing, not read-only, and updating (or, for a new record, inserting) allowed.
    bool CellEditingAllowed() const;
    QString IndicatorText(int row) const;
    TsInplaceEdit* InplaceEditor() const;
    bool EditorShowing() const;
    void ShowEditor();
    // What a click on the current cell's edit button does.
    void EditButtonClick();
    // The editor style for a column from its button style and pick list.
    int PlatformEditStyle(const TsGridColumn* column) const;
    int EditStyleFor(QObject* editor, TsGridColumn* column) const;
    bool CanEditModify(int col) const;
    // Ctrl+Delete: asks (with dgConfirmDelete) and deletes the current record.
    void DeleteRecord();
    // Takes a title filter text into a column and tells OnsFilterValue.
    void SetColumnFilterText(TsGridColumn* column, const QString& text);
    // The editor's text was changed by the user: the record goes into edit state;
    // where the data set refuses, the editor takes its old text back.
    void EditorTextEdited(TsInplaceEdit* editor);
    // Writes the open editor's text into the record.
    void CommitEditor();
    int EscapeCount() const { return escapeCount_; }
    // --- moving through the data set ------------------------------------------------------
    // The rows that fit the grid's height (0 before the grid has one).
    int VisibleRowCount() const;
    // The scroll bar of a result whose size is unknown: 0 on the first row, the
    // maximum on the last, the middle elsewhere; exact where the distances to both
    // ends are known (the rows walked since the first row and up to the last).
    static constexpr int kUnknownSizeRange = 100;
    // The form's zoom scaling: widths (except fitted ones) and own fonts by newZoom / oldZoom.
    void ChangeScale(int newZoom, int oldZoom);
    TsGridModel* GridModel() const { return model_; }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void verticalScrollbarAction(int action) override;
    void verticalScrollbarValueChanged(int value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildSettingsMenu();
    void SettingsMenuChosen(int tag);
    void SaveLanguageAs();
    bool CanSelectCell(const QModelIndex& index);
    bool HandleEscape(QKeyEvent* event);
    void ApplyOptions();
    void ColumnsChanged();
    // Column changes during a layout update are taken over once at its end.
    void BeginLayoutUpdate() { ++layoutUpdates_; }
    void EndLayoutUpdate();
    void ApplyColumnWidths();
    void FitColumnWidths();
    void SectionResized(int section, int newSize);
    void FollowDataSetRow(int row);
    void RepaintLine(int line);
    void SendServiceRequest(const QString& name);
    void ScaleColumns(int zoom, int layoutZoom, bool gridFitsWidths);
    void UpdateRowHeight();
    void UpdateVisibleRows();
    // Steps the data set; `holdLine` keeps the cursor on its line (the rows scroll under it).
    void MoveRows(int distance, bool holdLine);
    void GoToEnd(bool last);
    void FillScreen();
    void ScheduleFill();
    void CloseEditorForMove();
    // Rows stepped by the grid itself: the distances to the result's ends follow.
    void AccountMove(int moved);
    void TrackPosition(int distance, bool jumped);
    void UpdateScrollBar();
    void ScrollBarReleased();

    ds::DataSetTableModel* source_;
    TsGridModel* model_;
    TsGridDelegate* delegate_;
    TsGridColumns* columns_;
    QString loadDefs_;
    QString layoutFile_;
    TDBGridOptions options_;
    TAllowedOperations allowed_;
    bool readOnly_ = false;
    bool autoFit_ = false;
    int escapeCount_ = 0;
    int layoutUpdates_ = 0;
    bool applyingWidths_ = false;
    bool followingDataSet_ = false;
    bool updatingBar_ = false;
    // The record and window size at which filling the screen found no more rows.
    ds::Bookmark unfillableRecord_ = 0;
    int unfillableRows_ = -1;
    bool fillScheduled_ = false;
    // Rows from the result's first row and to its last; -1 while unknown.
    qint64 fromStart_ = -1;
    qint64 toEnd_ = -1;
    // The zoom the columns' widths and fonts are at; 0 while they are at their design zoom.
    int columnsZoom_ = 0;
    std::unique_ptr<QMenu> settingsMenu_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TsGrid::TDBGridOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(TsGrid::TAllowedOperations)

// Registers TsGrid with the component stream (idempotent).
void RegisterGridClasses();
