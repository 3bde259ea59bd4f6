// The stored selections: showing a stored tree, the host's values in the settings
// nodes, saving the tree into its record and the list into the selection file, names
// for copies, and the change handlers of the selection list.

#include "selection/SelectionModel.h"

#include "selection/ModelScopes.h"
#include "selection/NodeTable.h"
#include "selection/SelectionFiles.h"

#include "platform/dataset/ToolDataSetToString.h"

#include "basis/BasisDefs.h"
#include "basis/DateTime.h"
#include "basis/Exceptions.h"
#include "basis/MsgBox.h"
#include "basis/TextHelpers.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <exception>

using ds::Bookmark;
using ds::DataSetState;
using ds::FieldType;

namespace {

// Insert counts as well as Edit, so a record that was appended and not yet posted is taken as
// changed too.
bool isEditing(const ds::DataSet& data)
{
    return data.State() == DataSetState::Edit || data.State() == DataSetState::Insert;
}

// Assigns a stored value to a field of another table, cut to a text field's length.
void copyValue(ds::Field& field, const QVariant& value)
{
    // A null value goes past this branch and stays null, since toString would turn it into an
    // empty text. A field size of 0 means no cut.
    if (field.DataType() == FieldType::String && field.Size() > 0 && value.isValid()) {
        const QString text = value.toString();
        field.SetValue(text.size() > field.Size() ? text.left(field.Size()) : text);
        return;
    }
    field.SetValue(value);
}

// What reading a value back from the grid's text image gives: the image writes an
// empty number as nothing and reads nothing as 0, an empty Boolean as false.
QVariant asImageReadsIt(FieldType type, const QVariant& value)
{
    // Text and date fields fall to the default branch and keep their null; numbers become 0 or 0.0
    // and Booleans false.
    if (value.isValid())
        return value;
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::LargeInt:
    case FieldType::AutoInc: return 0;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: return 0.0;
    case FieldType::Boolean: return false;
    default: return value;
    }
}

// A value in the type of a field of the node table; null when it cannot be held
// there (an old definition may have kept the ID as text).
QVariant convertedOrNull(const ds::Field& field, const QVariant& value)
{
    // One value that cannot be converted costs its own cell and not the whole tree. In
    // ReplaceNodesBy the null then passes through asImageReadsIt, so in an integer field it ends
    // as 0.
    try {
        return ds::NormalizeValue(field.DataType(), field.Size(), value);
    } catch (const Exception&) {
        return QVariant();
    }
}

} // namespace

// ------------------------------------------------------------------ ranges

Bookmark TSelectionModel::SettingsGroupNode() const
{
    // A tree without a node of that ID takes its first top-level node as the settings group. The
    // result 0 means that the tree has no top-level node, and callers must test for it.
    if (const Bookmark group = FindNodeById(SettingsGroupId))
        return group;
    const std::vector<Bookmark> top = Tree().ChildrenOf(0);
    return top.empty() ? 0 : top.front();
}

std::vector<Bookmark> TSelectionModel::SettingsRange() const
{
    // Walks the tree in display order and takes the nodes at any depth between the settings group
    // and the condition or sort group, whichever comes first. The order settings, A, A1,
    // conditions, B gives A and A1. Without either of the two groups the range runs to the end of
    // the tree.
    std::vector<Bookmark> range;
    const Bookmark settings = SettingsGroupNode();
    if (settings == 0)
        return range;
    const Bookmark conditions = FindNodeById(ConditionGroupId);
    const Bookmark sort = FindNodeById(SortGroupId);
    bool inside = false;
    for (const Bookmark node : Tree().TreeOrder()) {
        if (inside && (node == conditions || node == sort))
            break;
        if (inside)
            range.push_back(node);
        // Set after the push above, so that the settings group itself stays out of its range.
        if (node == settings)
            inside = true;
    }
    return range;
}

bool TSelectionModel::CurrentSelectionChanged() const
{
    // Being in an editing state is enough; the values are not compared, so a record put into Edit
    // counts as changed even with the same contents.
    return isEditing(*selections_);
}

