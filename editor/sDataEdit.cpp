/*
 * Runs a dialog that edits a grid's field definitions as a tree of rows. The tree, the property
 * grid and the table view all work on the node table of rows_, the latter two through source_. Two
 * memos edit the Liste and Anzeige fields of the current row: ShowMemos fills them, MemoEdited
 * writes them back, and showingMemos_ keeps one from setting off the other. Typed values can stay
 * pending in the tables, so adding, saving and confirming call PostPending first.
 */
#include "editor/sDataEdit.h"

#include "editor/sDataGrid.h"
#include "selection/NodeTable.h"

#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/MemTable.h"

#include "basis/Codec.h"
#include "basis/Exceptions.h"
#include "basis/MsgBox.h"
#include "basis/WholeFile.h"

#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using ds::DataSetState;

namespace {

QPushButton* AddButton(QWidget* bar, QHBoxLayout* layout, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, bar);
    // ConnectCommands finds the button by this object name, so both places must use the same
    // string.
    button->setObjectName(name);
    // Inside a QDialog a push button is auto-default, and Enter in an input could then press it.
    button->setAutoDefault(false);
    layout->addWidget(button);
    return button;
}

// One row of the property grid: name serves as both caption and field name, style goes into the
// Button column, and list into Liste with one entry per line.
struct PropertyRow {
    const char* name;
    int style;
    const char* defaultValue;
    QStringList list;
};

} // namespace

QString TDataEdit::PropertyRowsText()
{
    // The text is a header record of name=type cells followed by one record per property. A
    // FieldMark closes every cell, the last one too, and a RecordMark with a line break closes
    // every record.
    const QString fm(FieldMark);
    const QString end = QString(RecordMark) + QStringLiteral("\r\n");
    const QStringList header = {
        QStringLiteral("ID=I"),        QStringLiteral("Parent=S"),  QStringLiteral("Bezeichnung=C51"),
        QStringLiteral("Wert=M"),      QStringLiteral("Feldname=C51"), QStringLiteral("Format=C51"),
        QStringLiteral("Vorgabe=C51"), QStringLiteral("Button=S"),  QStringLiteral("Visible=C3"),
        QStringLiteral("readonly=C3"), QStringLiteral("Mussfeld=C3"), QStringLiteral("Anzeige=C51"),
        QStringLiteral("Selektion=C31"), QStringLiteral("Liste=M")};
    const QStringList styles = {QStringLiteral("0 KEIN BUTTON"),     QStringLiteral("1 JA/NEIN"),
                                QStringLiteral("2 NUR PICKLISTE"),   QStringLiteral("3 PICKLISTE"),
                                QStringLiteral("4 BUTTON PICKLISTE"), QStringLiteral("5 BUTTON ELLIPSIS")};
    const QStringList masks = {QStringLiteral("!09/09/0000;1;_"), QStringLiteral("!90:00;1;_"),
                               QStringLiteral("!09/09/0000\\ 90:00;1;_"), QStringLiteral("#,#.00")};
    const std::vector<PropertyRow> rows = {
        {"Bezeichnung", 0, "", {}}, {"Feldname", 3, "", {}},  {"Format", 3, "", masks},
        {"Vorgabe", 0, "", {}},     {"Button", 2, "0", styles}, {"Visible", 1, "J", {}},
        {"Readonly", 1, "N", {}},   {"Mussfeld", 1, "N", {}}, {"Anzeige", 0, "", {}},
        {"Selektion", 0, "", {}}};
    QString text = header.join(fm) + fm + end;
    int id = 0;
    for (const PropertyRow& row : rows) {
        const QString name = QString::fromLatin1(row.name);
        // The 14 cells must follow the header's order. The fifth row, for example, gives ID 5,
        // Parent 0, Bezeichnung and Feldname "Button", Vorgabe 0, Button 2, Visible J, and the six
        // styles as Liste.
        const QStringList cells = {QString::number(++id), QStringLiteral("0"), name, QString(), name, QString(),
                                   QString::fromLatin1(row.defaultValue), QString::number(row.style),
                                   QStringLiteral("J"), QString(), QString(), QString(), QString(),
                                   row.list.isEmpty() ? QString() : row.list.join(QStringLiteral("\r\n"))};
        text += cells.join(fm) + fm + end;
    }
    return text;
}

