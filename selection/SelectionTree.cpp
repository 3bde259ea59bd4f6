// The tree of the current selection: the node table, its posting rule, the group
// nodes, the AND/OR prefixes of condition labels and the membership tests.

#include "selection/SelectionModel.h"

#include "platform/dataset/DataSource.h"

#include "selection/ConditionLabels.h"
#include "selection/ModelScopes.h"
#include "selection/NodeTable.h"
#include "selection/SelectionFiles.h"
#include "selection/SqlConditionReader.h"

#include "platform/dataset/ToolDataSetToString.h"

#include "basis/Exceptions.h"
#include "basis/TextHelpers.h"
#include "basis/TextIds.h"

#include <QHash>

using ds::Bookmark;
using ds::DataSetState;

// The initializers follow declaration order, so Words is read before the host parameters are
// stored and the three tables are created. The node and selection tables leave here open, while
// the scratch table gets no more than its name.
TSelectionModel::TSelectionModel(THostParams hostParams)
    : Words(TSelectionWords::Read()),
      hostParams_(std::move(hostParams)),
      nodes_(std::make_unique<ds::MemTable>()),
      selections_(std::make_unique<ds::MemTable>()),
      scratch_(std::make_unique<ds::MemTable>())
{
    // The field definitions must stand before CreateTable builds the columns. The tree view is
    // activated on the ID and Parent fields before Open, and the posting rule and the watch are
    // connected last, on a table that is already open.
    nodes_->setObjectName(QStringLiteral("NodeTable"));
    DefineNodeTableFields(nodes_->FieldDefs());
    nodes_->CreateTable();
    nodes_->Tree().SetDefaultExpanded(true);
    nodes_->Tree().Activate(NodeFields::ID, NodeFields::Parent);
    nodes_->Open();
    InstallPostingRule();
    WatchNodes();

    selections_->setObjectName(QStringLiteral("TA_Selektion"));
    DefineSelectionListFields(selections_->FieldDefs());
    selections_->CreateTable();
    selections_->Open();

    scratch_->setObjectName(QStringLiteral("TA_tmp"));
}

// Cuts the callbacks that lead back into this model while its members still exist. FieldList is
// declared before Changed and so is destroyed after it; a notice from the list at that moment
// would call an event that is gone.
TSelectionModel::~TSelectionModel()
{
    DetachListHandlers();
    FieldList.OnChanged.call = nullptr;
    nodeWatch_.reset();
}

// Links the node table to Changed through a data source and a data link. The arguments of the
// individual notices are dropped, so a listener learns that something happened but not what.
void TSelectionModel::WatchNodes()
{
    nodeSource_ = std::make_unique<ds::DataSource>(nodes_.get());
    nodeWatch_ = std::make_unique<ds::FunctionDataLink>();
    const auto changed = [this] { Changed(); };
    nodeWatch_->onActiveChanged = changed;
    nodeWatch_->onDataSetChanged = changed;
    nodeWatch_->onLayoutChanged = changed;
    nodeWatch_->onRecordChanged = [this](ds::Field*) { Changed(); };
    nodeWatch_->onDataSetScrolled = [this](int) { Changed(); };
    // The source is attached after the callbacks are set, so that nothing the link reports from
    // here on is lost.
    nodeWatch_->SetDataSource(nodeSource_.get());
    FieldList.OnChanged.call = changed;
}

// ------------------------------------------------------------------ numbering

void TSelectionModel::InstallPostingRule()
{
    // Numbers a record in insert state alone: an edited node keeps its ID, on which its children's
    // Parent values depend. While SetFielddefs reads an image, loadingImage_ switches the
    // numbering off, because the image brings its own IDs and Parent values that refer to them.
    nodes_->BeforePost.connect([this](ds::DataSet& table) {
        if (table.State() == DataSetState::Insert && !loadingImage_)
            NumberNewNode();
    });
}

// The member hides the free function of the same name, hence the leading colons.
void TSelectionModel::NumberNewNode()
{
    ::NumberNewNode(*nodes_);
}