QString TSelectionModel::CurrentSelectionName() const
{
    if (!selections_->Active() || selections_->IsEmpty())
        return QString();
    return selections_->FieldByName(SelectionFields::Bezeichnung)->AsString();
}

// ------------------------------------------------------------------ display

void TSelectionModel::ReplaceNodesBy(ds::MemTable& source)
{
    // The fields of the source come first and CompleteNodeTableFields then works on the list, so
    // the node table is built anew for each definition and its columns can differ from one
    // selection to the next.
    ds::FieldDefList defs;
    for (int i = 0; i < source.FieldCount(); ++i) {
        const ds::Field* field = source.Fields(i);
        defs.Add(field->FieldName(), field->DataType(), field->Size());
    }
    CompleteNodeTableFields(defs);

    ds::ControlsDisabler suspended(*nodes_);
    // The tree is taken off before the table is closed and rebuilt. Locals end in reverse order,
    // so reactivate finishes before suspended does, also when a copy step throws.
    nodes_->Tree().Deactivate();
    TreeReactivation reactivate(*nodes_);
    nodes_->Close();
    nodes_->FieldDefs() = defs;
    nodes_->CreateTable();
    nodes_->Open();

    // Records are copied as they are, IDs included: no posting rule applies.
    std::vector<int> sourceIndex;
    // Columns are matched by name, because the two tables need not have the same columns or order.
    // A negative index marks a column that the source lacks; its cells start as null and get the
    // default of their type.
    for (int i = 0; i < nodes_->FieldCount(); ++i)
        sourceIndex.push_back(source.FieldIndex(nodes_->Fields(i)->FieldName()));
    std::vector<QVariant> values(sourceIndex.size());
    for (int row = 0; row < source.RecordCount(); ++row) {
        for (size_t i = 0; i < sourceIndex.size(); ++i) {
            const QVariant value = sourceIndex[i] >= 0 ? source.RowValue(row, sourceIndex[i]) : QVariant();
            const ds::Field& field = *nodes_->Fields(int(i));
            values[i] = asImageReadsIt(field.DataType(), convertedOrNull(field, value));
        }
        nodes_->AppendRow(values);
    }
}

void TSelectionModel::CollapseSettings()
{
    const Bookmark settings = SettingsGroupNode();
    if (settings == 0)
        return;
    // Works on the children and not on the group node itself.
    for (const Bookmark child : Tree().ChildrenOf(settings))
        Tree().Collapse(child, true);
}

QString TSelectionModel::DisplayCurrentSelection()
{
    const bool hasRecord = selections_->Active() && !selections_->IsEmpty();
    // An empty definition leaves the nodes untouched, and NewSelection builds on that: a record
    // just appended has no definition yet, so the tree shown before stays as the content of the
    // copy.
    const QString definition =
        hasRecord ? selections_->FieldByName(SelectionFields::Definition)->AsString() : QString();
    std::exception_ptr readFailure;
    if (!definition.isEmpty()) {
        // A definition that breaks off still shows what could be read; the failure is
        // passed on once the tree and the host values are in place.
        try {
            // The word xml in the text tells the two stored forms apart: the XML that
            // SaveCurrentSelection writes, and the table text that StringToMemTable reads together
            // with its field definitions.
            if (!definition.contains(QLatin1String("xml"))) {
                StringToMemTable(*scratch_, definition);
            } else {
                // The XML is loaded into an open table, so scratch_ first gets the present fields
                // of the node table.
                scratch_->Close();
                scratch_->FieldDefs() = nodes_->FieldDefs();
                scratch_->CreateTable();
                scratch_->Open();
                LoadSelectionsXml(QString(), definition, *scratch_);
            }
        } catch (...) {
            // Catches exceptions of any type, since the rest of the display has to run whatever
            // the reader threw.
            readFailure = std::current_exception();
        }
        if (!scratch_->Active()) {
            // Nothing readable at all: an empty tree.
            scratch_->FieldDefs() = nodes_->FieldDefs();
            scratch_->CreateTable();
            scratch_->Open();
        }
        // The views follow once, when the tree is complete and its second row current.
        ds::ControlsDisabler suspended(*nodes_);
        // The order matters: replacing the nodes would wipe host values set earlier, and
        // collapsing needs the finished nodes.
        ReplaceNodesBy(*scratch_);
        RefreshTextImage();
        ApplyHostValues();
        CollapseSettings();
        nodes_->Last();
        nodes_->First();
        nodes_->Next();
    }
    const QString stamp = CurrentStamp();
    // Called before the failure is passed on, so the stamp on display belongs to the current
    // record even when its definition was damaged.
    if (OnSelectionDisplayed)
        OnSelectionDisplayed(stamp);
    if (readFailure)
        std::rethrow_exception(readFailure);
    return stamp;
}

