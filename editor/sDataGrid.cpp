/*
 * Shows a table of node rows as a tree with a label and a value column, and edits the values in
 * place. The rows come from a text image, set directly or read from a definition file. With a
 * bound data set, Feldname links a row to a field: RefreshBoundValues copies field values into the
 * rows, and the posting rule of the grid's own node table writes an edited row back. View and
 * table follow each other's current row and expansion. Since each direction would trigger the
 * other, flags held by FlagScope mark which side leads, and they must surround any new code that
 * moves either side.
 */
#include "editor/sDataGrid.h"

#include "editor/sDataEdit.h"
#include "editor/sDataGridModel.h"
#include "forms/sGridEditor.h"
#include "selection/ModelScopes.h"

#include "basis/FlagScope.h"
#include "selection/NodeTable.h"

#include "platform/dataset/MemTableTree.h"
#include "platform/dataset/ToolDataSetToString.h"
#include "platform/stream/ClassRegistry.h"

#include "basis/BasisDefs.h"
#include "basis/widgets/QtColor.h"
#include "basis/Codec.h"
#include "basis/widgets/QtColor.h"
#include "basis/MsgBox.h"
#include "basis/TextHelpers.h"
#include "basis/Names.h"
#include "forms/sGridUi.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QApplication>

using ds::Bookmark;
using ds::DataSetState;
using ds::FieldType;

namespace {

const QString NodeFilter = QStringLiteral("Visible = 'V'");
constexpr int DropDownRows = 20;

QString YesText()
{
    return TextById(QStringLiteral("JA"), QStringLiteral("sDataGrid_495"));
}

QString NoText()
{
    return TextById(QStringLiteral("NEIN"), QStringLiteral("sDataGrid_496"));
}

// The cell editor of each Button style.
int EditStyleOf(int buttonStyle)
{
    // Three styles share the pick list editor. They differ elsewhere: the yes/no style has a fixed
    // list, and the list-only style filters typed characters in FilterEditorKey.
    switch (buttonStyle) {
    case TsDatagrid::bsJaNein:
    case TsDatagrid::bsListOnly:
    case TsDatagrid::bsList: return esPickList;
    case TsDatagrid::bsDropDown: return esDropDown;
    case TsDatagrid::bsEllipsis: return esEllipsis;
    default: return esSimple;
    }
}

// Counterpart of EditStyleOf for the column and has to be kept in step with it: EllipsisClick goes
// by the button style of the column, OpenValueList by the style of the editor.
TsGridColumn::TColumnButtonStyleEh ColumnButtonOf(int buttonStyle)
{
    switch (buttonStyle) {
    case TsDatagrid::bsJaNein:
    case TsDatagrid::bsListOnly:
    case TsDatagrid::bsList: return TsGridColumn::cbsAuto;
    case TsDatagrid::bsDropDown: return TsGridColumn::cbsDropDown;
    case TsDatagrid::bsEllipsis: return TsGridColumn::cbsEllipsis;
    default: return TsGridColumn::cbsNone;
    }
}

// Empty lines at the end are dropped, those between entries stay: "A\r\n\r\nB\r\n" gives "A", ""
// and "B". In the pattern \r\n stands first, so that it counts as one break. An empty text gives
// an empty list.
QStringList ListLines(const QString& liste)
{
    QStringList lines = liste.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A field of the bound data set takes a text by its type; an empty text clears dates.
void WriteFieldText(ds::Field& field, const QString& text)
{
    // The conversions and the field may throw, and the callers here catch that and leave the field
    // as it is. For a Boolean just "1" means true, matching what FieldText returns.
    const FieldType type = field.DataType();
    if (ds::IsIntegerType(type))
        field.SetAsInteger(TextToInt(text));
    else if (ds::IsFloatType(type))
        field.SetAsFloat(TextToFloat(text));
    else if (ds::IsDateType(type)) {
        if (text.isEmpty())
            field.Clear();
        else
            field.SetAsDateTime(TextToDateTime(text));
    } else if (type == FieldType::Boolean)
        field.SetAsBoolean(text == QLatin1String("1"));
    else
        SetFieldText(field, text);
}

// The field's text as the grid compares and shows it (Booleans as "1" / "0").
QString FieldText(const ds::Field& field)
{
    // A null Boolean gives an empty text, which keeps it distinct from false, shown as "0".
    if (field.DataType() == FieldType::Boolean)
        return field.IsNull() ? QString() : (field.AsBoolean() ? QStringLiteral("1") : QStringLiteral("0"));
    return field.AsString();
}

// A dataset text has a header of name=code entries ended by the record mark.
bool IsDatasetText(const QString& text)
{
    // Looks at the first record alone: it must end with a record mark and hold at least one entry
    // with "=", as in "ID=I". ReadGriddefsFile uses this to turn away other files before loading
    // them.
    const qsizetype end = text.indexOf(RecordMark);
    if (end < 0)
        return false;
    const QString header = text.left(end);
    for (const QString& entry : header.split(FieldMark, Qt::SkipEmptyParts))
        if (entry.contains(QLatin1Char('=')))
            return true;
    return false;
}

} // namespace

// --- creation ------------------------------------------------------------------------------------

TsDatagrid::TsDatagrid(QWidget* parent)
    : QTreeView(parent), link_(std::make_unique<ds::FunctionDataLink>())
{
    // The construction order counts: the node table must exist before the model that shows it, and
    // the model before the selection model and the signal connections. The link's callbacks are
    // set near the end, when all they touch is in place.
    RegisterDataGridClass();
    CreateNodeTable();
    labelColumn_ = new TsGridColumn(this);
    labelColumn_->setObjectName(QStringLiteral("ColBezeichnung"));
    labelColumn_->SetFieldName(NodeFields::Bezeichnung);
    valueColumn_ = new TsGridColumn(this);
    valueColumn_->setObjectName(QStringLiteral("ColWert"));
    valueColumn_->SetFieldName(NodeFields::Wert);
    valueColumn_->SetColor(TsDatagridModel::ValueColour());
    valueColumn_->SetDropDownRows(DropDownRows);
    stream::SetTransient(labelColumn_);
    stream::SetTransient(valueColumn_);

    model_ = new TsDatagridModel(this);
    model_->SetTable(nodes_);
    model_->SetColumns({NodeFields::Bezeichnung, NodeFields::Wert});
    setModel(model_);
    // setSelectionModel does not delete the selection model it replaces, so the one made by
    // setModel is kept here and deleted after the exchange.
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
    // The corner that opens the designer lies in the header's viewport, whose mouse events reach
    // this class through eventFilter.
    header()->viewport()->installEventFilter(this);

    connect(model_, &ds::TreeTableModel::expansionChanged, this, &TsDatagrid::TableExpansionChanged);
    connect(model_, &ds::TreeTableModel::currentChanged, this, &TsDatagrid::FollowTableCurrent);
    // A reset clears the view's current index, so it is taken from the table again, and the
    // columns are fitted anew.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        FollowTableCurrent(model_->Current());
        FitColumns();
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) { ViewExpansionChanged(index, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) { ViewExpansionChanged(index, false); });

