// TsGrid: construction, properties, following the data set, cells and their
// colours, the editor, keys and the veto events. Layout files, the language file
// and the settings menu are in sGridLayout.cpp.

#include "forms/sGrid.h"

#include "basis/BasisDefs.h"
#include "basis/widgets/QtColor.h"
#include "basis/MsgBox.h"
#include "basis/CallbackGuard.h"
#include "forms/sGridDelegate.h"
#include "forms/sInplaceEdit.h"
#include "forms/sGridModel.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/stream/ClassRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

// Smallest width of the vertical header, which serves as the indicator column.
constexpr int kIndicatorWidth = 14;
// Floor in pixels for a fitted column. When many columns share little room, the fitted widths can
// therefore add up to more than the viewport.
constexpr int kMinimumFittedWidth = 10;

} // namespace

// The order matters: the model needs source_, and ApplyOptions comes last because it reads
// options_ and acts on both headers and the selection. The signals are connected after setModel,
// so the view's own handlers for the model's signals run before the grid's.
TsGrid::TsGrid(QWidget* parent)
    : QTableView(parent),
      source_(new ds::DataSetTableModel(this)),
      columns_(new TsGridColumns(this, this))
{
    // Like a data grid: a cell edit leaves the record in edit state; leaving the
    // row (or the navigator's SAVE) posts it.
    source_->SetAutoPost(false);
    model_ = new TsGridModel(this, source_);
    setModel(model_);
    delegate_ = new TsGridDelegate(this);
    setItemDelegate(delegate_);
    options_ = TDBGridOptions(dgEditing) | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs
        | dgConfirmDelete | dgCancelOnExit;
    allowed_ = TAllowedOperations(alopInsertEh) | alopUpdateEh | alopDeleteEh | alopAppendEh;

    // One fixed height for all rows lets UpdateVisibleRows get the row count by a plain division.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    UpdateRowHeight();
    // The scroll bar stands for the whole result, not for the screenful the model
    // holds (UpdateScrollBar); it shows while the result does not fit.
    setVerticalScrollMode(ScrollPerItem);
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, &TsGrid::ScrollBarReleased);
    verticalHeader()->setMinimumWidth(kIndicatorWidth);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
    // Mouse events on a header arrive at its viewport, other events at the header itself, so the
    // filter sits on both.
    horizontalHeader()->viewport()->installEventFilter(this);
    horizontalHeader()->installEventFilter(this);

    connect(columns_, &TsGridColumns::columnsChanged, this, &TsGrid::ColumnsChanged);
    // Once the model has placed its rows, the cursor goes to the data set's row first; filling the
    // screen and the scroll bar come after it.
    connect(model_, &TsGridModel::placed, this, [this] {
        FollowDataSetRow(source_->CurrentRow());
        ScheduleFill();
        UpdateScrollBar();
    });
    connect(model_, &TsGridModel::cursorMoved, this, &TsGrid::TrackPosition);
    connect(model_, &TsGridModel::updateDataRequested, this, &TsGrid::CommitEditor);
    // A failure without a text is passed over silently; only one with a message opens a box.
    connect(source_, &ds::DataSetTableModel::editFailed, this, [](const QString& message) {
        if (!message.isEmpty())
            MsgBox(QStringLiteral("XO"), QString(), message);
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int newSize) { SectionResized(section, newSize); });
    // A reset makes the header set up its sections anew and drops the current cell, so widths,
    // hidden columns and the cursor are all put back here.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        ApplyColumnWidths();
        FollowDataSetRow(source_->CurrentRow());
    });
    BuildSettingsMenu();
    ApplyOptions();
}

TsGrid::~TsGrid()
{
    // The columns must not report into a half-destroyed grid.
    disconnect(columns_, nullptr, this, nullptr);
}

// --- properties ------------------------------------------------------------------------

ds::DataSource* TsGrid::DataSource() const
{
    return source_->GetDataSource();
}

// Both objects must get the same source: DataSource() and DataSet() answer from source_, while the
// rows shown come from model_.
void TsGrid::SetDataSource(ds::DataSource* source)
{
    source_->SetDataSource(source);
    model_->SetDataSource(source);
}