QString TSelectionModel::CurrentStamp() const
{
    const bool hasRecord = selections_->Active() && !selections_->IsEmpty();
    // The closing 1 is the index of the last argument, so two arguments are filled in. Without a
    // record the same text appears with both places empty.
    return hasRecord ? TextByIdFmt(QStringLiteral("Geändert: %s (%s)"), QStringLiteral("selektion_1004"),
                                   {selections_->FieldByName(SelectionFields::AendDatum)->AsString(),
                                    selections_->FieldByName(SelectionFields::AendBed)->AsString()},
                                   1)
                     : TextByIdFmt(QStringLiteral("Geändert: %s (%s)"), QStringLiteral("selektion_1004"),
                                   {QString(), QString()}, 1);
}

void TSelectionModel::ApplyHostValues()
{
    for (const Bookmark node : SettingsRange()) {
        const QString name = NodeText(node, NodeFields::Feldname);
        if (name.isEmpty())
            continue;
        // The host lookup gives nothing for a credential's name, so without this branch a value
        // stored in the file would stay in the node.
        if (THostParams::IsCredentialName(name)) {
            // Whatever a file carried under a credential's name is not shown.
            SetNodeValue(node, NodeFields::Wert, QString());
            continue;
        }
        const QString value = hostParams_.Value(name);
        // An empty host value does not override: the stored value stays, and the host cannot blank
        // a setting this way.
        if (!value.isEmpty())
            SetNodeValue(node, NodeFields::Wert, value);
        // The host may also send the choices of a setting, under its name with ".Liste" added. The
        // value DE;AT becomes the two lines DE and AT.
        const QString list = hostParams_.Value(QString(name + QStringLiteral(".Liste")));
        if (!list.isEmpty()) {
            QStringList entries;
            SplitFields(list, entries, QLatin1Char(';'), false);
            SetNodeValue(node, NodeFields::Liste, entries.join(QLatin1String("\r\n")));
        }
    }
    // Both parameters must be filled, though just the readable text goes into the tree. This comes
    // after the loop, so the nodes it adds are not themselves looked up among the host's values.
    const QString filter = hostParams_.Value(u"Filter");
    if (!filter.isEmpty() && !hostParams_.Value(u"FilterSQL").isEmpty())
        AddDefaultFilterNodes(filter);
}

void TSelectionModel::AddDefaultFilterNodes(const QString& filterText)
{
    // The new node goes in front of the condition group or, without one, the sort group, which
    // keeps it inside the settings range. With neither group it goes in at the current row.
    Bookmark before = FindNodeById(ConditionGroupId);
    if (before == 0)
        before = FindNodeById(SortGroupId);
    if (before != 0)
        GotoNode(before);
    ds::MemTable& table = *nodes_;
    table.Insert();
    try {
        SetFieldText(*table.FieldByName(NodeFields::Bezeichnung), QStringLiteral("Vorgabe Selektion verwenden"));
        SetFieldText(*table.FieldByName(NodeFields::Feldname), QStringLiteral("vorgabe"));
        SetFieldText(*table.FieldByName(NodeFields::Button), QStringLiteral("1"));
        SetFieldText(*table.FieldByName(NodeFields::Wert), QStringLiteral("JA"));
        table.Post();
    } catch (...) {
        // Takes the table out of its Insert state before the error goes on; otherwise a
        // half-filled node would be left pending.
        table.Cancel();
        throw;
    }
    // Read after Post, when the record is complete, because the second node is added with this ID.
    const int id = table.FieldByName(NodeFields::ID)->AsInteger();
    AddNode(0, id, QStringLiteral("Filter"), QStringLiteral("Filter"), filterText, QStringLiteral("JA"));
}