    // Changes in the bound data lead to a fresh copy into the rows; a request for pending input
    // writes the text of the open editor into its field.
    link_->onActiveChanged = [this] { RefreshBoundValues(); };
    link_->onDataSetChanged = [this] { RefreshBoundValues(); };
    link_->onUpdateData = [this] { UpdateBoundData(); };
    SyncExpansionFromTable();
}

TsDatagrid::~TsDatagrid()
{
    // Detaching the link first keeps its callbacks from running while the grid is being taken
    // apart.
    link_->SetDataSource(nullptr);
    // The view lets go of the model before the table goes.
    setModel(nullptr);
    // As a child object the model would otherwise be deleted by the base class, after the node
    // table, a member, is already gone.
    delete model_;
    model_ = nullptr;
    // Concerns the grid's own table; one passed to SetNodeTable is left as it is for its owner.
    if (ownNodes_->Active()) {
        ownNodes_->EmptyTable();
        ownNodes_->Close();
    }
}

void TsDatagrid::CreateNodeTable()
{
    // Fields, filter and tree settings are in place before the table opens. The tree links rows by
    // ID and Parent, and nodes start out expanded.
    ownNodes_ = std::make_unique<ds::MemTable>();
    nodes_ = ownNodes_.get();
    nodes_->setObjectName(QStringLiteral("NodeTable"));
    DefineNodeTableFields(nodes_->FieldDefs());
    nodes_->CreateTable();
    nodes_->SetFilter(NodeFilter);
    nodes_->Tree().SetDefaultExpanded(true);
    nodes_->Tree().Activate(NodeFields::ID, NodeFields::Parent);
    nodes_->Open();
    nodeSource_ = std::make_unique<ds::DataSource>(nodes_);
    InstallNodeTableRules();
}

void TsDatagrid::InstallNodeTableRules()
{
    // The rules hang on the grid's own table, so a table set through SetNodeTable does not get
    // them from here. BeforePost writes the value and notes the field in changedField_, and
    // AfterPost uses that note for the composite rows.
    ownNodes_->BeforePost.connect([this](ds::DataSet&) { PostingRule(); });
    ownNodes_->AfterPost.connect([this](ds::DataSet&) { ShowCompositeRows(); });
    // The bound record goes into edit state together with the node row, so that its state already
    // shows the edit before anything is posted.
    ownNodes_->BeforeEdit.connect([this](ds::DataSet&) {
        ds::DataSet* bound = BoundDataSet();
        if (bound && bound->Active() && bound->State() == DataSetState::Browse)
            bound->Edit();
    });
}

void TsDatagrid::PostingRule()
{
    // Rows of a text image bring their own IDs and must not be renumbered while they are loaded.
    if (loading_)
        return;
    // A new row gets its number, while a changed one passes its value on to the bound field.
    if (ownNodes_->State() == DataSetState::Insert)
        NumberNewNode(*ownNodes_);
    else if (ownNodes_->State() == DataSetState::Edit)
        WriteRowToBoundField();
}

void TsDatagrid::WriteRowToBoundField()
{
    // A row whose Feldname matches no field of the bound data set is stored in the grid alone.
    // Errors of the field are swallowed here, so the post of the node row still goes through.
    ds::DataSet* bound = BoundDataSet();
    if (!bound || !bound->Active())
        return;
    ds::Field* field = bound->FindField(ownNodes_->FieldByName(NodeFields::Feldname)->AsString());
    if (!field)
        return;
    try {
        if (bound->State() == DataSetState::Browse)
            bound->Edit();
        WriteFieldText(*field, ownNodes_->FieldByName(NodeFields::Wert)->AsString());
        // Set after the write, so a field that refused the value causes no update of the composite
        // rows.
        changedField_ = field->FieldName();
    } catch (const Exception&) {
        // The field keeps its value.
    }
}

void TsDatagrid::ShowCompositeRows()
{
    // Taken and cleared at once; otherwise a later post that changes no field would rebuild the
    // composite rows for the old one.
    const QString changed = changedField_;
    changedField_.clear();
    ds::DataSet* bound = BoundDataSet();
    if (changed.isEmpty() || !bound || !bound->Active())
        return;
    // Rows that stand for several fields show each one's value in brackets.
    const int feldname = ownNodes_->FieldIndex(NodeFields::Feldname);
    const int wert = ownNodes_->FieldIndex(NodeFields::Wert);
    ds::ControlsDisabler suspended(*ownNodes_);
    for (int row = 0; row < ownNodes_->StoredRowCount(); ++row) {
        // A composite row names its fields with commas. "A,B" with the values 12 and x shows
        // "[12][x]", and if B is empty, "[12]". Rows with a single name are left to
        // RefreshBoundValues.
        const QStringList names = ownNodes_->StoredValue(row, feldname).toString().split(QLatin1Char(','));
        if (names.size() < 2)
            continue;
        bool namesChanged = false;
        QString shown;
        for (const QString& name : names) {
            namesChanged = namesChanged || SameName(name.trimmed(), changed);
            const ds::Field* field = bound->FindField(name.trimmed());
            const QString value = field ? FieldText(*field) : QString();
            if (!value.isEmpty())
                shown += QLatin1Char('[') + value + QLatin1Char(']');
        }
        // The text is rebuilt for rows that name the changed field; others keep what they show.
        if (namesChanged)
            ownNodes_->SetStoredValue(row, wert, shown);
    }
}