ds::DataSet* TsGrid::DataSet() const
{
    return source_->GetDataSet();
}

// Replaces the whole set: an option missing from the argument is switched off, not kept.
void TsGrid::SetOptions(TDBGridOptions options)
{
    options_ = options;
    ApplyOptions();
}

// Nothing is refreshed here, because the rights are looked up at the moment of an edit, insert or
// delete.
void TsGrid::SetAllowedOperations(TAllowedOperations operations)
{
    allowed_ = operations;
}

void TsGrid::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
}

// Switching the fit off brings the old widths back, since fitted widths are never written into the
// columns and ApplyColumnWidths reads them from there.
void TsGrid::SetAutoFitColWidths(bool fit)
{
    if (fit == autoFit_)
        return;
    autoFit_ = fit;
    ApplyColumnWidths();
}

void TsGrid::ApplyOptions()
{
    horizontalHeader()->setVisible(options_.testFlag(dgTitles));
    verticalHeader()->setVisible(options_.testFlag(dgIndicator));
    // The table view has a single switch for its lines, so either option shows both the column and
    // the row lines.
    setShowGrid(options_.testFlag(dgColLines) || options_.testFlag(dgRowLines));
    // This only governs dragging by the user; resizeSection from code works in both modes.
    horizontalHeader()->setSectionResizeMode(options_.testFlag(dgColumnResize) ? QHeaderView::Interactive
                                                                               : QHeaderView::Fixed);
    // Multi-selection implies whole rows, even without dgRowSelect.
    const bool rows = options_.testFlag(dgRowSelect) || options_.testFlag(dgMultiSelect);
    setSelectionBehavior(rows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setSelectionMode(options_.testFlag(dgMultiSelect) ? QAbstractItemView::ExtendedSelection
                                                       : QAbstractItemView::SingleSelection);
    setTabKeyNavigation(options_.testFlag(dgTabs));
    // NoEditTriggers stops mouse and keys only. ShowEditor still gets through, because it asks
    // with AllEditTriggers, which edit() accepts regardless of this setting.
    setEditTriggers(options_.testFlag(dgEditing)
                        ? EditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked)
                        : EditTriggers(NoEditTriggers));
    viewport()->update();
}

// --- columns ------------------------------------------------------------------------------

TsGridColumn* TsGrid::Column(int index) const
{
    return columns_->Column(index);
}

ds::Field* TsGrid::ColumnField(int index) const
{
    return model_->ColumnField(index);
}

// Updates may nest. With two Begin calls, the first End lowers the count from 2 to 1 and does
// nothing, the second reaches 0 and takes the changes over. The count drops before the call, as
// ColumnsChanged returns at once while it is above 0. A surplus End is ignored.
void TsGrid::EndLayoutUpdate()
{
    if (layoutUpdates_ > 0 && --layoutUpdates_ == 0)
        ColumnsChanged();
}

void TsGrid::ColumnsChanged()
{
    if (layoutUpdates_ > 0)
        return;
    // Kept only to know whether there was a current cell: UpdateColumns can make the view lose it,
    // and then the cursor is put back at the end.
    const QModelIndex current = currentIndex();
    model_->UpdateColumns();
    ApplyColumnWidths();
    int sorted = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    // The header can show one sort indicator, so the first column with a marker wins and the loop
    // stops there.
    for (int i = 0; i < columns_->count() && sorted < 0; ++i) {
        const auto marker = Column(i)->Title()->SortMarker();
        if (marker != TsGridColumnTitle::smNoneEh) {
            sorted = i;
            // A "down" marker stands for ascending order here, any other marker for descending.
            order = marker == TsGridColumnTitle::smDownEh ? Qt::AscendingOrder : Qt::DescendingOrder;
        }
    }
    horizontalHeader()->setSortIndicatorShown(sorted >= 0);
    if (sorted >= 0)
        horizontalHeader()->setSortIndicator(sorted, order);
    horizontalHeader()->viewport()->update();
    viewport()->update();
    if (current.isValid() && !currentIndex().isValid())
        FollowDataSetRow(source_->CurrentRow());
}

