/*
 * Builds a two-column tree view over a table of nodes and keeps the two in step. A change of
 * current cell or expansion in the view is written to the table through the model, and the model's
 * signals bring table changes back to the view. The flags movingTable_, followingTable_ and
 * syncingExpansion_ mark which side started a change, so that it is not sent round in a circle.
 * Rows come from a definition file, a text image or another owner's node table. Posting an edited
 * row of the grid's own table writes it on to the bound data set.
 */
#include "editor/sDataGrid.h"

#include "editor/sDataEdit.h"
#include "editor/sDataGridDelegate.h"
#include "editor/sDataGridSelection.h"
#include "editor/sDataGridModel.h"
#include "selection/NodeTable.h"

#include "basis/BasisDefs.h"
#include "basis/FlagScope.h"
#include "basis/MsgBox.h"
#include "basis/TextHelpers.h"
#include "basis/TextIds.h"
#include "platform/stream/ClassRegistry.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QRegularExpression>

using ds::Bookmark;
using ds::DataSetState;

namespace {

// SetFiltered turns this condition on and off; a table from another owner gets it when it brings
// no filter of its own.
const QString kNodeFilter = QStringLiteral("Visible = 'V'");

QString YesText()
{
    return TextById(QStringLiteral("JA"), QStringLiteral("sDataGrid_495"));
}

QString NoText()
{
    return TextById(QStringLiteral("NEIN"), QStringLiteral("sDataGrid_496"));
}

// Trailing empty lines are dropped, inner ones stay as empty choices: "A\r\n\r\nB\r\n" splits into
// "A", "", "B", "" and returns "A", "", "B". An empty text gives an empty list.
QStringList ListLines(const QString& liste)
{
    // "\r\n" must stand first in the pattern, or each such line end would count as two breaks and
    // add an empty line.
    QStringList lines = liste.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// --- creation ------------------------------------------------------------------------------------

TsDatagrid::TsDatagrid(QWidget* parent)
    : QTreeView(parent), link_(std::make_unique<ds::FunctionDataLink>())
{
    RegisterDataGridClass();
    CreateNodeTable();
    labelColumn_ = new TsGridColumn(this);
    labelColumn_->setObjectName(QStringLiteral("ColBezeichnung"));
    labelColumn_->SetFieldName(NodeFields::Bezeichnung);
    valueColumn_ = new TsGridColumn(this);
    valueColumn_->setObjectName(QStringLiteral("ColWert"));
    valueColumn_->SetFieldName(NodeFields::Wert);
    valueColumn_->SetColor(TsDatagridModel::ValueColour());
    valueColumn_->SetDropDownRows(kDropDownRows);
    stream::SetTransient(labelColumn_);
    stream::SetTransient(valueColumn_);

    model_ = new TsDatagridModel(this);
    model_->SetTable(nodes_);
    model_->SetColumns({NodeFields::Bezeichnung, NodeFields::Wert});
    setModel(model_);
    // setModel has created a selection model, and setSelectionModel does not delete the one it
    // replaces. The old one is therefore fetched before the exchange and deleted after it.
    QItemSelectionModel* standard = selectionModel();
    setSelectionModel(new TsDatagridSelection(this, model_));
    delete standard;
    delegate_ = new TsDatagridDelegate(this);
    setItemDelegate(delegate_);

    setUniformRowHeights(true);
    setAllColumnsShowFocus(false);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setExpandsOnDoubleClick(false);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    QPalette look = palette();
    look.setColor(QPalette::Base, look.color(QPalette::Button));
    setPalette(look);
    header()->setStretchLastSection(true);
    header()->setSectionsMovable(false);
    connect(header(), &QHeaderView::sectionResized, this, [this](int section) {
        // Only a drag with the mouse counts; resets and layouts size sections too.
        if (section == LabelColumn && !fittingColumns_ && QGuiApplication::mouseButtons() != Qt::NoButton)
            labelSizedByUser_ = true;
    });
    header()->viewport()->installEventFilter(this);

    connect(model_, &ds::TreeTableModel::expansionChanged, this, &TsDatagrid::TableExpansionChanged);
    connect(model_, &ds::TreeTableModel::currentChanged, this, &TsDatagrid::FollowTableCurrent);
    // The view's own reset handling was connected earlier, in setModel, and drops the current
    // cell. This slot runs after it and takes the current row from the table again.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        FollowTableCurrent(model_->Current());
        FitColumns();
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) { ViewExpansionChanged(index, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) { ViewExpansionChanged(index, false); });

    link_->onActiveChanged = [this] { RefreshBoundValues(); };
    link_->onDataSetChanged = [this] { RefreshBoundValues(); };
    link_->onUpdateData = [this] { UpdateBoundData(); };
    SyncExpansionFromTable();
}

TsDatagrid::~TsDatagrid()
{
    // The link's callbacks capture this grid, so it is detached while everything they use still
    // exists.
    link_->SetDataSource(nullptr);
    // The view lets go of the model before the table goes.
    setModel(nullptr);
    // As a child object the model would otherwise be deleted by the QObject base, after the member
    // ownNodes_ is already gone.
    delete model_;
    model_ = nullptr;
    if (ownNodes_->Active()) {
        ownNodes_->EmptyTable();
        ownNodes_->Close();
    }
}

void TsDatagrid::CreateNodeTable()
{
    ownNodes_ = std::make_unique<ds::MemTable>();
    nodes_ = ownNodes_.get();
    nodes_->setObjectName(QStringLiteral("NodeTable"));
    DefineNodeTableFields(nodes_->FieldDefs());
    nodes_->CreateTable();
    nodes_->SetFilter(kNodeFilter);
    nodes_->Tree().SetDefaultExpanded(true);
    nodes_->Tree().Activate(NodeFields::ID, NodeFields::Parent);
    nodes_->Open();
    // nodeSource_ is declared after ownNodes_ and so is destroyed before the table it points to.
    nodeSource_ = std::make_unique<ds::DataSource>(nodes_);
    InstallNodeTableRules();
}

// The rules are tied to ownNodes_, not to nodes_: a table handed in through SetNodeTable gets none
// of them.
void TsDatagrid::InstallNodeTableRules()
{
    ownNodes_->BeforePost.connect([this](ds::DataSet&) { PostingRule(); });
    ownNodes_->AfterPost.connect([this](ds::DataSet&) { ShowCompositeRows(); });
    // Editing a row puts the bound data set into edit state first, so that it is ready when
    // PostingRule writes the value on post. A data set already in edit or insert state is left as
    // it is.
    ownNodes_->BeforeEdit.connect([this](ds::DataSet&) {
        ds::DataSet* bound = BoundDataSet();
        if (bound && bound->Active() && bound->State() == DataSetState::Browse)
            bound->Edit();
    });
}

void TsDatagrid::PostingRule()
{
    // Rows of a text image keep their IDs and must not be written to the bound fields while they
    // load.
    if (loading_)
        return;
    // A new row is just numbered; its value goes to the bound field when it is edited and posted
    // later.
    if (ownNodes_->State() == DataSetState::Insert)
        NumberNewNode(*ownNodes_);
    else if (ownNodes_->State() == DataSetState::Edit)
        WriteRowToBoundField();
}

// --- properties ------------------------------------------------------------------------------------

void TsDatagrid::SetNodeTable(ds::MemTable* table)
{
    ds::MemTable* next = table ? table : ownNodes_.get();
    if (next == nodes_)
        return;
    // The open editor belongs to a row of the old table, so it is closed before nodes_ changes.
    CloseCellEditor();
    nodes_ = next;
    if (nodes_->Filter().isEmpty())
        nodes_->SetFilter(kNodeFilter);
    nodeSource_->SetDataSet(nodes_);
    model_->SetTable(nodes_);
    SyncExpansionFromTable();
    FollowTableCurrent(model_->Current());
}

// While the component reader is still setting properties the name is just stored, and loaded()
// reads the file at the end.
void TsDatagrid::SetGriddefs(const QString& name)
{
    griddefs_ = name;
    if (!stream::IsLoading(this))
        LoadGriddefsFile();
}

void TsDatagrid::SetFiltered(bool filtered)
{
    filtered_ = filtered;
    nodes_->SetFiltered(filtered);
}

void TsDatagrid::SetFielddefs(const QStringList& lines)
{
    SetFielddefsText(lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The image is kept as lines without the break after the last one: "a\r\nb\r\n" is stored as "a",
// "b", and FielddefsText puts the final break back. During component reading the rows are not
// loaded here but in loaded().
void TsDatagrid::SetFielddefsText(const QString& image)
{
    fielddefs_ = image.split(QStringLiteral("\r\n"));
    if (!fielddefs_.isEmpty() && fielddefs_.last().isEmpty())
        fielddefs_.removeLast();
    if (!stream::IsLoading(this))
        LoadTextImage(image);
}

QString TsDatagrid::FielddefsText() const
{
    return fielddefs_.isEmpty() ? QString() : fielddefs_.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void TsDatagrid::SetDataSource(ds::DataSource* source)
{
    boundSource_ = source;
    link_->SetDataSource(source);
    RefreshBoundValues();
}

// boundSource_ is a QPointer, so a source destroyed elsewhere reads as null here and the grid
// counts as unbound.
ds::DataSet* TsDatagrid::BoundDataSet() const
{
    return boundSource_ ? boundSource_->GetDataSet() : nullptr;
}

TsGridColumn* TsDatagrid::Column(int col) const
{
    return col == LabelColumn ? labelColumn_ : col == ValueColumn ? valueColumn_ : nullptr;
}

// The carried rows are used when the file is reported missing. A file that exists but fails to
// load does not fall back to them.
void TsDatagrid::loaded()
{
    // A definition file wins over the rows the mask carried.
    if (ReadGriddefsFile() == GriddefsRead::Missing && !fielddefs_.isEmpty())
        LoadTextImage(FielddefsText());
}

// --- rows --------------------------------------------------------------------------------------------

Bookmark TsDatagrid::CurrentNode() const
{
    return nodes_->Active() ? nodes_->GetBookmark() : 0;
}

QModelIndex TsDatagrid::IndexOfNode(Bookmark node, int col) const
{
    return model_->IndexOf(node, col);
}

Bookmark TsDatagrid::NodeAt(const QModelIndex& index) const
{
    return model_->NodeOf(index);
}

// The ancestors are expanded before the cell is made current. setCurrentIndex moves the table by
// way of currentChanged.
bool TsDatagrid::GotoNode(Bookmark node)
{
    const QModelIndex index = IndexOfNode(node);
    if (!index.isValid())
        return false;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        if (!isExpanded(up))
            expand(up);
    setCurrentIndex(index);
    // The table is asked, not the view: its move can fail with an exception that currentChanged
    // has already caught and shown.
    return CurrentNode() == node;
}

QString TsDatagrid::NodeText(Bookmark node, const QString& fieldName) const
{
    const int field = nodes_->FieldIndex(fieldName);
    if (node == 0 || field < 0)
        return QString();
    // The row under edit is read from the field itself, so that values not yet posted are seen by
    // NodeStyle, NodeReadOnly and NodePickList too.
    if (nodes_->State() == DataSetState::Edit && nodes_->GetBookmark() == node)
        return nodes_->Fields(field)->AsString();
    return ds::ValueToText(nodes_->Fields(field)->DataType(), nodes_->BookmarkValue(node, field));
}

int TsDatagrid::NodeStyle(Bookmark node) const
{
    const int style = TextToInt(NodeText(node, NodeFields::Button));
    // Numbers outside the enum count as plain: "5" gives bsEllipsis, "7" gives bsNone.
    return style >= bsNone && style <= bsEllipsis ? style : bsNone;
}

bool TsDatagrid::NodeReadOnly(Bookmark node) const
{
    return NodeText(node, NodeFields::ReadOnly).startsWith(QLatin1Char('J'), Qt::CaseInsensitive);
}

QStringList TsDatagrid::NodePickList(Bookmark node) const
{
    return StylePickList(NodeStyle(node), NodeText(node, NodeFields::Liste));
}

// Liste is ignored for bsJaNein and bsDropDown. The other styles return its lines, including
// bsNone and bsEllipsis.
QStringList TsDatagrid::StylePickList(int style, const QString& liste)
{
    switch (style) {
    case bsJaNein: return {YesText(), NoText()};
    case bsDropDown: return {};
    default: return ListLines(liste);
    }
}

// Expanding the view emits its signal, and ViewExpansionChanged carries the state into the table.
// The label column is used because a QTreeView keeps expansion on column 0. A node that is not
// shown is left alone.
void TsDatagrid::ExpandNode(Bookmark node)
{
    const QModelIndex index = IndexOfNode(node, LabelColumn);
    if (index.isValid())
        expand(index);
}

void TsDatagrid::CollapseNode(Bookmark node)
{
    const QModelIndex index = IndexOfNode(node, LabelColumn);
    if (index.isValid())
        collapse(index);
}

void TsDatagrid::ExpandAllNodes()
{
    nodes_->Tree().ExpandAll();
}

// --- view and table follow each other ----------------------------------------------------------------

void TsDatagrid::FollowTableCurrent(const QModelIndex& index)
{
    emit currentNodeChanged(CurrentNode());
    if (movingTable_ || !index.isValid())
        return;
    FlagScope following(followingTable_);
    const QModelIndex value = index.siblingAtColumn(ValueColumn);
    if (value != currentIndex())
        setCurrentIndex(value);
}

bool TsDatagrid::CanSelectCell(const QModelIndex& index)
{
    escapeFlag_ = false;
    bool canSelect = true;
    // A move of the table's own cursor is shown, not asked about.
    if (OnsSelectCell && !followingTable_) {
        // index.row() counts within the parent, so with an active tree the shown row is asked for
        // instead. That count starts at 1 and the event's at 0: shown row 3 is reported as 2.
        const int row = nodes_->Tree().Active() ? nodes_->Tree().ShownRowOf(NodeAt(index)) - 1 : index.row();
        OnsSelectCell(this, index.column(), row, canSelect);
    }
    return canSelect;
}

// The base class is called even when the view just follows the table, since it has to update its
// own display. Only a move that began in the view goes on to the table.
void TsDatagrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    escapeFlag_ = false;
    QTreeView::currentChanged(current, previous);
    if (followingTable_ || !current.isValid())
        return;
    FlagScope moving(movingTable_);
    try {
        // The exception is caught here because Qt does not support exceptions passing through its
        // signals and event handling.
        model_->SetCurrent(current);
    } catch (const Exception& error) {
        ShowError(QStringLiteral("!O"), QString(), error);
    }
}

void TsDatagrid::ViewExpansionChanged(const QModelIndex& index, bool expanded)
{
    if (syncingExpansion_)
        return;
    FlagScope syncing(syncingExpansion_);
    model_->SetExpanded(index.siblingAtColumn(0), expanded);
}

void TsDatagrid::TableExpansionChanged(const QModelIndex& index, bool expanded)
{
    if (syncingExpansion_)
        return;
    FlagScope syncing(syncingExpansion_);
    setExpanded(index, expanded);
}

void TsDatagrid::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QTreeView::drawRow(painter, option, index);
    // The current cell lies in the value column, so the row is compared by its cell there,
    // whichever column the given index has.
    if (!index.isValid() || index.siblingAtColumn(ValueColumn) != currentIndex())
        return;
    // The row indicator at the left edge: the current row, with or without the focus.
    const QColor mark = hasFocus() ? palette().color(QPalette::Active, QPalette::Highlight) : InactiveHighlightColor().darker(130);
    // A sixth of the indentation, but at least 3 pixels: an indentation of 30 gives 5, one of 12
    // gives 3 instead of 2.
    const int width = std::max(3, indentation() / 6);
    painter->fillRect(QRect(0, option.rect.top(), width, option.rect.height()), mark);
}

// Copies the expansion of the top-level rows into the view. Without the flag, setExpanded would
// signal each change back and write it to the table again.
void TsDatagrid::SyncExpansionFromTable()
{
    FlagScope syncing(syncingExpansion_);
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex index = model_->index(row, 0);
        setExpanded(index, model_->IsExpanded(index));
    }
}

// --- column widths ---------------------------------------------------------------------------------

void TsDatagrid::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    FitColumns();
}

void TsDatagrid::SetAutoFitColWidths(bool fit)
{
    autoFit_ = fit;
    header()->setStretchLastSection(fit);
    FitColumns();
}

// The label column gets 45 percent and the stretched last section takes the rest: a width of 400
// gives 180 and 220. The flag keeps sectionResized from taking this resize for the user's own.
void TsDatagrid::FitColumns()
{
    // The columns share the width until the user sizes the label column himself.
    const int width = viewport()->width();
    if (!autoFit_ || width <= 0 || labelSizedByUser_)
        return;
    FlagScope fitting(fittingColumns_);
    header()->resizeSection(LabelColumn, width * 45 / 100);
}

// --- designer -------------------------------------------------------------------------------------------

bool TsDatagrid::RunDesigner()
{
    TDataEdit designer(this);
    designer.TakeGrid(*this);
    if (designer.exec() != QDialog::Accepted)
        return false;
    SetFielddefsText(designer.Rows()->TextExport());
    setFont(designer.Rows()->font());
    return true;
}

// Each grid's constructor calls this, so the lookup keeps the class from being registered twice.
void RegisterDataGridClass()
{
    if (!stream::FindClass(u"TsDatagrid"))
        stream::RegisterClass<TsDatagrid>();
}