// --- properties ------------------------------------------------------------------------------------

void TsDatagrid::SetNodeTable(ds::MemTable* table)
{
    // Null returns to the grid's own table. The open editor is closed before the switch because it
    // belongs to a node of the old table.
    ds::MemTable* next = table ? table : ownNodes_.get();
    if (next == nodes_)
        return;
    CloseCellEditor();
    nodes_ = next;
    // A filter that the table brings along is kept.
    if (nodes_->Filter().isEmpty())
        nodes_->SetFilter(NodeFilter);
    nodeSource_->SetDataSet(nodes_);
    model_->SetTable(nodes_);
    SyncExpansionFromTable();
    FollowTableCurrent(model_->Current());
}

void TsDatagrid::SetGriddefs(const QString& name)
{
    // While the form is being streamed in only the name is stored; loaded() reads the file once
    // the other properties are there.
    griddefs_ = name;
    if (!stream::IsLoading(this))
        LoadGriddefsFile();
}

void TsDatagrid::SetFiltered(bool filtered)
{
    // Remembered because loading an image and exporting set the table's filter again from this
    // value.
    filtered_ = filtered;
    nodes_->SetFiltered(filtered);
}

void TsDatagrid::SetFielddefs(const QStringList& lines)
{
    SetFielddefsText(lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Keeps the lines for FielddefsText and loads the rows, except during streaming, when loaded()
// decides which rows count. One empty piece after the last line break is dropped: "A\r\nB\r\n" is
// kept as "A" and "B" and comes back as the same text.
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

// With a null source BoundDataSet returns null, the refresh does nothing, and the rows keep the
// values they last showed.
void TsDatagrid::SetDataSource(ds::DataSource* source)
{
    boundSource_ = source;
    link_->SetDataSource(source);
    RefreshBoundValues();
}

ds::DataSet* TsDatagrid::BoundDataSet() const
{
    return boundSource_ ? boundSource_->GetDataSet() : nullptr;
}

TsGridColumn* TsDatagrid::Column(int col) const
{
    return col == LabelColumn ? labelColumn_ : col == ValueColumn ? valueColumn_ : nullptr;
}

// Missing stands for no name as well as for no such file, and both fall back to the streamed rows.
// After Failed there is no fallback: the rows were emptied and the user has seen the message.
void TsDatagrid::loaded()
{
    // A definition file wins over the rows the mask carried.
    if (ReadGriddefsFile() == GriddefsRead::Missing && !fielddefs_.isEmpty())
        LoadTextImage(FielddefsText());
}

// --- text image ------------------------------------------------------------------------------------

void TsDatagrid::LoadTextImage(const QString& image)
{
    // The editor is dropped first, since the node it edits is about to be replaced. The image then
    // goes one of two ways: into the grid's own table, or to OnsLoadImage if the table belongs to
    // somebody else.
    CloseCellEditor();
    if (!OwnsNodeTable()) {
        // The owner's numbering would renumber the rows of the image: it loads them.
        if (OnsLoadImage)
            OnsLoadImage(this, image);
        AfterImageLoaded();
        return;
    }
    try {
        // loading_ switches the posting rule off. The scopes end in reverse order, also after an
        // exception: first the tree is active again, then the controls are enabled, then the flag
        // falls, so viewers wake up to a complete tree.
        FlagScope loading(loading_);
        ds::ControlsDisabler suspended(*nodes_);
        if (nodes_->State() == DataSetState::Edit || nodes_->State() == DataSetState::Insert)
            nodes_->Cancel();
        // Appending with the tree view off keeps the load linear.
        nodes_->Tree().Deactivate();
        TreeReactivation reactivate(*nodes_);
        StringToMemTable(*nodes_, image, DatasetTextOptions{true, true});
    } catch (const Exception&) {
        // The reader keeps every complete row read so far.
    }
    // Runs after a failed read too, so the rows read up to then are shown under the current filter
    // setting.
    nodes_->SetFiltered(filtered_);
    nodes_->First();
    AfterImageLoaded();
}

void TsDatagrid::AfterImageLoaded()
{
    // Bound values are filled in before a row becomes current. The view then starts in the value
    // cell of the first row; with no rows nothing is selected.
    RefreshBoundValues();
    const QModelIndex first = model_->index(0, ValueColumn);
    if (first.isValid()) {
        FlagScope moving(movingTable_);
        setCurrentIndex(first);
    }
}

QString TsDatagrid::TextExport()
{
    // Exports the rows in stored form, including those the filter hides. The bookmark is taken
    // before filter and tree are switched off, because this moves the cursor, and it is used at
    // the end to return there if it is still valid.
    const Bookmark current = nodes_->GetBookmark();
    QString text;
    {
        ds::ControlsDisabler suspended(*nodes_);
        // An edit in progress belongs to the export, so it is posted, unlike in LoadTextImage,
        // which cancels it.
        if (nodes_->State() == DataSetState::Edit || nodes_->State() == DataSetState::Insert)
            nodes_->Post();
        nodes_->Tree().Deactivate();
        nodes_->SetFiltered(false);
        {
            TreeReactivation reactivate(*nodes_);
            text = DataSetToString(*nodes_, DatasetTextOptions{true, false});
        }
        // The filter returns after the inner block has switched the tree on again, and before the
        // cursor goes back to its row.
        nodes_->SetFiltered(filtered_);
        if (current != 0 && nodes_->BookmarkValid(current))
            nodes_->GotoBookmark(current);
    }
    return text;
}

QString TsDatagrid::GriddefsPath() const
{
    // The file lies under ExePath in "Grids"; without BasisDefs the ExePath part is empty.
    const QString exePath = BasisDefs ? BasisDefs->GetValue(QStringLiteral("ExePath")) : QString();
    return PathJoin(PathJoin(exePath, QStringLiteral("Grids")), griddefs_);
}

// A missing file counts as success here; false means that a file was there but could not be used.
bool TsDatagrid::LoadGriddefsFile()
{
    return ReadGriddefsFile() != GriddefsRead::Failed;
}

TsDatagrid::GriddefsRead TsDatagrid::ReadGriddefsFile()
{
    if (griddefs_.isEmpty())
        return GriddefsRead::Missing;
    const QString path = GriddefsPath();
    if (!QFileInfo::exists(path))
        return GriddefsRead::Missing;
    QFile file(path);
    // A directory of that name exists but is no file, so it is reported as unreadable rather than
    // missing.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        ShowGriddefsError(path, QStringLiteral("sDataGrid_497"));
        return GriddefsRead::Failed;
    }
    const QString text = AnsiToString(file.readAll());
    if (!IsDatasetText(text)) {
        ShowGriddefsError(path, QStringLiteral("sDataGrid_498"));
        return GriddefsRead::Failed;
    }
    SetFielddefsText(text);
    return GriddefsRead::Loaded;
}

void TsDatagrid::ShowGriddefsError(const QString& path, const QString& id)
{
    // Rows and definition lines are both cleared, so the grid does not go on showing rows that no
    // longer fit its Griddefs name. loading_ keeps the posting rule out meanwhile.
    fielddefs_.clear();
    {
        FlagScope loading(loading_);
        nodes_->EmptyTable();
    }
    const QString text = id == QLatin1String("sDataGrid_497")
                             ? QStringLiteral("Die Gitterdefinition '%s' kann nicht gelesen werden.")
                             : QStringLiteral("Die Datei '%s' enthält keine Gitterdefinition.");
    // The signal goes out before the message box, which waits for the user.
    emit griddefsFailed(TextByIdFmt(text, id, {path}, 0));
    MsgBox(QStringLiteral("!O"), QStringLiteral("Griddefs"), text, id, {path}, 0);
}

// --- rows --------------------------------------------------------------------------------------------

Bookmark TsDatagrid::CurrentNode() const
{
    // The value 0 stands for "no node" throughout this class; NodeText and DeleteCurrentRow test
    // for it.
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

bool TsDatagrid::GotoNode(Bookmark node)
{
    // A node without an index in the model gives false. Otherwise the nodes above it are expanded
    // first, because the view cannot show a row under a collapsed parent.
    const QModelIndex index = IndexOfNode(node);
    if (!index.isValid())
        return false;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        if (!isExpanded(up))
            expand(up);
    setCurrentIndex(index);
    // The move can fail on the table's side, where currentChanged turns the exception into a
    // message, so the result is read from the table.
    return CurrentNode() == node;
}

QString TsDatagrid::NodeText(Bookmark node, const QString& fieldName) const
{
    // While the node's row is being edited, its newest values are in the field buffer and not yet
    // in the stored row, so they are read from the fields. Node 0 or an unknown field name gives
    // an empty text.
    const int field = nodes_->FieldIndex(fieldName);
    if (node == 0 || field < 0)
        return QString();
    if (nodes_->State() == DataSetState::Edit && nodes_->GetBookmark() == node)
        return nodes_->Fields(field)->AsString();
    return ds::ValueToText(nodes_->Fields(field)->DataType(), nodes_->BookmarkValue(node, field));
}

int TsDatagrid::NodeStyle(Bookmark node) const
{
    // A number outside bsNone to bsEllipsis counts as bsNone, so callers can switch on the result.
    const int style = TextToInt(NodeText(node, NodeFields::Button));
    return style >= bsNone && style <= bsEllipsis ? style : bsNone;
}

bool TsDatagrid::NodeReadOnly(Bookmark node) const
{
    // Goes by the first letter: "J" and "ja" lock the node, while an empty text or "N" leaves it
    // open.
    return NodeText(node, NodeFields::ReadOnly).startsWith(QLatin1Char('J'), Qt::CaseInsensitive);
}

QStringList TsDatagrid::NodePickList(Bookmark node) const
{
    // The yes/no style ignores the node's Liste, and the drop-down style gets no entries at all.
    // RefreshBoundValues uses the same list to find the description of a stored code.
    switch (NodeStyle(node)) {
    case bsJaNein: return {YesText(), NoText()};
    case bsDropDown: return {};
    default: return ListLines(NodeText(node, NodeFields::Liste));
    }
}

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
    // The signal is sent before the checks, so listeners such as the designer's memos also hear of
    // moves that began in the view. After that just a move that began in the table has to be
    // carried over to the view.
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
    // Asks OnsSelectCell whether a cell may become current. ShownRowOf counts from 1 and the
    // handler gets a row counted from 0, so the third shown row is reported as 2. Without an
    // active tree the row of the index is used directly.
    escapeFlag_ = false;
    bool canSelect = true;
    // A move of the table's own cursor is shown, not asked about.
    if (OnsSelectCell && !followingTable_) {
        const int row = nodes_->Tree().Active() ? nodes_->Tree().ShownRowOf(NodeAt(index)) - 1 : index.row();
        OnsSelectCell(this, index.column(), row, canSelect);
    }
    return canSelect;
}

void TsDatagrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Carries a move made in the view over to the table. If the table led, it is already there and
    // nothing more is done.
    escapeFlag_ = false;
    QTreeView::currentChanged(current, previous);
    if (followingTable_ || !current.isValid())
        return;
    FlagScope moving(movingTable_);
    try {
        model_->SetCurrent(current);
    } catch (const Exception& error) {
        // Moving the cursor can fail in the table. The exception is shown here because it must not
        // pass through Qt's event handling.
        MsgBox(QStringLiteral("!O"), QString(), error.message());
    }
}