// ------------------------------------------------------------------ saving

void TSelectionModel::FillScratchFromTree()
{
    // Before its first use scratch_ has no fields. They come from the field definitions kept as
    // text, which RefreshTextImage supplies if they are still empty.
    if (!scratch_->Active()) {
        if (fielddefs_.isEmpty())
            RefreshTextImage();
        StringToMemTable(*scratch_, fielddefs_);
    }
    // Rows left from the last use must be gone before the tree is appended, while the fields stay.
    scratch_->Close();
    scratch_->Open();
    std::vector<int> nodeIndex;
    // The fields of scratch_ decide what is stored; one that the node table does not have is left
    // unset.
    for (int i = 0; i < scratch_->FieldCount(); ++i)
        nodeIndex.push_back(nodes_->FieldIndex(scratch_->Fields(i)->FieldName()));
    // Rows are stored in tree order and read by bookmark, so the current node does not move while
    // saving.
    for (const Bookmark node : Tree().TreeOrder()) {
        // The host supplies its default filter anew when a selection is displayed. Stored as well,
        // it would appear twice after the next load.
        if (IsDefaultFilterKey(NodeText(node, NodeFields::Feldname)))
            continue;
        scratch_->Append();
        for (size_t i = 0; i < nodeIndex.size(); ++i)
            if (nodeIndex[i] >= 0)
                copyValue(*scratch_->Fields(int(i)), nodes_->BookmarkValue(node, nodeIndex[i]));
        // A settings node named after a credential is stored with an empty value.
        if (THostParams::IsCredentialName(NodeText(node, NodeFields::Feldname)))
            if (ds::Field* wert = scratch_->FindField(NodeFields::Wert))
                wert->Clear();
        scratch_->Post();
    }
}

void TSelectionModel::SaveCurrentSelection()
{
    // Runs before a post of the list record. Any answer but yes ends in Abort, whose exception
    // stops the post before a field has been touched. SavingQuietly skips the question where the
    // user has already agreed.
    if (!SavingQuietly
        && MsgBox(QStringLiteral("?_JN"), QStringLiteral("Selektion"), QStringLiteral("Selektion speichern?"),
                  QStringLiteral("selektion_867"))
               != mrYes)
        Abort();
    // A node still being edited is posted first, so that the condition and the definition below
    // include the last entry.
    if (isEditing(*nodes_))
        nodes_->Post();
    ds::MemTable& list = *selections_;
    // These calls fill the record that is about to be posted; they do not post it, and the file is
    // written later, in AfterPost.
    list.FieldByName(SelectionFields::SQLWhere)->SetAsString(BuildWhere());
    list.FieldByName(SelectionFields::TextWhere)->SetAsString(BuildWhereText());
    FillScratchFromTree();
    list.FieldByName(SelectionFields::Definition)
        ->SetAsString(SaveSelectionsXml(QString(), QStringLiteral("Definition"), *scratch_));
    list.FieldByName(SelectionFields::AendDatum)->SetAsDateTime(Now());
    SetFieldText(*list.FieldByName(SelectionFields::AendBed),
                 BasisDefs ? BasisDefs->GetValue(QStringLiteral("Bedname")) : QString());
    scratch_->Close();
}

namespace {

// Beside the file: its name, ".unlesbar-" and today's date, numbered when taken.
QString backupNameFor(const QString& file)
{
    const QString base = file + QStringLiteral(".unlesbar-") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QString name = base;
    // The plain name is tried first, then the same with _2, _3 and so on until one is free.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QLatin1Char('_') + QString::number(n);
    return name;
}

} // namespace