// The loop is bound by both counts because the model can show fields while the column collection
// is empty; those sections keep the header's own widths.
void TsGrid::ApplyColumnWidths()
{
    // Hiding or resizing a section emits sectionResized. Without this flag SectionResized would
    // store those sizes as the columns' widths, a hidden column's 0 among them.
    applyingWidths_ = true;
    for (int i = 0; i < columns_->count() && i < model_->columnCount(); ++i) {
        const TsGridColumn* column = Column(i);
        setColumnHidden(i, !column->Visible());
        // Fitted columns are left out here, as their stored width is only a weight for
        // FitColumnWidths.
        if (!(autoFit_ && column->AutoFitColWidth()))
            horizontalHeader()->resizeSection(i, column->Width());
    }
    applyingWidths_ = false;
    if (autoFit_)
        FitColumnWidths();
}

// Example: in a viewport of 500 with 200 taken by other columns, 300 remain. Fitting columns of
// width 100 and 50 give fitWidth 150, so they get 100 * 300 / 150 = 200 and 50 * 300 / 150 = 100.
// The division drops fractions, so a few pixels can stay free. The stored widths do not change, so
// repeated fitting does not drift.
void TsGrid::FitColumnWidths()
{
    // The fitting columns share what the others leave, in proportion to their widths.
    int fixedWidth = 0;
    int fitWidth = 0;
    for (int i = 0; i < columns_->count() && i < model_->columnCount(); ++i) {
        const TsGridColumn* column = Column(i);
        if (!column->Visible())
            continue;
        (column->AutoFitColWidth() ? fitWidth : fixedWidth) += std::max(1, column->Width());
    }
    const int available = viewport()->width() - fixedWidth;
    // Without a fitting column the division below would be by zero; without room left, the
    // sections keep the sizes they have.
    if (fitWidth == 0 || available <= 0)
        return;
    applyingWidths_ = true;
    for (int i = 0; i < columns_->count() && i < model_->columnCount(); ++i) {
        const TsGridColumn* column = Column(i);
        if (column->Visible() && column->AutoFitColWidth())
            horizontalHeader()->resizeSection(
                i, std::max(kMinimumFittedWidth, std::max(1, column->Width()) * available / fitWidth));
    }
    applyingWidths_ = false;
}

// Stores a width the user dragged. Sizes set by the grid itself are skipped through
// applyingWidths_, and a fitted column keeps its stored width, so the next fit overrides the drag.
void TsGrid::SectionResized(int section, int newSize)
{
    if (applyingWidths_)
        return;
    TsGridColumn* column = Column(section);
    if (column && !(autoFit_ && column->AutoFitColWidth()))
        column->SetWidth(newSize);
}

void TsGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    if (autoFit_)
        FitColumnWidths();
    UpdateVisibleRows();
}

// The row height must be renewed before the visible rows are counted, because the count divides by
// it.
void TsGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        UpdateRowHeight();
        UpdateVisibleRows();
    }
}

// A font height of 16 gives rows of 20 pixels.
void TsGrid::UpdateRowHeight()
{
    // Rows grow with the text (zoom), so that descenders are not cut.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setMinimumSectionSize(1);
}

int TsGrid::VisibleRowCount() const
{
    return model_->VisibleRows();
}

// A hidden grid is passed over because its viewport may not have its real size yet. Only whole
// rows count: 205 pixels at 20 per row give 10. The model is always asked for at least one row.
void TsGrid::UpdateVisibleRows()
{
    if (!isVisible())
        return;
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    model_->SetVisibleRows(std::max(1, viewport()->height() / rowHeight));
}

// --- following the data set ------------------------------------------------------------------