// This method and TableExpansionChanged are the two directions of one link. Each expansion raises
// a signal on the other side, and syncingExpansion_ ends the exchange after one step.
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

void TsDatagrid::SyncExpansionFromTable()
{
    // A view starts with its nodes collapsed, while the node table expands by default, so the
    // state of the top-level rows is copied when a table is attached.
    FlagScope syncing(syncingExpansion_);
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex index = model_->index(row, 0);
        setExpanded(index, model_->IsExpanded(index));
    }
}

// --- the cell editor ------------------------------------------------------------------------------------

bool TsDatagrid::CanShowEditor(const QModelIndex& index)
{
    // Editing is confined to the value column; there OnsEditShow may still refuse the editor.
    if (!index.isValid() || index.column() != ValueColumn)
        return false;
    bool enabled = true;
    if (OnsEditShow)
        OnsEditShow(this, index.column(), Column(index.column()), enabled);
    return enabled;
}

bool TsDatagrid::CanModify(const QModelIndex& index)
{
    // The node's read-only mark is tested after the handler and wins, so OnsEditModify can lock a
    // value but cannot unlock one.
    bool enabled = true;
    if (OnsEditModify)
        OnsEditModify(this, index.column(), Column(index.column()), enabled);
    if (index.column() == ValueColumn && NodeReadOnly(NodeAt(index)))
        enabled = false;
    return enabled;
}