// The ID set here is provisional: Post runs the BeforePost rule, which numbers the inserted record
// anew. Callers that need the ID must therefore read it from the current record afterwards, as
// NewTree does.
void TSelectionModel::AddNode(int id, int parent, const QString& bezeichnung, const QString& feldname,
                              const QString& wert, const QString& readonlyFlag)
{
    ds::MemTable& table = *nodes_;
    table.Append();
    try {
        table.FieldByName(NodeFields::ID)->SetAsInteger(id);
        table.FieldByName(NodeFields::Parent)->SetAsInteger(parent);
        SetFieldText(*table.FieldByName(NodeFields::Bezeichnung), bezeichnung);
        SetFieldText(*table.FieldByName(NodeFields::Feldname), feldname);
        SetFieldText(*table.FieldByName(NodeFields::Wert), wert);
        SetFieldText(*table.FieldByName(NodeFields::ReadOnly), readonlyFlag);
        SetFieldText(*table.FieldByName(NodeFields::Visible), QStringLiteral("V"));
        table.Post();
    } catch (...) {
        // Leaves insert state before the exception goes on, so that no half-filled node stays
        // pending in the table.
        table.Cancel();
        throw;
    }
}

// The counters' values are kept as text in each group's Feldname, while the ID comes from the
// posting rule. If the groups are numbered 1, 2 and 3, SettingsKey ends as 4, which are the
// numbers UseStoredTreeNumbers sets.
void TSelectionModel::NewTree()
{
    nodes_->EmptyTable();
    const QString yes = QStringLiteral("JA");
    AddNode(SettingsKey, 0, QStringLiteral("Einstellungen"), QString::number(SettingsKey), QString(), yes);
    // AddNode leaves the cursor on the posted node, so the current record holds the final ID. It
    // has to be read before the next AddNode moves on.
    SettingsGroupId = nodes_->FieldByName(NodeFields::ID)->AsInteger();
    AddNode(NextConditionKey, 0, QStringLiteral("Selektion"), QString::number(NextConditionKey), QString(), yes);
    ConditionGroupId = nodes_->FieldByName(NodeFields::ID)->AsInteger();
    AddNode(NextSortKey, 0, QStringLiteral("Sortierung"), QString::number(NextSortKey), QString(), yes);
    SortGroupId = nodes_->FieldByName(NodeFields::ID)->AsInteger();
    // The counters are reset after the three calls above have used their old values.
    NextConditionKey = 2000;
    SettingsKey = SortGroupId + 1;
    NextSortKey = 1000;
}

// Sets fixed numbers without looking at the tree, so it suits trees whose groups have the IDs 1, 2
// and 3. The group lookups of this class go by these IDs.
void TSelectionModel::UseStoredTreeNumbers()
{
    SettingsGroupId = 1;
    ConditionGroupId = 2;
    SortGroupId = 3;
    SettingsKey = 4;
    NextConditionKey = 2000;
    NextSortKey = 1000;
}

// ------------------------------------------------------------------ nodes

Bookmark TSelectionModel::FindNodeById(int id) const
{
    return Tree().FindNode(id);
}

int TSelectionModel::NodeId(Bookmark node) const
{
    return TextToInt(NodeText(node, NodeFields::ID));
}

QString TSelectionModel::NodeText(Bookmark node, const QString& field) const
{
    // Reads through the bookmark rather than the current record, so walking the tree with this
    // method leaves the cursor where it is.
    const int index = nodes_->FieldIndex(field);
    if (node == 0 || index < 0)
        return QString();
    return ds::ValueToText(nodes_->Fields(index)->DataType(), nodes_->BookmarkValue(node, index));
}

// Writes straight to the node's stored position instead of using Edit and Post on the current
// record, so the cursor need not be on the node. An unknown field or a node without a stored
// position is passed over silently.
void TSelectionModel::SetNodeValue(Bookmark node, const QString& field, const QString& value)
{
    const int index = nodes_->FieldIndex(field);
    const int position = nodes_->StoredPosition(node);
    if (index < 0 || position < 0)
        return;
    const ds::Field* f = nodes_->Fields(index);
    // Text for a sized string field is cut to fit: with size 10, a text of 12 characters keeps its
    // first 10. Memo fields and fields of size 0 take the value whole.
    const bool cut = f->DataType() == ds::FieldType::String && f->Size() > 0 && value.size() > f->Size();
    nodes_->SetStoredValue(position, index, cut ? value.left(f->Size()) : value);
}

bool TSelectionModel::GotoNode(Bookmark node)
{
    // Shown rows count from 1, so 0 or less means the node has no row at present. Being on the row
    // already counts as success without a move.
    const int row = Tree().ShownRowOf(node);
    if (row <= 0)
        return false;
    if (nodes_->RecNo() != row)
        nodes_->SetRecNo(row);
    return true;
}