void TsGrid::FollowDataSetRow(int sourceRow)
{
    // While this is set, currentChanged does not send the move back to the data set, which is
    // where it came from.
    followingDataSet_ = true;
    const int previousLine = currentIndex().isValid() ? currentIndex().row() : -1;
    // The data set's row number and the grid's line differ; a row that has no line in the grid
    // leaves the cursor where it is.
    const int row = model_->GridRow(sourceRow);
    if (row >= 0 && row < model_->rowCount()) {
        // The cursor keeps its column. From a hidden one it moves right to the next visible
        // column, stopping at the last one even if that is hidden too.
        int column = currentIndex().isValid() ? currentIndex().column() : 0;
        while (column < model_->columnCount() - 1 && isColumnHidden(column))
            ++column;
        const QModelIndex target = model_->index(row, std::min(column, model_->columnCount() - 1));
        if (target.isValid()) {
            // With whole-row selection the Rows flag extends the selection to the full line;
            // NoUpdate is 0 and so adds nothing to the flags below.
            const auto rows = selectionBehavior() == SelectRows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate;
            // In a multi-selection only the current cell moves, so that following the data set
            // does not clear the rows the user has marked.
            selectionModel()->setCurrentIndex(
                target, MultiSelect() ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect | rows);
        }
    }
    followingDataSet_ = false;
    // The indicator and the looks of the lines the cursor left and entered; rows
    // that moved under the cursor were repainted by the model's change.
    RepaintLine(previousLine);
    RepaintLine(row);
}

// Takes a grid line, not a data set row, and accepts -1 or a line past the end, so callers need
// not check. The indicator is painted by the header and needs its own update.
void TsGrid::RepaintLine(int line)
{
    if (line < 0 || line >= model_->rowCount())
        return;
    const int top = rowViewportPosition(line);
    const int height = rowHeight(line);
    viewport()->update(0, top, viewport()->width(), height);
    verticalHeader()->viewport()->update(0, top, verticalHeader()->viewport()->width(), height);
}

void TsGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    verticalHeader()->viewport()->update();
    // Without a previous cell the view chose one itself after a reset; the grid puts
    // the data set's row back when the model has placed its rows.
    if (followingDataSet_ || !current.isValid() || !previous.isValid()
        || model_->SourceRow(current.row()) == source_->CurrentRow())
        return;
    // Moving the cursor moves the data set. If the command does not complete, the grid returns to
    // the row the data set is still on, so the two never stay apart.
    if (RunUserCommand([this, row = model_->SourceRow(current.row())] { source_->SetCurrentRow(row); }) != CommandOutcome::Done)
        FollowDataSetRow(source_->CurrentRow());
}

// The row is compared with source_'s current row, so it is counted as source_ counts, not as a
// grid line. All other rows get an empty text.
QString TsGrid::IndicatorText(int row) const
{
    const ds::DataSet* data = DataSet();
    if (!data || row != source_->CurrentRow())
        return {};
    switch (data->State()) {
    case ds::DataSetState::Insert:
        return QStringLiteral("*");
    case ds::DataSetState::Edit:
        return QStringLiteral("I");
    default:
        return QStringLiteral(">");
    }
}

// --- cells ---------------------------------------------------------------------------------

TsGrid::CellLook TsGrid::CellParams(const QModelIndex& index, bool selected, bool focused) const
{
    TsGridColumn* column = Column(index.column());
    CellLook look;
    look.font = column ? column->Font() : font();
    look.background = column && column->HasColor() ? column->Color() : palette().color(QPalette::Base);
    look.text = palette().color(QPalette::Text);

    // A single selection fades when the grid loses the focus, unless dgAlwaysShowSelection is set;
    // a multi-selection stays visible.
    const bool showSelection = hasFocus() || options_.testFlag(dgAlwaysShowSelection) || MultiSelect();
    GridCellColours colours{look.background, look.text};
    GridStyle().HighlightDataCellColor(palette(), selected && showSelection, MultiSelect(), colours);
    look.background = colours.background;
    look.text = colours.text;
    if (focused) {
        const TColor high = StdHighColor();
        look.background = ToQColor(high);
        // The text colour follows the highlight's brightness, so that it stays readable: window
        // text above 128, highlighted text at 128 or below.
        look.text = ColorBrightness(high) > 128 ? palette().color(QPalette::WindowText)
                                                : palette().color(QPalette::HighlightedText);
    }

    const int state = (selected ? gdSelected : 0) | (focused ? gdFocused : 0);
    // The text colour travels in params and is read back after both events, while font and
    // background are changed through references.
    TsCellParams params{index.row(), index.column(), index.data(Qt::DisplayRole).toString(), look.text};
    if (OnsDrawCell)
        OnsDrawCell(const_cast<TsGrid*>(this), column, look.font, look.background, state, params);
    if (OnGetCellParams)
        OnGetCellParams(const_cast<TsGrid*>(this), column, look.font, look.background, state, params);
    look.text = params.textColor;
    return look;
}