bool TsDatagrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Repeats the trigger test of the base class, so that OnsEditShow is asked when an editor
    // would really open and not for each event that passes through here.
    const bool opens = trigger == AllEditTriggers || (editTriggers() & trigger);
    if (opens && index.isValid() && !EditorShowing() && !CanShowEditor(index))
        return false;
    return QTreeView::edit(index, trigger, event);
}

// Sets up an editor that is about to open. Button and Liste are read into local copies that
// OnsEditButtonstyle may change for this opening, and the node row keeps its own. For this reason
// the style is worked out here again instead of by NodeStyle and NodePickList.
void TsDatagrid::PrepareEditor(TsInplaceEdit& editor, const QModelIndex& index)
{
    const Bookmark node = NodeAt(index);
    QString button = NodeText(node, NodeFields::Button);
    QString liste = NodeText(node, NodeFields::Liste);
    if (OnsEditButtonstyle)
        OnsEditButtonstyle(valueColumn_, button, liste);
    int style = TextToInt(button);
    if (style < bsNone || style > bsEllipsis)
        style = bsNone;
    const QStringList pickList = style == bsJaNein ? QStringList{YesText(), NoText()}
                                 : style == bsDropDown ? QStringList{}
                                                       : ListLines(liste);
    valueColumn_->SetButtonStyle(ColumnButtonOf(style));
    // Without a button the list stays empty even if Liste holds text.
    valueColumn_->SetPickList(style == bsNone ? QStringList{} : pickList);
    // Kept for the time the editor is open: FilterEditorKey goes by this style, and CommitEditor
    // by editorMask_.
    editorStyle_ = style;
    editor.SetEditStyle(EditStyleOf(style));
    editor.SetPickList(valueColumn_->PickList());
    editor.SetDropDownRows(DropDownRows);
    editorMask_ = ConvertEditMask(NodeText(node, NodeFields::Format));
    ApplyEditMask(editor, editorMask_);
    editor.setReadOnly(!CanModify(index));
    QPalette look = editor.palette();
    look.setColor(QPalette::Base, HighlightColor());
    editor.setPalette(look);
    editor.setAutoFillBackground(true);
    editor.installEventFilter(this);
    connect(&editor, &TsInplaceEdit::ellipsisClicked, this, [this] {
        // After the click has ended, so that a dialog opened by the handler does not
        // run inside the button's mouse handling.
        QMetaObject::invokeMethod(this, [this] { RunUserCommand([this] { EllipsisClick(); }); }, Qt::QueuedConnection);
    });
}

// Stores the editor's text in its node. A text equal to StartText is not written, so opening and
// leaving a cell changes nothing, and since StartText is renewed after a successful write, a
// second commit of the same text does nothing either.
void TsDatagrid::CommitEditor(TsInplaceEdit& editor, const QModelIndex& index)
{
    if (editor.isReadOnly())
        return;
    // With an input mask the displayed text contains the mask's own characters, so the value has
    // to be extracted from it.
    QString text = editorMask_.kind == TEditMask::Kind::InputMask ? MaskedValue(editorMask_, editor.displayText())
                                                                  : editor.text();
    if (text == editor.StartText)
        return;
    // The handler runs before the text is stored, after the check for changes.
    if (OnsFieldUpdate)
        OnsFieldUpdate(&editor, nodes_, text);
    // Looked up before the write, which may alter the table and leave the index pointing
    // elsewhere.
    const Bookmark node = NodeAt(index);
    if (model_->setData(index, text, Qt::EditRole)) {
        editor.StartText = text;
        emit valueCommitted(node, text);
    }
}