void TSelectionModel::WriteSelectionFile()
{
    // A file that was there but could not be read is kept before it is written over.
    QString backup;
    // Applies just when the file about to be written is the one that failed to load and it still
    // exists; another path needs no backup.
    if (!unreadableFile_.isEmpty() && unreadableFile_ == SelectionFile && QFileInfo(SelectionFile).isFile()) {
        backup = backupNameFor(SelectionFile);
        // QFile::copy does not overwrite, which is why a free name was looked up. If it fails, the
        // exception leaves before the old file is touched.
        if (!QFile::copy(SelectionFile, backup)) {
            const QString id = QStringLiteral("selektion_1601");
            throw Exception(TextByIdFmt(QStringLiteral("Die Selektionsdatei '%s' war nicht lesbar und kann nicht nach '%s' "
                                                       "gesichert werden; sie bleibt unverändert."),
                                        id, {SelectionFile, backup}, 1),
                            id);
        }
    }
    // Set before the write and reset after it, so an exception from the writer leaves it true. The
    // counter below likewise counts completed writes.
    writeFailed_ = true;
    SaveSelectionsXml(SelectionFile, QStringLiteral("Selektion"), *selections_);
    writeFailed_ = false;
    ++fileWrites_;
    if (backup.isEmpty())
        return;
    // Forgotten only after the write succeeded; if that fails, the next attempt makes a backup
    // again.
    unreadableFile_.clear();
    MsgBox(QStringLiteral("!O"), QStringLiteral("Selektion"),
           QStringLiteral("Die Selektionsdatei '%s' war nicht lesbar. Sie wurde vor dem Speichern nach '%s' gesichert."),
           QStringLiteral("selektion_1600"), {SelectionFile, backup}, 1);
}

// ------------------------------------------------------------------ the list

bool TSelectionModel::OpenSelectionFile()
{
    if (LoadSelectionsXml(SelectionFile, QString(), *selections_)) {
        UseStoredTreeNumbers();
        return true;
    }
    // Tells a file that exists but could not be read from one that is missing. WriteSelectionFile
    // needs the difference to decide on a backup.
    if (QFileInfo(SelectionFile).isFile())
        unreadableFile_ = SelectionFile;
    // With nothing loaded the list starts with one named record and a new tree; the result false
    // tells the caller so.
    ds::MemTable& list = *selections_;
    list.Append();
    SetFieldText(*list.FieldByName(SelectionFields::Bezeichnung), QStringLiteral("Alle Adressen"));
    list.Post();
    NewTree();
    RefreshTextImage();
    list.Post();
    return false;
}

QString TSelectionModel::UniqueSelectionName(const QString& name) const
{
    QString base = name;
    // A number after the last underscore is counted on: Kunden_3 tries Kunden_4 first, while
    // Kunden without a number tries Kunden_1.
    qint64 number = 1;
    const qsizetype underscore = name.lastIndexOf(QLatin1Char('_'));
    if (underscore >= 0) {
        base = name.left(underscore);
        // Widened to 64 bits before the addition, so that the largest int does not overflow.
        number = qint64(TextToInt(name.mid(underscore + 1))) + 1;
    }
    QSet<QString> taken;
    const int column = selections_->FieldIndex(SelectionFields::Bezeichnung);
    // Names are compared case-folded, so KUNDEN_1 also blocks Kunden_1.
    for (int row = 0; row < selections_->RecordCount(); ++row)
        taken.insert(selections_->RowValue(row, column).toString().toCaseFolded());
    // The name field cuts what it cannot hold; the base gives way so that the number stays.
    const int size = selections_->FieldByName(SelectionFields::Bezeichnung)->Size();
    auto candidate = [&] {
        const QString suffix = QLatin1Char('_') + QString::number(number);
        // With a field size of 10, Stammkunden gives Stammkun_1 and later Stammku_10. The lower
        // bound 0 is needed because left() with a negative length returns the whole text.
        QString head = size > 0 ? base.left(std::max<qsizetype>(0, size - suffix.size())) : base;
        // Blanks are removed only where the base was cut: at size 7, Alle Adressen is cut to "Alle
        // " and gives Alle_1.
        while (head.size() < base.size() && head.endsWith(QLatin1Char(' ')))
            head.chop(1);
        return head + suffix;
    };
    // The lambda reads number by reference, so each round tests the next name; the list is finite,
    // so a free one is found.
    while (taken.contains(candidate().toCaseFolded()))
        ++number;
    return candidate();
}