// Example: node 5 lies below group 2 and node 7 below node 5. For the row of node 7, the deep test
// is true for 7, 5 and 2, the other one for 5 alone. A top-level row is compared by its own ID, as
// it has no parent node.
bool TSelectionModel::IsInGroup(int row, int id, bool deep) const
{
    const Bookmark node = Tree().ShownRowNode(row);
    if (node == 0)
        return false;
    if (deep) {
        for (Bookmark n = node; n != 0; n = Tree().ParentOf(n))
            if (NodeId(n) == id)
                return true;
        return false;
    }
    const Bookmark parent = Tree().ParentOf(node);
    return NodeId(parent != 0 ? parent : node) == id;
}

// BuildWhereSql and BuildGroupWhereSql call this before they walk the tree. Looking at the
// top-level nodes is enough, because a broken link or a cycle always brings one of its nodes up
// there. A missing parent throws at once; cycles are collected and reported together.
void TSelectionModel::CheckParentLinks() const
{
    // The tree shows a node whose parent is no node, and one node of each cycle, at
    // the top, although it names a parent; the rest of a cycle hangs below it.
    const int parentIndex = nodes_->FieldIndex(NodeFields::Parent);
    if (parentIndex < 0)
        return;
    // A node is named by its ID; one whose ID the file gave as no number reads as 0,
    // which no node of a file has, so its label names it too.
    const auto nameOf = [this](Bookmark node) {
        const QString id = NodeText(node, NodeFields::ID);
        return id.isEmpty() || id == QLatin1String("0") ? id + QStringLiteral(" (\"") + NodeText(node, NodeFields::Bezeichnung) + QStringLiteral("\")")
                                                         : id;
    };
    QStringList cycles;
    for (const Bookmark top : Tree().ChildrenOf(0)) {
        const QVariant parentKey = nodes_->BookmarkValue(top, parentIndex);
        Bookmark parent = Tree().FindNode(parentKey);
        if (parent == 0) {
            // An empty or zero Parent is what a proper top-level node has.
            if (parentKey.isValid() && parentKey.toLongLong() != 0)
                throw ErrorById(QStringLiteral("Die Selektion kann nicht verwendet werden: der Knoten mit der ID %1 "
                                               "nennt als Parent %2, einen Knoten, den es nicht gibt."),
                                QStringLiteral("selektion_1919"), {nameOf(top), NodeText(top, NodeFields::Parent)});
            continue;
        }
        // Follows the raw Parent values, since in the tree view this node is at the top and the
        // cycle is cut there. If node 5 names 7 and node 7 names 5, the list becomes "5, 7"; a
        // node that is its own parent is listed alone. The row count bounds the walk, so it ends
        // even if it never comes back to the starting node.
        QStringList members{nameOf(top)};
        for (int steps = 0; parent != 0 && parent != top && steps < nodes_->StoredRowCount(); ++steps) {
            members << nameOf(parent);
            parent = Tree().FindNode(nodes_->BookmarkValue(parent, parentIndex));
        }
        cycles << members.join(QLatin1String(", "));
    }
    if (cycles.isEmpty())
        return;
    const QString id = QStringLiteral("selektion_1501");
    throw Exception(TextByIdFmt(QStringLiteral("Die Selektion kann nicht verwendet werden: die Knoten mit der ID %s "
                                               "sind über ihr Feld Parent im Kreis verbunden und gehören zu keiner Gruppe."),
                                id, {cycles.join(QLatin1String("; "))}, 0),
                    id);
}

// ------------------------------------------------------------------ prefixes