// --- editing ---------------------------------------------------------------------------------

bool TsGrid::CellEditingAllowed() const
{
    if (!options_.testFlag(dgEditing) || readOnly_)
        return false;
    const ds::DataSet* data = DataSet();
    // A new record may be typed into with either the insert or the append right. Any other state,
    // and a grid without a data set, needs the update right.
    if (data && data->State() == ds::DataSetState::Insert)
        return allowed_.testFlag(alopInsertEh) || allowed_.testFlag(alopAppendEh);
    return allowed_.testFlag(alopUpdateEh);
}

bool TsGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool triggered = trigger == AllEditTriggers || (editTriggers() & trigger);
    // The view calls edit() for many mouse and key events that open nothing. This works out
    // beforehand whether an editor would open, so that OnsEditShow is asked only then and not
    // again for the cell already being edited.
    const bool opening = index.isValid() && triggered && (model_->flags(index) & Qt::ItemIsEditable)
        && !(state() == EditingState && index == currentIndex());
    if (opening && OnsEditShow) {
        bool enabled = true;
        OnsEditShow(this, index.column(), Column(index.column()), enabled);
        if (!enabled)
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

// The event receives the grid's own answer and has the last word: it can forbid a change and also
// permit one the grid would refuse.
bool TsGrid::CanEditModify(int col) const
{
    const TsGridColumn* column = Column(col);
    bool enabled = CellEditingAllowed() && !(column && column->ReadOnly());
    if (OnsEditModify)
        OnsEditModify(const_cast<TsGrid*>(this), col, Column(col), enabled);
    return enabled;
}

// Without a column, as when the collection is empty, the plain editor is used. An automatic button
// style becomes a pick list only if the column has entries for it.
int TsGrid::PlatformEditStyle(const TsGridColumn* column) const
{
    if (!column)
        return esSimple;
    switch (column->ButtonStyle()) {
    case TsGridColumn::cbsAuto:
        return column->PickList().isEmpty() ? esSimple : esPickList;
    case TsGridColumn::cbsEllipsis:
        return esEllipsis;
    case TsGridColumn::cbsUpDown:
        return esUpDown;
    case TsGridColumn::cbsDropDown:
    case TsGridColumn::cbsAltDropDown:
        return esDropDown;
    case TsGridColumn::cbsNone:
        break;
    }
    return esSimple;
}

int TsGrid::EditStyleFor(QObject* editor, TsGridColumn* column) const
{
    int style = PlatformEditStyle(column);
    if (OnEditstyleEvent)
        OnEditstyleEvent(editor, column, style);
    return style;
}

TsInplaceEdit* TsGrid::InplaceEditor() const
{
    // The delegate is asked only while the view is editing, so an editor that is no longer in use
    // is not handed out.
    return state() == EditingState ? delegate_->Editor() : nullptr;
}

bool TsGrid::EditorShowing() const
{
    return InplaceEditor() != nullptr;
}

void TsGrid::ShowEditor()
{
    if (currentIndex().isValid() && !EditorShowing())
        QTableView::edit(currentIndex());
}

void TsGrid::EditButtonClick()
{
    if (TsInplaceEdit* editor = InplaceEditor())
        editor->EditButtonClick();
}

void TsGrid::DeleteRecord()
{
    ds::DataSet* data = DataSet();
    // dgEditing plays no part here: deleting depends on ReadOnly and the delete right alone.
    if (!data || !data->Active() || data->IsEmpty() || readOnly_ || !allowed_.testFlag(alopDeleteEh))
        return;
    // Any answer other than mrYes keeps the record; without dgConfirmDelete it is deleted unasked.
    if (options_.testFlag(dgConfirmDelete)
        && MsgBox(QStringLiteral("_JN?"), QStringLiteral("LÖSCHEN"), QStringLiteral("Datensatz löschen ?"),
                  QStringLiteral("snavbar_936"))
            != mrYes)
        return;
    data->Delete();
}

void TsGrid::SetColumnFilterText(TsGridColumn* column, const QString& text)
{
    if (!column)
        return;
    // The text is kept as a dynamic property and set before the event, so that a handler can read
    // it from the columns.
    column->setProperty("FilterText", text);
    if (OnsFilterValue)
        OnsFilterValue(this);
}

// --- selecting ---------------------------------------------------------------------------------

bool TsGrid::CanSelectCell(const QModelIndex& index)
{
    // Trying to select another cell breaks a run of Escapes, even if the event then refuses the
    // cell.
    escapeCount_ = 0;
    bool canSelect = true;
    if (OnsSelectCell)
        OnsSelectCell(this, index.column(), index.row(), canSelect);
    return canSelect;
}

void TsGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    // A refused click does not reach the view, so neither cursor nor selection moves. A click on
    // the current cell is not asked about.
    if (event->button() == Qt::LeftButton && target.isValid() && target != currentIndex() && !CanSelectCell(target)) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

// --- keys ----------------------------------------------------------------------------------------

void TsGrid::keyPressEvent(QKeyEvent* event)
{
    // Keys on the numeric pad carry an extra modifier, which would make the exact comparisons
    // below fail.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Down && mods == Qt::AltModifier) {
        ShowEditor();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F4 && mods == Qt::NoModifier) {
        // ShowEditor does nothing if an editor is open, and the button click does nothing if none
        // could be opened, so the two calls need no checks.
        ShowEditor();
        EditButtonClick();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier && HandleEscape(event))
        return;
    if (event->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
        ds::DataSet* data = DataSet();
        // The key is consumed even when inserting is not allowed, so it does not go on to the
        // view.
        if (data && data->Active() && options_.testFlag(dgEditing) && !readOnly_ && allowed_.testFlag(alopInsertEh))
            RunUserCommand([data] { data->Insert(); });
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete && mods == Qt::ControlModifier) {
        RunUserCommand([this] { DeleteRecord(); });
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Returns true when the key is dealt with. With an open editor, no data set, or a data set in a
// state other than edit, insert or browse, it returns false and the view handles the key.
bool TsGrid::HandleEscape(QKeyEvent* event)
{
    ds::DataSet* data = DataSet();
    if (EditorShowing() || !data)
        return false;
    if (data->State() == ds::DataSetState::Edit || data->State() == ds::DataSetState::Insert) {
        // Without an editor Escape drops the pending change of the record.
        RunUserCommand([data] { data->Cancel(); });
        event->accept();
        return true;
    }
    if (data->State() != ds::DataSetState::Browse)
        return false;
    QWidget* form = window();
    // A form with KeyPreview sees the key itself, so nothing is counted or posted for it; the grid
    // still consumes the key.
    const bool onForm = form && form != this && !form->property("KeyPreview").toBool();
    if (onForm) {
        // The first Escape takes the count from 0 to 1; the second resets it to 0 and goes to the
        // form, so a third starts over.
        if (escapeCount_ == 0) {
            escapeCount_ = 1;
        } else {
            escapeCount_ = 0;
            // Posted rather than sent: the form gets the key after this handler has returned, so a
            // form that closes on it does not do so in the middle of the grid's own key handling.
            // The event queue owns and deletes the event.
            QCoreApplication::postEvent(form, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        }
    }
    event->accept();
    return true;
}

void RegisterGridClasses()
{
    if (!stream::FindClass(u"TsGrid"))
        stream::RegisterClass<TsGrid>();
}