void TSelectionModel::NewSelection(const QString& caption)
{
    ds::MemTable& list = *selections_;
    // A pending change is settled before the new record is appended. Yes posts it without asking a
    // second time, no discards it, and cancel leaves everything as it was.
    if (isEditing(list)) {
        const int answer = MsgBox(QStringLiteral("?_JNA"), caption, QStringLiteral("Aktuelle Selektion Speichern?"),
                                  QStringLiteral("selektion_1430"));
        if (answer == mrCancel)
            return;
        if (answer == mrYes) {
            FlagScope quietly(SavingQuietly);
            list.Post();
        } else {
            list.Cancel();
        }
    }
    const int answer =
        MsgBox(QStringLiteral("?_JNA"), caption, QStringLiteral("Wollen Sie von der aktuellen Selektion eine Kopie anlegen?"),
               QStringLiteral("selektion_1438"));
    // Yes copies the current selection and no starts an empty tree; any other answer ends here,
    // though the pending change has already been posted or discarded.
    if (answer != mrYes && answer != mrNo)
        return;
    // The name is taken before Append, which makes the new, still unnamed record current.
    const QString name = UniqueSelectionName(CurrentSelectionName());
    list.Append();
    SetFieldText(*list.FieldByName(SelectionFields::Bezeichnung), name);
    // Who made it and when, until its first save says who changed it.
    list.FieldByName(SelectionFields::AendDatum)->SetAsDateTime(Now());
    SetFieldText(*list.FieldByName(SelectionFields::AendBed),
                 BasisDefs ? BasisDefs->GetValue(QStringLiteral("Bedname")) : QString());
    // For a copy nothing is done here: the tree on display is the copy and is stored with the
    // first save.
    if (answer == mrNo) {
        NewTree();
        RefreshTextImage();
    }
    if (OnStampChanged)
        OnStampChanged(CurrentStamp());
}

void TSelectionModel::WriteListWithoutRedisplay()
{
    // Returning to the current record after the write must not show it again.
    FlagScope quiet(writingList_);
    WriteSelectionFile();
}

void TSelectionModel::AttachListHandlers()
{
    // A second call does nothing; otherwise one post would ask and write twice.
    if (!handlers_.empty())
        return;
    ds::MemTable& list = *selections_;
    auto attach = [this](ds::Event<ds::DataSet&>& event, std::function<void(ds::DataSet&)> handler) {
        handlers_.push_back({&event, event.connect(std::move(handler))});
    };
    attach(list.AfterScroll, [this](ds::DataSet&) {
        if (!writingList_)
            DisplayCurrentSelection();
    });
    attach(list.AfterCancel, [this](ds::DataSet&) { DisplayCurrentSelection(); });
    // BeforePost fills the record and AfterPost then writes the whole list, so the file receives
    // the fields just set. An Abort in the first prevents the second.
    attach(list.BeforePost, [this](ds::DataSet&) { SaveCurrentSelection(); });
    attach(list.AfterPost, [this](ds::DataSet&) {
        WriteListWithoutRedisplay();
        if (OnStampChanged)
            OnStampChanged(CurrentStamp());
    });
    attach(list.AfterDelete, [this](ds::DataSet&) { WriteListWithoutRedisplay(); });
}

void TSelectionModel::DetachListHandlers()
{
    for (const Handler& handler : handlers_)
        handler.event->disconnect(handler.id);
    handlers_.clear();
}

bool TSelectionModel::LoadOtherSelectionFile(const QString& path)
{
    // Detached first, so that closing, refilling and scrolling the list neither display single
    // records nor write the file.
    DetachListHandlers();
    selections_->Close();
    selections_->Open();
    // On this path the handlers stay detached and the list keeps no tree on display.
    if (!LoadSelectionsXml(path, QString(), *selections_)) {
        // The tree of the selection before belongs to a list that is gone.
        nodes_->EmptyTable();
        RefreshTextImage();
        if (OnStampChanged)
            OnStampChanged(CurrentStamp());
        return false;
    }
    selections_->First();
    // Called by hand, because the handlers were still off when First moved to the record.
    DisplayCurrentSelection();
    AttachListHandlers();
    return true;
}