void TsDatagrid::CloseCellEditor()
{
    // The rows are replaced under it: what it holds is dropped.
    if (TsInplaceEdit* editor = CellEditor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

TsInplaceEdit* TsDatagrid::CellEditor() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? qobject_cast<TsInplaceEdit*>(indexWidget(index)) : nullptr;
}

bool TsDatagrid::EditorShowing() const
{
    return state() == QAbstractItemView::EditingState;
}

bool TsDatagrid::ShowValueEditor()
{
    if (EditorShowing())
        return true;
    QModelIndex index = currentIndex();
    if (!index.isValid())
        return false;
    // The editor opens in the value column, so the current cell is moved there if it is the label.
    // AllEditTriggers opens it whatever triggers are set, though OnsEditShow can still refuse.
    index = index.siblingAtColumn(ValueColumn);
    if (index != currentIndex())
        setCurrentIndex(index);
    return edit(index, AllEditTriggers, nullptr) && EditorShowing();
}

void TsDatagrid::OpenValueList()
{
    TsInplaceEdit* editor = CellEditor();
    if (!editor || !EditorShowing())
        return;
    // An ellipsis has no list, so its button is clicked instead; a simple editor has nothing to
    // open.
    if (editor->EditStyle() == esEllipsis)
        editor->EditButtonClick();
    else if (editor->EditStyle() != esSimple)
        editor->OpenList();
}

bool TsDatagrid::HasDialogValue(Bookmark node) const
{
    // For such a node Liste carries parameters instead of pick entries, and a non-empty "Dialog"
    // among them asks for the service call in EllipsisClick.
    return !GetParamValue(NodeText(node, NodeFields::Liste), QStringLiteral("Dialog")).isEmpty();
}

void TsDatagrid::EllipsisClick()
{
    // The grid's own handler comes first, then the dialog service if the column has an ellipsis
    // and the node names a dialog. The current node is read after the handler, which may have
    // moved it.
    TsInplaceEdit* editor = CellEditor();
    QString scratch;
    if (OnsButtonClick)
        OnsButtonClick(editor, nodes_, scratch);
    const Bookmark node = CurrentNode();
    if (valueColumn_->ButtonStyle() == TsGridColumn::cbsEllipsis && HasDialogValue(node)) {
        ServiceRequest request;
        request.component = this;
        request.persistent = valueColumn_;
        request.dataSet = BoundDataSet();
        request.name = QStringLiteral("kxGridBtn.dll");
        request.flag = true;
        QString result;
        if (BasisDefs)
            BasisDefs->RequestService(request, result);
        // The service was given the bound data set and may have changed it, so the rows are filled
        // again.
        RefreshBoundValues();
    }
}

QColor TsDatagrid::HighlightColor() const
{
    const QString setting = BasisDefs ? BasisDefs->GetValue(QStringLiteral("StdHighColor")) : QString();
    return ToQColor(TextToColor(setting, clLime));
}

TsDatagrid::CellLook TsDatagrid::CellParams(const QModelIndex& index, int state) const
{
    CellLook look{model_->OwnFont(index), model_->OwnBackground(index)};
    // The call is qualified with the base class to get past the model's own data(), which returns
    // the text as shown.
    if (OnGetCellParams && index.isValid()) {
        // The cell's stored text; the shown one (brackets, first line) is the model's.
        TsCellParams params{index.row(), index.column(), model_->ds::TreeTableModel::data(index).toString(),
                            palette().color(QPalette::WindowText), model_->NodeOf(index)};
        OnGetCellParams(const_cast<TsDatagrid*>(this), Column(index.column()), look.font, look.background, state,
                        params);
    }
    return look;
}

bool TsDatagrid::FilterEditorKey(TsInplaceEdit& editor, QKeyEvent* event)
{
    // True means that the key is swallowed. Keys that give no single printable character, such as
    // arrows or Backspace, and keys with Ctrl pass.
    const QString typed = event->text();
    if (typed.size() != 1 || typed.at(0).unicode() < 32 || event->modifiers().testFlag(Qt::ControlModifier))
        return false;
    const QChar ch = typed.at(0);
    // Under an ellipsis the two signs are kept out of the text; keyPressEvent treats them the same
    // way while no editor is open.
    if (editorStyle_ == bsEllipsis)
        return ch == QLatin1Char('+') || ch == QLatin1Char('-');
    if (editorStyle_ != bsListOnly || editor.PickList().isEmpty() || editor.isReadOnly())
        return false;
    // Typing replaces a selection, so its start is the place where the character will land. A
    // character passes if some entry has it at that place: with "0 A" and "1 B" and the caret at
    // 0, "1" passes and "2" does not. The comparison is case-sensitive and ignores the text before
    // the caret.
    const int caret = editor.hasSelectedText() ? editor.selectionStart() : editor.cursorPosition();
    for (const QString& entry : editor.PickList())
        if (caret < entry.size() && entry.at(caret) == ch)
            return false;
    return true;
}

void TsDatagrid::MoveToNextRow()
{
    // On the last row the cursor cannot go further down and nothing happens.
    const QModelIndex next = moveCursor(MoveDown, Qt::NoModifier);
    if (next.isValid() && next.siblingAtColumn(0) != currentIndex().siblingAtColumn(0))
        setCurrentIndex(next.siblingAtColumn(ValueColumn));
}

bool TsDatagrid::eventFilter(QObject* watched, QEvent* event)
{
    // Keys of the open editor arrive here because PrepareEditor installed the filter. Enter is not
    // consumed: the move to the next row is queued and runs after the key's normal handling. While
    // the list is showing, Enter belongs to the list.
    if (auto* editor = qobject_cast<TsInplaceEdit*>(watched); editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (FilterEditorKey(*editor, key))
            return true;
        // Enter works as Tab: the value is stored, then the next row is current.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !editor->ListShowing())
            QMetaObject::invokeMethod(this, [this] { RunUserCommand([this] { MoveToNextRow(); }); }, Qt::QueuedConnection);
    }
    // The top-left corner: the header above the tree's indentation.
    if (watched == header()->viewport() && designer_) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The press is swallowed, so the header does not act on it as well. It just arms the
            // corner; the designer opens on release.
            cornerPressed_ = mouse->button() == Qt::LeftButton && mouse->position().x() < indentation();
            if (cornerPressed_)
                return true;
        } else if (event->type() == QEvent::MouseButtonRelease && cornerPressed_) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            cornerPressed_ = false;
            // Releasing the button outside the corner cancels the click. The designer is started
            // through the queue, so its modal loop does not run inside this event filter.
            if (mouse->position().x() < indentation() && mouse->position().y() >= 0 &&
                mouse->position().y() < header()->height()) {
                QMetaObject::invokeMethod(this, [this] { RunUserCommand([this] { RunDesigner(); }); }, Qt::QueuedConnection);
                return true;
            }
        }
    }
    return QTreeView::eventFilter(watched, event);
}

// --- keys and mouse ----------------------------------------------------------------------------------------

bool TsDatagrid::HandleEscape(QKeyEvent* event)
{
    // False hands the key to the base class. Otherwise the first Escape is merely noted in
    // escapeFlag_, and a second one directly after it is passed to the form. Another key, a mouse
    // press or a change of cell clears the note, and the count starts again.
    if (EditorShowing())
        return false;
    ds::DataSet* bound = BoundDataSet();
    // The bound data set decides if it is active, otherwise the node table. While it is being
    // edited, Escape is not taken here.
    ds::DataSet* data = bound && bound->Active() ? bound : nodes_;
    QWidget* form = window();
    if (data->State() != DataSetState::Browse || !form || form == this || form->property("KeyPreview").toBool())
        return false;
    event->accept();
    if (!escapeFlag_) {
        escapeFlag_ = true;
        return true;
    }
    escapeFlag_ = false;
    // Posted rather than sent, so that the form, which may close on it, acts after this handler
    // has returned.
    QCoreApplication::postEvent(form, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    return true;
}

void TsDatagrid::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Keys of the numeric pad carry an extra modifier that would make the comparisons below fail.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Down && mods == Qt::AltModifier) || (key == Qt::Key_F4 && mods == Qt::NoModifier)) {
        if (ShowValueEditor())
            OpenValueList();
        event->accept();
        return;
    }
    if (key == Qt::Key_Delete && mods == Qt::ControlModifier && allowDelete_ && !EditorShowing()) {
        DeleteCurrentRow();
        event->accept();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !EditorShowing()) {
        MoveToNextRow();
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        if (!HandleEscape(event))
            QTreeView::keyPressEvent(event);
        return;
    }
    // QTreeView opens and closes nodes with these keys. That is wanted for nodes with children; an
    // ellipsis node swallows them, and a node without children passes them around QTreeView, so
    // that they can start the editor.
    if (key == Qt::Key_Plus || key == Qt::Key_Minus) {
        const Bookmark node = CurrentNode();
        if (NodeStyle(node) == bsEllipsis) {
            event->accept();
            return;
        }
        const QModelIndex first = currentIndex().siblingAtColumn(0);
        if (!model_->hasChildren(first)) {
            // A value is being typed, not a node opened.
            QAbstractItemView::keyPressEvent(event);
            return;
        }
    }
    if (key != Qt::Key_Escape)
        escapeFlag_ = false;
    QTreeView::keyPressEvent(event);
}