TDataEdit::TDataEdit(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DataEdit"));
    setWindowTitle(QStringLiteral("DataEdit"));
    resize(763, 627);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(12);
    setFont(arial);
    // The order counts: the layout reads the font set above for its row height, and
    // ConnectCommands needs the widgets that BuildLayout creates.
    BuildLayout();
    ConnectCommands();
    ShowMemos();
}

// source_ is destroyed as a member right after this body, but the child widgets only later in the
// QWidget base, so they must not hold on to it until then.
TDataEdit::~TDataEdit()
{
    // The bound grid and the table view let go of the rows before they die.
    properties_->SetDataSource(nullptr);
    tableModel_->SetDataSource(nullptr);
}

void TDataEdit::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    AddButton(bar, barLayout, QStringLiteral("BT_Eintrag"), QStringLiteral("Neuer Eintrag"));
    AddButton(bar, barLayout, QStringLiteral("BT_Untereintrag"), QStringLiteral("Untereintrag"));
    AddButton(bar, barLayout, QStringLiteral("BT_Open"), QStringLiteral("Öffnen"));
    AddButton(bar, barLayout, QStringLiteral("BT_Save"), QStringLiteral("Speichern"));
    AddButton(bar, barLayout, QStringLiteral("BT_Expand"), QStringLiteral("Expand"));
    AddButton(bar, barLayout, QStringLiteral("BT_Fond"), QStringLiteral("Font"));
    barLayout->addStretch();
    AddButton(bar, barLayout, QStringLiteral("BT_OK"), QStringLiteral("OK"));
    AddButton(bar, barLayout, QStringLiteral("BT_Abbruch"), QStringLiteral("Abbruch"));
    layout->addWidget(bar);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    rows_ = new TsDatagrid(splitter);
    rows_->setObjectName(QStringLiteral("PN_Orginal"));
    rows_->SetDesigner(false);
    rows_->SetFiltered(false);
    rows_->SetAllowDelete(true);
    // Everything bound to this source follows the current row of rows_, so moving in the tree
    // changes what the property grid shows.
    source_ = std::make_unique<ds::DataSource>(&rows_->NodeTable());
    source_->setObjectName(QStringLiteral("DS_Mem"));

    pages_ = new QTabWidget(splitter);
    auto* propertiesPage = new QWidget(pages_);
    auto* propertiesLayout = new QHBoxLayout(propertiesPage);
    properties_ = new TsDatagrid(propertiesPage);
    properties_->setObjectName(QStringLiteral("PN_Eintragung"));
    properties_->SetDesigner(false);
    // The property grid has a node table of its own, with one row per property; the values it
    // edits come from the data source set next.
    properties_->SetFielddefsText(PropertyRowsText());
    properties_->SetDataSource(source_.get());
    propertiesLayout->addWidget(properties_, 3);
    auto* memos = new QTabWidget(propertiesPage);
    liste_ = new QPlainTextEdit(memos);
    liste_->setObjectName(QStringLiteral("ME_Liste"));
    anzeige_ = new QPlainTextEdit(memos);
    anzeige_->setObjectName(QStringLiteral("ME_Anzeige"));
    memos->addTab(liste_, QStringLiteral("Liste"));
    memos->addTab(anzeige_, QStringLiteral("Anzeige"));
    propertiesLayout->addWidget(memos, 2);
    pages_->addTab(propertiesPage, QStringLiteral("Properties"));

    table_ = new QTableView(pages_);
    table_->setObjectName(QStringLiteral("GR_Tabelle"));
    tableModel_ = new ds::DataSetTableModel(table_);
    tableModel_->SetDataSource(source_.get());
    table_->setModel(tableModel_);
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    pages_->addTab(table_, QStringLiteral("Tabelle"));
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
}