void TSelectionModel::ApplyPrefixes()
{
    // Without a condition group, or with an empty one, there is no label to rewrite.
    const Bookmark group = FindNodeById(ConditionGroupId);
    if (group == 0 || !Tree().HasChildren(group))
        return;
    const QString andPrefix = Words.andWord + QLatin1Char(' ');
    const QString orPrefix = Words.orWord + QLatin1Char(' ');

    // Collect first, write afterwards: each write rebuilds the tree's index.
    std::vector<std::pair<Bookmark, QString>> labels;
    std::vector<Bookmark> pending{group};
    while (!pending.empty()) {
        const Bookmark parent = pending.back();
        pending.pop_back();
        const std::vector<Bookmark> children = Tree().ChildrenOf(parent);
        for (size_t i = 0; i < children.size(); ++i) {
            // A further sibling gets the OR word and a first child the AND word, except right
            // below the group, where the first has nothing before it. With A and B below the group
            // and C below A, A stays bare, C gets AND and B gets OR.
            const QString prefix = i > 0 ? orPrefix : (parent == group ? QString() : andPrefix);
            const QString label = NodeText(children[i], NodeFields::Bezeichnung);
            // The old prefix is stripped first, so repeated runs do not pile up prefixes, and a
            // node that moved loses the one of its former place. Labels that come out the same are
            // not written.
            const QString rewritten = prefix + StripPrefix(label, Words.andWord, Words.orWord);
            if (rewritten != label)
                labels.emplace_back(children[i], rewritten);
            pending.push_back(children[i]);
        }
    }
    for (const auto& [node, label] : labels)
        SetNodeValue(node, NodeFields::Bezeichnung, label);
}

// Builds the rows directly instead of through AddNode, so the numbering, the cutting to field
// sizes and the prefixes are repeated here and must stay in step with the posting rule, AddNode
// and ApplyPrefixes.
void TSelectionModel::ReplaceConditions(const std::vector<TReadCondition>& conditions)
{
    const Bookmark group = FindNodeById(ConditionGroupId);
    // Checked before anything is deleted, so the tree is untouched when this throws.
    if (group == 0)
        throw ErrorById(QStringLiteral("Die Selektion hat keine Gruppe \"Selektion\"."), QStringLiteral("selektion_2471"));
    // The old conditions go before the largest ID is taken, so their numbers can be used again: if
    // the highest ID left is 9, the first new condition gets 10.
    Tree().DeleteDescendants(group);
    const QString andPrefix = Words.andWord + QLatin1Char(' ');
    const QString orPrefix = Words.orWord + QLatin1Char(' ');

    // Rows are appended as a whole, with the tree view off: a posted record each would
    // rebuild the tree and scan every ID. They get the IDs the posting rule gives (the
    // largest present plus 1) and the fields AddNode sets, cut to their sizes.
    int nextId = LargestNodeId(*nodes_) + 1;
    // The scopes end in reverse order, on an exception too: first the tree view comes back, then
    // the controls are released, so that they meet a finished tree.
    ds::ControlsDisabler suspended(*nodes_);
    nodes_->Tree().Deactivate();
    TreeReactivation reactivate(*nodes_);
    struct Column {
        int index;
        ds::FieldType type;
        int size;
    };
    // Index, type and size are looked up once here rather than for each row. A field the table
    // lacks gets index -1, and the two setters below then skip it.
    auto column = [this](const QString& field) {
        const int index = nodes_->FieldIndex(field);
        const ds::Field* f = index >= 0 ? nodes_->Fields(index) : nullptr;
        return f ? Column{index, f->DataType(), f->Size()} : Column{-1, ds::FieldType::Unknown, 0};
    };
    const Column idColumn = column(NodeFields::ID), parentColumn = column(NodeFields::Parent),
                 labelColumn = column(NodeFields::Bezeichnung), keyColumn = column(NodeFields::Feldname),
                 valueColumn = column(NodeFields::Wert), readOnlyColumn = column(NodeFields::ReadOnly),
                 visibleColumn = column(NodeFields::Visible);
    const auto fieldCount = size_t(nodes_->FieldCount());
    const QString readOnly = QStringLiteral("NEIN");
    QHash<QString, QString> labels; // alias to its label token and blank
    const QString nodeNegation = QLatin1String(NodeNegationWord) + QLatin1Char(' ');
    const QString visible = QStringLiteral("V");
    auto setNumber = [](std::vector<QVariant>& row, const Column& c, int value) {
        if (c.index >= 0)
            row[size_t(c.index)] = ds::NormalizeValue(c.type, c.size, value);
    };
    auto setText = [](std::vector<QVariant>& row, const Column& c, const QString& value) {
        if (c.index < 0)
            return;
        const bool cut = c.type == ds::FieldType::String && c.size > 0 && value.size() > c.size;
        const bool text = c.type == ds::FieldType::String || c.type == ds::FieldType::Memo;
        // A text field stores the text itself, as NormalizeValue would give it.
        row[size_t(c.index)] = text ? QVariant(cut ? value.left(c.size) : value) : ds::NormalizeValue(c.type, c.size, value);
    };

    // Depth first, each node before its children, so that the stored order is the tree
    // order; the stack holds the siblings still to add in reverse.
    struct Pending {
        const TReadCondition* condition;
        int parent;
        bool first;
    };
    // Holds pointers into the caller's lists, which stay unchanged during the loop. The explicit
    // stack also keeps deeply nested conditions off the call stack.
    std::vector<Pending> pending;
    auto push = [&pending](const std::vector<TReadCondition>& list, int parent) {
        // Counts down so that the first sibling ends on top of the stack; an empty list pushes
        // nothing. Whether an entry is the first must be noted now, because its position is
        // unknown once it is popped.
        for (size_t i = list.size(); i-- > 0;)
            pending.push_back({&list[i], parent, i == 0});
    };
    push(conditions, ConditionGroupId);
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        // The same rule as in ApplyPrefixes, with the group recognised by its ID because bookmarks
        // are not used here.
        const QString prefix = !next.first ? orPrefix : (next.parent == ConditionGroupId ? QString() : andPrefix);
        const int id = nextId++;
        std::vector<QVariant> row(fieldCount);
        setNumber(row, idColumn, id);
        setNumber(row, parentColumn, next.parent);
        // Quotes each alias once and reuses the result. The iterator is fetched anew in each
        // round, as a later insert into the hash may invalidate it.
        auto label = labels.constFind(next.condition->alias);
        if (label == labels.cend())
            label = labels.insert(next.condition->alias, QuoteAlias(next.condition->alias) + QLatin1Char(' '));
        const QString negation = next.condition->negatesNode ? nodeNegation : QString();
        setText(row, labelColumn, prefix + negation + *label + next.condition->word);
        // Feldname takes the running condition key, and the counter stays advanced for conditions
        // added later: starting from 2000, three conditions get 2000 to 2002 and leave 2003.
        setText(row, keyColumn, QString::number(NextConditionKey++));
        setText(row, valueColumn, next.condition->value);
        setText(row, readOnlyColumn, readOnly);
        setText(row, visibleColumn, visible);
        nodes_->AppendNormalizedRow(std::move(row));
        // Children land above the waiting siblings and so are added next. For A with child C,
        // followed by B, and a first ID of 10, the rows are A 10, C 11 with Parent 10, and B 12.
        push(next.condition->children, id);
    }
}