void TsDatagrid::DeleteCurrentRow()
{
    // Asks before deleting, and any answer but yes leaves the rows alone. Errors from the table
    // are shown instead of leaving the key handler.
    const Bookmark node = CurrentNode();
    if (node == 0 || !allowDelete_)
        return;
    if (MsgBox(QStringLiteral("_JN?"), QStringLiteral("LÖSCHEN"), QStringLiteral("Datensatz löschen ?"),
               QStringLiteral("snavbar_936")) != mrYes)
        return;
    try {
        // Its rows below go with it, so that no row is left without its parent.
        nodes_->Tree().DeleteDescendants(node);
        nodes_->Delete();
    } catch (const Exception& error) {
        MsgBox(QStringLiteral("!O"), QString(), error.message());
    }
}

void TsDatagrid::mousePressEvent(QMouseEvent* event)
{
    escapeFlag_ = false;
    CancelRecordMove();
    const QModelIndex index = indexAt(event->position().toPoint());
    // A press on a label merely arms a move, which OnsStartMove may refuse. The base class still
    // gets the event, so the pressed row becomes current either way.
    if (event->button() == Qt::LeftButton && recordMoving_ && index.isValid() && index.column() == LabelColumn &&
        !EditorShowing()) {
        const Bookmark node = NodeAt(index);
        if (!OnsStartMove || OnsStartMove(this, node)) {
            moveTracking_ = true;
            movePressPos_ = event->position().toPoint();
            moveNode_ = node;
        }
    }
    QTreeView::mousePressEvent(event);
}

void TsDatagrid::mouseMoveEvent(QMouseEvent* event)
{
    if (!moveTracking_) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    // The cursor stays on the row being moved; no selection follows the mouse.
    const QPoint pos = event->position().toPoint();
    // Up to the system's drag distance this still counts as a click. Once dragging has begun, the
    // distance no longer matters, so the pointer may return to its start.
    if (!moveDragging_ && (pos - movePressPos_).manhattanLength() < QApplication::startDragDistance())
        return;
    moveDragging_ = true;
    MoveTargetAt(pos, moveTargetRow_, moveLevel_);
    // Tests the move without making it; the result picks the pointer shape and the colour of the
    // line in paintEvent.
    moveAllowed_ = AskMove(true);
    viewport()->setCursor(moveAllowed_ ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
    viewport()->update();
    event->accept();
}

void TsDatagrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (!moveTracking_) {
        QTreeView::mouseReleaseEvent(event);
        return;
    }
    const bool dragged = moveDragging_;
    if (dragged) {
        // The target is worked out again for the point of release, which may differ from the last
        // mouse move. CancelRecordMove has to come after AskMove, which still needs moveNode_.
        MoveTargetAt(event->position().toPoint(), moveTargetRow_, moveLevel_);
        AskMove(false);
    }
    CancelRecordMove();
    // Without a drag it was a plain click, and the base class finishes it.
    if (!dragged)
        QTreeView::mouseReleaseEvent(event);
}

void TsDatagrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    CancelRecordMove();
    QTreeView::mouseDoubleClickEvent(event);
}

void TsDatagrid::CancelRecordMove()
{
    const bool wasDragging = moveDragging_;
    moveTracking_ = false;
    moveDragging_ = false;
    moveNode_ = 0;
    if (wasDragging) {
        viewport()->unsetCursor();
        viewport()->update();
    }
}

bool TsDatagrid::AskMove(bool checkOnly)
{
    // A mere test is refused while a row is being edited, so dragging does not post anything. The
    // real move posts the row first.
    if (moveNode_ == 0 || (nodes_->State() != DataSetState::Browse && checkOnly))
        return false;
    const std::vector<Bookmark> moved = {moveNode_};
    const Bookmark node = moveNode_;
    bool done = false;
    try {
        if (!checkOnly && nodes_->State() != DataSetState::Browse)
            nodes_->Post();
        // A handler replaces the tree's own move completely and has to honour checkOnly itself.
        done = OnMoveRecords ? OnMoveRecords(this, moved, moveTargetRow_, moveLevel_, checkOnly)
                             : nodes_->Tree().MoveRecords(moved, moveTargetRow_, moveLevel_, checkOnly);
    } catch (const Exception& error) {
        MsgBox(QStringLiteral("!O"), QString(), error.message());
        return false;
    }
    if (done && !checkOnly)
        GotoNode(node);
    return done;
}

void TsDatagrid::MoveTargetAt(const QPoint& pos, int& targetRow, int& level) const
{
    // The target is the shown row, counted from 1, before which the record would go. With five
    // rows, the lower half of row 3 gives 4, and the empty area below gives 6.
    const ds::MemTableTree& tree = nodes_->Tree();
    const QModelIndex index = indexAt(pos).siblingAtColumn(LabelColumn);
    if (!index.isValid()) {
        targetRow = nodes_->RecordCount() + 1;
    } else {
        targetRow = tree.ShownRowOf(NodeAt(index));
        if (pos.y() > visualRect(index).center().y())
            ++targetRow;
    }
    // The level follows the mouse across the tree's indentation.
    const int x = pos.x() - header()->sectionViewportPosition(LabelColumn);
    // With an indentation of 20, x = 50 gives level 2, and x = 10 is raised to level 1. The inner
    // max avoids a division by zero.
    level = std::max(1, x / std::max(1, indentation()));
}