void TDataEdit::ConnectCommands()
{
    // Wraps a command so that its exceptions end in the slot, since Qt does not support throwing
    // through its event loop. EAbort ends a command silently, any other Exception is shown.
    const auto on = [this](const QString& name, void (TDataEdit::*command)()) {
        connect(findChild<QPushButton*>(name), &QPushButton::clicked, this, [this, command] {
            try {
                (this->*command)();
            } catch (const EAbort&) {
            } catch (const Exception& error) {
                ShowError(QStringLiteral("!O"), QStringLiteral("DataEdit"), error);
            }
        });
    };
    on(QStringLiteral("BT_Eintrag"), &TDataEdit::NewEntry);
    on(QStringLiteral("BT_Untereintrag"), &TDataEdit::NewSubEntry);
    on(QStringLiteral("BT_Open"), &TDataEdit::OpenRows);
    on(QStringLiteral("BT_Save"), &TDataEdit::SaveRows);
    on(QStringLiteral("BT_Expand"), &TDataEdit::ExpandRows);
    on(QStringLiteral("BT_Fond"), &TDataEdit::ChooseRowsFont);
    on(QStringLiteral("BT_OK"), &TDataEdit::Confirm);
    // Leaves without PostPending and closes the dialog as rejected.
    connect(findChild<QPushButton*>(QStringLiteral("BT_Abbruch")), &QPushButton::clicked, this, &QDialog::reject);
    connect(rows_, &TsDatagrid::currentNodeChanged, this, &TDataEdit::ShowMemos);
    // textChanged also fires when ShowMemos fills the memo; MemoEdited returns early then because
    // showingMemos_ is set.
    connect(liste_, &QPlainTextEdit::textChanged, this, [this] { MemoEdited(NodeFields::Liste, liste_); });
    connect(anzeige_, &QPlainTextEdit::textChanged, this, [this] { MemoEdited(NodeFields::Anzeige, anzeige_); });
}

void TDataEdit::TakeGrid(TsDatagrid& grid)
{
    // The definitions are passed as text, so edits here work on rows of their own and leave the
    // given grid as it is.
    rows_->SetFielddefsText(grid.FielddefsText());
    ds::DataSet* bound = grid.BoundDataSet();
    if (bound && bound->Active()) {
        // The field names of the bound data set become the pick list of the Feldname property:
        // fields A and B give "A" and "B" on a line each. Without an active data set the list
        // stays as it was.
        QString names;
        for (int i = 0; i < bound->FieldCount(); ++i)
            names += bound->Fields(i)->FieldName() + QLatin1Char('\n');
        ds::MemTable& props = properties_->NodeTable();
        if (props.Locate(NodeFields::Feldname, QStringLiteral("Feldname"), {true, false})) {
            props.Edit();
            props.FieldByName(NodeFields::Liste)->SetAsString(names);
            props.Post();
        }
    }
    rows_->setFont(grid.font());
    ShowMemos();
}

void TDataEdit::PostPending()
{
    // The property grid goes first: it is bound to the rows, so a value that its post passes on is
    // still caught by the second post.
    for (ds::DataSet* table : {static_cast<ds::DataSet*>(&properties_->NodeTable()),
                               static_cast<ds::DataSet*>(&rows_->NodeTable())})
        if (table->State() == DataSetState::Edit || table->State() == DataSetState::Insert)
            table->Post();
}

void TDataEdit::AddRow(int parent, bool sub)
{
    ds::MemTable& table = rows_->NodeTable();
    const ds::Bookmark remembered = table.GetBookmark();
    // The new row is to follow the current one. Insert places it before the cursor, hence the step
    // forward: from row 2 of 5 the cursor goes to 3 and the new row becomes the third. On the last
    // row there is nothing to step to, so it is appended.
    const bool atEnd = table.IsEmpty() || table.RecNo() >= table.RecordCount();
    if (atEnd) {
        table.Append();
    } else {
        table.Next();
        table.Insert();
    }
    try {
        table.FieldByName(NodeFields::ID)->SetAsInteger(0);
        table.FieldByName(NodeFields::Parent)->SetAsInteger(parent);
        table.Post();
    } catch (...) {
        // Takes the half-made row back so that the table does not stay in insert state, then lets
        // the button's handler show the error.
        table.Cancel();
        throw;
    }
    // Opens the parent so that the new child can be seen, then returns to the child by its
    // bookmark. A bookmark of 0 means there was no row to open.
    if (sub && remembered != 0) {
        const ds::Bookmark added = table.GetBookmark();
        rows_->ExpandNode(remembered);
        rows_->GotoNode(added);
    }
    // Must run while the new row is current, as the property grid works on that row; PostPending
    // then posts what is left open.
    properties_->WriteDefaults();
    PostPending();
    ShowMemos();
}

void TDataEdit::NewEntry()
{
    PostPending();
    // A new entry becomes a sibling of the current row by taking over its Parent. With the cursor
    // on ID 7 under Parent 3 it gets Parent 3, whereas NewSubEntry would give it 7. In an empty
    // table it starts at the top level, 0.
    const int parent = rows_->NodeTable().IsEmpty() ? 0 : rows_->NodeTable().FieldByName(NodeFields::Parent)->AsInteger();
    AddRow(parent, false);
}