// ------------------------------------------------------------------ text image

void TSelectionModel::RefreshTextImage()
{
    // The image holds every node in tree order, collapsed ones included, as the grid
    // exports it with its tree view switched off.
    ds::MemTable image;
    // The image copies the field definitions of the node table, so that one index means the same
    // column in both tables below.
    image.FieldDefs() = nodes_->FieldDefs();
    image.CreateTable();
    image.Open();
    const int fields = nodes_->FieldCount();
    std::vector<QVariant> values(static_cast<size_t>(fields));
    for (const Bookmark node : Tree().TreeOrder()) {
        for (int i = 0; i < fields; ++i)
            values[static_cast<size_t>(i)] = nodes_->BookmarkValue(node, i);
        image.AppendRow(values);
    }
    fielddefs_ = DataSetToString(image);
}

void TSelectionModel::SetFielddefs(const QString& image)
{
    // Must be set before the rows are read, or the posting rule could renumber them and break the
    // Parent links within the image.
    FlagScope loading(loadingImage_);
    {
        // The inner block ends before the text is stored, so the tree view is back by then. If
        // reading throws, fielddefs_ keeps its previous text.
        ds::ControlsDisabler suspended(*nodes_);
        nodes_->Tree().Deactivate();
        TreeReactivation reactivate(*nodes_);
        StringToMemTable(*nodes_, image);
    }
    fielddefs_ = image;
}

// ------------------------------------------------------------------ files

QString TSelectionModel::SaveSelectionsXml(const QString& fileName, const QString& tableName, ds::DataSet& data)
{
    return ::SaveSelectionsXml(fileName, tableName, data, &FieldList);
}

bool TSelectionModel::LoadSelectionsXml(const QString& fileName, const QString& text, ds::DataSet& data)
{
    // The lines are compared before and after, so OnFieldListChanged is called when the list
    // really differs, whatever the result of the load. A document without a field list, or with
    // the same one, does not make the editor rebuild its field box.
    const QStringList before = FieldList.Lines();
    const bool read = ::LoadSelectionsXml(fileName, text, data, &FieldList);
    if (FieldList.Lines() != before && OnFieldListChanged)
        OnFieldListChanged();
    return read;
}