void TsDatagrid::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    if (!moveDragging_)
        return;
    // Where the rows would go: a line above the target row, indented to its level.
    const ds::MemTableTree& tree = nodes_->Tree();
    const int count = nodes_->RecordCount();
    int y = 0;
    // A target past the last row has no row of its own, so the line goes below the last one; with
    // no rows it stays at the top.
    if (moveTargetRow_ <= count) {
        y = visualRect(IndexOfNode(tree.ShownRowNode(moveTargetRow_), LabelColumn)).top();
    } else if (count > 0) {
        y = visualRect(IndexOfNode(tree.ShownRowNode(count), LabelColumn)).bottom() + 1;
    }
    QPainter painter(viewport());
    painter.setPen(QPen(moveAllowed_ ? palette().color(QPalette::Highlight) : QColor(Qt::red), 2));
    const int left = header()->sectionViewportPosition(LabelColumn) + moveLevel_ * indentation();
    painter.drawLine(left, y, viewport()->width(), y);
}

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

void TsDatagrid::FitColumns()
{
    // The columns share the width until the user sizes the label column himself.
    const int width = viewport()->width();
    // Skipped before the view has a width and once the user has dragged the label column.
    if (!autoFit_ || width <= 0 || labelSizedByUser_)
        return;
    // The flag keeps this resize from being taken for one made by the user. At a width of 400 the
    // label gets 180, and the stretched last section takes the rest.
    FlagScope fitting(fittingColumns_);
    header()->resizeSection(LabelColumn, width * 45 / 100);
}

// --- bound mode ------------------------------------------------------------------------------------------

void TsDatagrid::RefreshBoundValues()
{
    // Copies the bound record's values into the rows. It uses SetStoredValue instead of Edit and
    // Post, so the posting rule does not write them straight back. refreshing_ stops a refresh
    // from starting another.
    ds::DataSet* bound = BoundDataSet();
    if (refreshing_ || !bound || !bound->Active() || !nodes_->Active())
        return;
    // A row being edited holds input that a refresh would overwrite.
    if (nodes_->State() == DataSetState::Edit || nodes_->State() == DataSetState::Insert)
        return;
    FlagScope refreshing(refreshing_);
    const int feldname = nodes_->FieldIndex(NodeFields::Feldname);
    const int wert = nodes_->FieldIndex(NodeFields::Wert);
    const Bookmark current = nodes_->GetBookmark();
    {
        ds::ControlsDisabler suspended(*nodes_);
        for (int row = 0; row < nodes_->StoredRowCount(); ++row) {
            const ds::Field* field = bound->FindField(nodes_->StoredValue(row, feldname).toString());
            if (!field)
                continue;
            const QString fieldText = FieldText(*field);
            QString value = nodes_->StoredValue(row, wert).toString();
            // The current row takes the field's text as it is. In other rows a value that already
            // begins with that text is kept, together with its description.
            if (nodes_->StoredBookmark(row) == current && !loading_)
                value = fieldText;
            const qsizetype length = fieldText.size();
            // With a field text of "3", a stored "3 PICKLISTE" stays, while "1 JA/NEIN" is
            // replaced by the first pick list entry that begins with "3", or by plain "3" if there
            // is none. An empty field clears the value.
            if (length > 0 && value.left(length) != fieldText) {
                value = fieldText;
                // A stored code shows with its description.
                for (const QString& entry : NodePickList(nodes_->StoredBookmark(row)))
                    if (entry.left(length) == fieldText) {
                        value = entry;
                        break;
                    }
            } else if (length == 0) {
                value.clear();
            }
            if (value != nodes_->StoredValue(row, wert).toString())
                nodes_->SetStoredValue(row, wert, value);
        }
    }
    viewport()->update();
}

void TsDatagrid::WriteDefaults()
{
    // Writes the Vorgabe of the rows into the bound record, over what its fields hold; rows
    // without a field name or a default are passed over. The record is left in edit state, and
    // posting it is up to the caller.
    ds::DataSet* bound = BoundDataSet();
    if (!bound || !bound->Active())
        return;
    if (bound->State() == DataSetState::Browse)
        bound->Edit();
    const int feldname = nodes_->FieldIndex(NodeFields::Feldname);
    const int vorgabe = nodes_->FieldIndex(NodeFields::Vorgabe);
    for (int row = 0; row < nodes_->StoredRowCount(); ++row) {
        const QString name = nodes_->StoredValue(row, feldname).toString();
        const QString value = nodes_->StoredValue(row, vorgabe).toString();
        if (name.isEmpty() || value.isEmpty())
            continue;
        if (ds::Field* field = bound->FindField(name)) {
            try {
                WriteFieldText(*field, value);
            } catch (const Exception&) {
                // The field keeps its value.
            }
        }
    }
    RefreshBoundValues();
}

void TsDatagrid::UpdateBoundData()
{
    // Called through the link for input that is still in the open editor. The text goes straight
    // to the field, past the node row, and is not written if the field already has it, so the
    // record is not touched without need.
    ds::DataSet* bound = BoundDataSet();
    TsInplaceEdit* editor = CellEditor();
    if (!bound || !bound->Active() || !editor || !EditorShowing())
        return;
    ds::Field* field = bound->FindField(NodeText(CurrentNode(), NodeFields::Feldname));
    if (!field || editor->text() == FieldText(*field))
        return;
    try {
        WriteFieldText(*field, editor->text());
    } catch (const Exception&) {
        // The field keeps its value.
    }
}

// --- designer -------------------------------------------------------------------------------------------

bool TsDatagrid::RunDesigner()
{
    // The designer works on its own copy of the rows, so cancelling leaves this grid unchanged.
    // After OK its export becomes the new definition, which reloads the rows and fills in the
    // bound values again.
    TDataEdit designer(this);
    designer.TakeGrid(*this);
    if (designer.exec() != QDialog::Accepted)
        return false;
    SetFielddefsText(designer.Rows()->TextExport());
    setFont(designer.Rows()->font());
    return true;
}

void RegisterDataGridClass()
{
    // Every grid calls this from its constructor, so a class that is already registered must be
    // left alone.
    if (!stream::FindClass(u"TsDatagrid"))
        stream::RegisterClass<TsDatagrid>();
}