void TDataEdit::NewSubEntry()
{
    if (rows_->NodeTable().IsEmpty())
        return;
    // Posted before the ID is read, so that the child refers to a row that is already in the
    // table.
    PostPending();
    AddRow(rows_->NodeTable().FieldByName(NodeFields::ID)->AsInteger(), true);
}

void TDataEdit::OpenRows()
{
    // ChooseOpenFile, when set, stands in for the file dialog. An empty path means nothing was
    // chosen, and the rows stay.
    const QString path = ChooseOpenFile ? ChooseOpenFile()
                                        : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                                       QStringLiteral("Text (*.txt)"));
    if (!path.isEmpty())
        OpenFile(path);
}

bool TDataEdit::OpenFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MsgBox(QStringLiteral("!O"), QStringLiteral("DataEdit"),
               QStringLiteral("Die Datei '%s' kann nicht gelesen werden."), QStringLiteral("sDataGrid_499"), {path}, 0);
        return false;
    }
    // Replaces the present rows with the file's, decoded from ANSI. A file that cannot be opened
    // returns above and leaves the rows untouched.
    rows_->SetFielddefsText(AnsiToString(file.readAll()));
    ShowMemos();
    return true;
}

void TDataEdit::SaveRows()
{
    // TextExport reads the node table, so pending input has to be posted before the export.
    PostPending();
    const QString path = ChooseSaveFile ? ChooseSaveFile()
                                        : QFileDialog::getSaveFileName(this, QString(), QString(),
                                                                       QStringLiteral("Text (*.txt)"));
    if (!path.isEmpty())
        SaveFile(path);
}

bool TDataEdit::SaveFile(const QString& path)
{
    // Covers the export and the conversion as well as the writing: an Exception from any of them
    // ends in the same message and false.
    try {
        WriteWholeFile(path, StringToAnsi(rows_->TextExport()));
        return true;
    } catch (const Exception&) {
        MsgBox(QStringLiteral("!O"), QStringLiteral("DataEdit"),
               QStringLiteral("Die Datei '%s' kann nicht geschrieben werden."), QStringLiteral("sDataGrid_500"),
               {path}, 0);
        return false;
    }
}

void TDataEdit::ExpandRows()
{
    rows_->ExpandAllNodes();
}

void TDataEdit::ChooseRowsFont()
{
    // The font applies to the tree only. If the choice is cancelled, chosen stays false and the
    // old font is kept.
    QFont font = rows_->font();
    bool chosen = false;
    if (ChooseFont)
        chosen = ChooseFont(font);
    else
        font = QFontDialog::getFont(&chosen, rows_->font(), this);
    if (chosen)
        rows_->setFont(font);
}

void TDataEdit::Confirm()
{
    // If a post throws, accept is not reached: the dialog stays open and the button's handler
    // shows the error.
    PostPending();
    accept();
}

void TDataEdit::ShowMemos()
{
    // Returns while a memo is being written back, and also before BuildLayout has created the
    // memos.
    if (showingMemos_ || !liste_)
        return;
    const bool wasShowing = showingMemos_;
    showingMemos_ = true;
    const ds::Bookmark node = rows_->CurrentNode();
    liste_->setPlainText(rows_->NodeText(node, NodeFields::Liste));
    anzeige_->setPlainText(rows_->NodeText(node, NodeFields::Anzeige));
    // Without a current node there is no row to take the text, so both memos are locked.
    liste_->setEnabled(node != 0);
    anzeige_->setEnabled(node != 0);
    showingMemos_ = wasShowing;
}

void TDataEdit::MemoEdited(const QString& fieldName, QPlainTextEdit* memo)
{
    ds::MemTable& table = rows_->NodeTable();
    if (showingMemos_ || table.IsEmpty())
        return;
    const bool wasShowing = showingMemos_;
    // Writing the field may report back to ShowMemos, and its setPlainText would throw the text
    // cursor to the start while the user types.
    showingMemos_ = true;
    try {
        // The first change puts the row into edit state, and later ones find it there. Each writes
        // the whole memo text to the field; the row is not posted here but left to PostPending.
        if (table.State() == DataSetState::Browse)
            table.Edit();
        table.FieldByName(fieldName)->SetAsString(memo->toPlainText());
    } catch (const Exception& error) {
        ShowError(QStringLiteral("!O"), QStringLiteral("DataEdit"), error);
    }
    showingMemos_ = wasShowing;
}
