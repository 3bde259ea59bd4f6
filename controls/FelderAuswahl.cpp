/*
 * Lets the user put together a list of table columns with aliases and turns it from text into rows
 * and back. EditFieldList loads the text into TA_Auswahl, runs the form and writes the rows out
 * again on OK. Showing the form starts a read of the table names; their end selects the first
 * table and starts the read of its columns into TA_Felder, from where Enter, a double click or a
 * drag copies them into TA_Auswahl. The reads are asynchronous, and their signals are matched by
 * run number, with 0 meaning that none is awaited. Database must therefore be set before the form
 * is shown, and the reads are cancelled when it closes.
 */
#include "controls/FelderAuswahl.h"

#include "forms/sGrid.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/MemTable.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/SqlText.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Worker.h"

#include "basis/Exceptions.h"
#include "basis/MsgBox.h"
#include "basis/TextIds.h"
#include "basis/FlagScope.h"
#include "basis/TextHelpers.h"
#include "basis/Names.h"
#include "basis/CallbackGuard.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Marks a drag as coming from the column list. startColumnDrag sets it, and the chosen grid
// accepts no drag for this form without it.
const QString TFFelder::DragMimeType = QStringLiteral("application/x-zadu-field-rows");

namespace {

// These three names define the table fields, bind the grid columns and look up the values, so the
// uses have to stay the same.
const QString kAlias = QStringLiteral("Alias");
const QString kFeldname = QStringLiteral("Feldname");
const QString kTyp = QStringLiteral("Typ");

// The type word of a result column; empty for the kinds the list leaves out
// (exact numbers with decimals, 64-bit integers, date or time alone, blobs).
QString TypeWordOf(const fb::ColumnInfo& column)
{
    switch (column.type) {
    case fb::ColumnType::Char:
    case fb::ColumnType::VarChar: return QStringLiteral("Char");
    case fb::ColumnType::SmallInt:
    // An integer with a scale is a decimal number: scale 0 gives Integer, scale -2 gives an empty
    // word, and columnsOpened then skips the column.
    case fb::ColumnType::Integer: return column.scale == 0 ? QStringLiteral("Integer") : QString();
    case fb::ColumnType::Float:
    case fb::ColumnType::Double: return QStringLiteral("Float");
    case fb::ColumnType::Timestamp: return QStringLiteral("Date");
    default: return QString();
    }
}

// First character upper case, the rest lower case; ASCII letters only.
QString Capitalised(const QString& name)
{
    // GEBURTSTAG becomes Geburtstag and KUNDEN_NR becomes Kunden_nr. Letters outside ASCII stay as
    // they are, so ÄNDERUNG becomes Änderung.
    QString result = name;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result[i];
        if (c.unicode() >= 0x80)
            continue;
        result[i] = i == 0 ? c.toUpper() : c.toLower();
    }
    return result;
}

void addColumn(TsGrid* grid, const QString& field, int width, bool readOnly)
{
    TsGridColumn* column = grid->Columns()->Add();
    column->SetFieldName(field);
    // A width of 0 leaves the column at the width the grid gives it.
    if (width > 0)
        column->SetWidth(width);
    column->SetReadOnly(readOnly);
}

QToolButton* arrowButton(QWidget* parent, const QString& name, QStyle::StandardPixmap glyph, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(glyph));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    // A click on the arrow leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(28, 28);
    return button;
}

} // namespace

TFFelder::TFFelder(QWidget* owner) : TsForm(owner) {}

// Covers a form that is destroyed without passing through done. It runs while the members still
// exist, so the worker can still be reached.
TFFelder::~TFFelder()
{
    cancelReads();
}

// Reads are dropped before the dialog ends, whether by OK or by cancel, so a late result no longer
// changes the lists.
void TFFelder::done(int result)
{
    cancelReads();
    TsForm::done(result);
}

void TFFelder::BuildLayout()
{
    setObjectName(QStringLiteral("FFelder"));
    setWindowTitle(QStringLiteral("Feldauswahl"));
    setFont(ArialPixels(12));
    resize(625, 421);
    // The tables and data sources come first, because the grids built below are bound to them.
    buildTables();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    outer->addWidget(Splitter1, 1);
    buildChosenGrid();
    buildTablePanel();
    Splitter1->setSizes({355, 270});
    Splitter1->setStretchFactor(1, 1);
    buildButtonStrip();
    outer->addWidget(Panel3);
}

// Creates both in-memory tables and opens them at once, so that LoadFieldList can fill the chosen
// list before the form is shown.
void TFFelder::buildTables()
{
    TA_Auswahl = new ds::MemTable(this);
    TA_Auswahl->setObjectName(QStringLiteral("TA_Auswahl"));
    // The sizes 50, 50 and 10 are the lengths to which appendChosen cuts its values; change them
    // together.
    TA_Auswahl->FieldDefs().Add(kAlias, ds::FieldType::String, 50);
    TA_Auswahl->FieldDefs().Add(kFeldname, ds::FieldType::String, 50);
    TA_Auswahl->FieldDefs().Add(kTyp, ds::FieldType::String, 10);
    TA_Auswahl->CreateTable();
    TA_Auswahl->Open();
    // The check on an alias. An exception thrown here keeps the row from being posted, whether it
    // was typed or appended. While LoadFieldList runs the check is off, so a stored list loads
    // even if it holds an alias that would be refused today.
    TA_Auswahl->BeforePost.connect([this](ds::DataSet& table) {
        if (loadingList_ || !AliasProblem)
            return;
        const QString problem = AliasProblem(table.FieldByName(kAlias)->AsString().trimmed());
        if (!problem.isEmpty())
            throw Exception(problem);
    });
    DS_Auswahl = new ds::DataSource(TA_Auswahl, this);
    DS_Auswahl->setObjectName(QStringLiteral("DS_Auswahl"));

    // Holds the columns of one table under their bare names; the table name is put in front when a
    // column is chosen.
    TA_Felder = new ds::MemTable(this);
    TA_Felder->setObjectName(QStringLiteral("TA_Felder"));
    TA_Felder->FieldDefs().Add(kFeldname, ds::FieldType::String, 50);
    TA_Felder->FieldDefs().Add(kTyp, ds::FieldType::String, 10);
    TA_Felder->CreateTable();
    TA_Felder->Open();
    DS_Felder = new ds::DataSource(TA_Felder, this);
    DS_Felder->setObjectName(QStringLiteral("DS_Felder"));
}

void TFFelder::buildChosenGrid()
{
    Panel1 = NewPanel(Splitter1, QStringLiteral("Panel1"));
    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    GR_Auswahl = new TsGrid(Panel1);
    GR_Auswahl->setObjectName(QStringLiteral("GR_Auswahl"));
    GR_Auswahl->SetOptions(GR_Auswahl->Options() | TsGrid::dgMultiSelect);
    addColumn(GR_Auswahl, kAlias, 135, false);
    // A long table and column name such as KUNDEN.GEBURTSTAG is read whole.
    addColumn(GR_Auswahl, kFeldname,
              std::max(137, GR_Auswahl->fontMetrics().horizontalAdvance(QStringLiteral("KUNDEN.GEBURTSTAG")) + 24), false);
    // The type comes from the database column, so it can be seen but not edited.
    addColumn(GR_Auswahl, kTyp, 0, true);
    GR_Auswahl->SetDataSource(DS_Auswahl);
    GR_Auswahl->setAcceptDrops(true);
    // Drag and drop events of a scrolling view arrive at its viewport, so the viewport has to
    // accept drops and carry the event filter.
    GR_Auswahl->viewport()->setAcceptDrops(true);
    GR_Auswahl->viewport()->installEventFilter(this);
    layout->addWidget(GR_Auswahl);
}

void TFFelder::buildTablePanel()
{
    Panel2 = NewPanel(Splitter1, QStringLiteral("Panel2"));
    auto* layout = new QVBoxLayout(Panel2);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    LA_Tabellen = new QLabel(QStringLiteral("  Tabellen"), Panel2);
    LA_Tabellen->setObjectName(QStringLiteral("LA_Tabellen"));
    layout->addWidget(LA_Tabellen);

    Splitter2 = new QSplitter(Qt::Vertical, Panel2);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    LB_Tabellen = new QListWidget(Splitter2);
    LB_Tabellen->setObjectName(QStringLiteral("LB_Tabellen"));
    // Reacts to a click, not to a change of the current row, so a row set by code reads nothing by
    // itself; readEnded calls LoadColumns on its own.
    connect(LB_Tabellen, &QListWidget::itemClicked, this, [this] { RunUserCommand([this] { LoadColumns(); }); });

    GR_Felder = new TsGrid(Splitter2);
    GR_Felder->setObjectName(QStringLiteral("GR_Felder"));
    // Editing is taken out and whole rows can be selected, several at a time, as
    // AddSelectedColumns works on selected rows.
    GR_Felder->SetOptions((GR_Felder->Options() & ~TsGrid::TDBGridOptions(TsGrid::dgEditing)) | TsGrid::dgRowSelect
                          | TsGrid::dgMultiSelect);
    GR_Felder->SetReadOnly(true);
    addColumn(GR_Felder, kFeldname, 158, true);
    addColumn(GR_Felder, kTyp, 68, true);
    GR_Felder->SetDataSource(DS_Felder);
    // Keys arrive at the grid and mouse events at its viewport, so both are watched.
    GR_Felder->installEventFilter(this);
    GR_Felder->viewport()->installEventFilter(this);
    connect(GR_Felder, &QAbstractItemView::doubleClicked, this,
            [this] { RunUserCommand([this] { AddSelectedColumns(); }); });
    connect(GR_Felder->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { RunUserCommand([this, section] { SortColumnsBy(section); }); });
    Splitter2->addWidget(LB_Tabellen);
    Splitter2->addWidget(GR_Felder);
    Splitter2->setSizes({136, 200});
    Splitter2->setStretchFactor(1, 1);
    layout->addWidget(Splitter2, 1);
}

void TFFelder::buildButtonStrip()
{
    Panel3 = NewPanel(this, QStringLiteral("Panel3"));
    Panel3->setFixedHeight(41);
    auto* layout = new QHBoxLayout(Panel3);
    layout->setContentsMargins(6, 6, 6, 6);
    SB_Top = arrowButton(Panel3, QStringLiteral("SB_Top"), QStyle::SP_ArrowUp, QStringLiteral("Nach oben"));
    SB_Bottom = arrowButton(Panel3, QStringLiteral("SB_Bottom"), QStyle::SP_ArrowDown, QStringLiteral("Nach unten"));
    connect(SB_Top, &QToolButton::clicked, this, [this] { RunUserCommand([this] { MoveCurrentUp(); }); });
    connect(SB_Bottom, &QToolButton::clicked, this, [this] { RunUserCommand([this] { MoveCurrentDown(); }); });
    BT_OK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&OK"), Panel3);
    BT_OK->setObjectName(QStringLiteral("BT_OK"));
    BT_Cancel =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Abbrechen"), Panel3);
    BT_Cancel->setObjectName(QStringLiteral("BT_Cancel"));
    // Enter belongs to the grids (adding a column, leaving a cell), not to a default button.
    BT_OK->setAutoDefault(false);
    BT_Cancel->setAutoDefault(false);
    connect(BT_OK, &QPushButton::clicked, this, [this] {
        RunUserCommand([this] {
            // Settles a cell that is still being edited. If that throws, for instance over a
            // refused alias, accept is not reached and the dialog stays open.
            TA_Auswahl->CheckBrowseMode();
            accept();
        });
    });
    connect(BT_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(SB_Top);
    layout->addWidget(SB_Bottom);
    layout->addStretch();
    layout->addWidget(BT_OK);
    layout->addWidget(BT_Cancel);
}

// Centres the form and starts reading the tables. It may run more than once; FillTableList guards
// itself against a second read.
void TFFelder::showEvent(QShowEvent* event)
{
    TsForm::showEvent(event);
    // A spontaneous show event comes from the window system, as when a minimised window returns;
    // the form then keeps its place. For a size of 625 by 421 the centre of rect() is (312, 210),
    // so a screen centre of (960, 520) puts the corner at (648, 310).
    if (QScreen* screen = this->screen(); screen && !event->spontaneous())
        move(screen->availableGeometry().center() - rect().center());
    RunUserCommand([this] { FillTableList(); });
}

// ------------------------------------------------------------------ the field list

void TFFelder::appendChosen(const QString& alias, const QString& reference, const QString& type)
{
    // Adds one row to the chosen list and cuts each value to its field size. If a value or the
    // post is refused, the half-made row is cancelled and the exception goes on to the caller.
    TA_Auswahl->Append();
    try {
        TA_Auswahl->FieldByName(kAlias)->SetAsString(alias.left(50));
        TA_Auswahl->FieldByName(kFeldname)->SetAsString(reference.left(50));
        TA_Auswahl->FieldByName(kTyp)->SetAsString(type.left(10));
        TA_Auswahl->Post();
    } catch (...) {
        TA_Auswahl->Cancel();
        throw;
    }
}

// Reads one entry per line. In "Name=KUNDEN.NAME Char" the part before the first equals sign is
// the alias, the part up to the next blank the reference, and the remainder the type. Rows are
// added to what the table already holds; nothing is emptied first.
void TFFelder::LoadFieldList(const QString& text)
{
    // Keeps the bound controls quiet until the whole list is in.
    ds::ControlsDisabler suspended(*TA_Auswahl);
    // Switches off the alias check in BeforePost while the lines are loaded.
    FlagScope loading(loadingList_);
    // CR LF stands first in the pattern, so it counts as one line end. Empty lines, such as the
    // one after the final line end, are skipped.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            const QString rest = line.mid(equals + 1);
            appendChosen(line.left(equals), TextBefore(rest, QLatin1Char(' ')), TextAfter(rest, QLatin1Char(' ')));
            continue;
        }
        // Written by this dialog for an entry whose alias was cleared: reference, blank, type.
        const QString trimmed = line.trimmed();
        const QString reference = TextBefore(trimmed, QLatin1Char(' '));
        appendChosen(InventAlias(reference), reference, TextAfter(trimmed, QLatin1Char(' ')).trimmed());
    }
    TA_Auswahl->First();
}

// The counterpart of LoadFieldList. It reads the rows by number and so leaves the current record
// where it is. Each entry ends in CR LF, the last one too; without an alias the equals sign is
// left out, which is the form LoadFieldList answers with an invented alias.
QString TFFelder::FieldListText() const
{
    QString text;
    const int alias = TA_Auswahl->FieldIndex(kAlias);
    const int reference = TA_Auswahl->FieldIndex(kFeldname);
    const int type = TA_Auswahl->FieldIndex(kTyp);
    for (int row = 0; row < TA_Auswahl->RecordCount(); ++row) {
        const QString name = TA_Auswahl->RowValue(row, alias).toString();
        const QString entry =
            TA_Auswahl->RowValue(row, reference).toString() + QLatin1Char(' ') + TA_Auswahl->RowValue(row, type).toString();
        text += (name.isEmpty() ? entry : name + QLatin1Char('=') + entry) + QStringLiteral("\r\n");
    }
    return text;
}

// Takes the column part of a reference, or the whole text when it has no dot, and makes an alias
// from it: KUNDEN.NAME gives Name.
QString TFFelder::InventAlias(const QString& reference) const
{
    const qsizetype dot = reference.indexOf(QLatin1Char('.'));
    const QString base = Capitalised((dot >= 0 ? reference.mid(dot + 1) : reference).trimmed());
    QStringList taken;
    const int alias = TA_Auswahl->FieldIndex(kAlias);
    for (int row = 0; row < TA_Auswahl->RecordCount(); ++row)
        taken << TA_Auswahl->RowValue(row, alias).toString();
    QString suffix;
    // A taken alias gets a number that counts up until the name is free, so when Name1 is taken as
    // well, Name2 is tried. The comparison respects case: NAME does not block Name.
    while (taken.contains(base + suffix, Qt::CaseSensitive))
        suffix = QString::number(TextToInt(suffix) + 1);
    return base + suffix;
}

// Whether a column is already in the list is decided by its reference, so renaming the alias does
// not let the same column in again.
bool TFFelder::IsChosen(const QString& reference) const
{
    const int column = TA_Auswahl->FieldIndex(kFeldname);
    for (int row = 0; row < TA_Auswahl->RecordCount(); ++row)
        if (SameName(TA_Auswahl->RowValue(row, column).toString(), reference))
            return true;
    return false;
}

void TFFelder::MoveCurrentUp()
{
    // RecNo counts from 1, so the second record is the first that can move up. On the first row,
    // or in an empty table, nothing moves.
    if (TA_Auswahl->RecordCount() > 0 && TA_Auswahl->RecNo() >= 2)
        TA_Auswahl->MoveRowUp();
    GR_Auswahl->viewport()->update();
}

void TFFelder::MoveCurrentDown()
{
    // The last record has a RecNo equal to the count and stays where it is.
    if (TA_Auswahl->RecordCount() > 0 && TA_Auswahl->RecNo() < TA_Auswahl->RecordCount())
        TA_Auswahl->MoveRowDown();
    GR_Auswahl->viewport()->update();
}

// ------------------------------------------------------------------ tables and columns

QString TFFelder::SelectedTable() const
{
    const QListWidgetItem* item = LB_Tabellen->currentItem();
    // A current item that is not selected counts as no table, and callers take the empty text as
    // nothing to do.
    return item && item->isSelected() ? item->text() : QString();
}

// Fetches the worker on first use and connects its signals that one time. Database must not be
// null here; both callers check it beforehand.
fb::Worker& TFFelder::worker()
{
    if (worker_)
        return *worker_;
    // Qt needs the type registered to carry the column list in a queued signal.
    qRegisterMetaType<std::vector<fb::ColumnInfo>>();
    worker_ = &fb::Worker::ForOrOwn(*Database, ownWorker_);
    // Both kinds of read are submitted in this one lane, so cancelReads can end them with a single
    // call.
    lane_ = worker_->NewLane();
    // Table names are only gathered here; readEnded puts them into the list box when the read has
    // succeeded. Rows of other runs are passed over.
    connect(worker_, &fb::Worker::RowsArrived, this, [this](int run, const fb::WorkerRows& rows) {
        if (run != tablesRun_)
            return;
        for (const fb::WorkerRow& row : rows)
            tableNames_ << row.front().toString();
    });
    connect(worker_, &fb::Worker::Opened, this, &TFFelder::columnsOpened);
    connect(worker_, &fb::Worker::Finished, this, &TFFelder::readEnded);
    return *worker_;
}

void TFFelder::FillTableList()
{
    // Nothing is read when the list is already filled, a read is under way or the database is not
    // connected. This keeps a repeated show event from listing the tables twice.
    if (LB_Tabellen->count() > 0 || tablesRun_ != 0 || !Database || !Database->Connected())
        return;
    // Drops names left over from an earlier read that failed before they were shown.
    tableNames_.clear();
    tablesRun_ = worker().Submit(lane_, [](fb::WorkerRun& run) {
        // Hands over one name per row and stops early once Row returns false.
        for (const QString& name : run.Db().GetTableNames())
            if (!run.Row({name}))
                return;
    });
    showBusy();
}

// Starts the read of the selected table's columns. A new run number replaces the old one, so if
// run 8 follows run 7, what run 7 still delivers is ignored.
void TFFelder::LoadColumns()
{
    const QString table = SelectedTable();
    if (!Database || !Database->Connected() || table.isEmpty())
        return;
    GR_Felder->clearSelection();
    // The old columns go at once, not when the new ones arrive. AddSelectedColumns joins the table
    // selected now with the columns listed, so leftovers would be given the wrong table name.
    TA_Felder->EmptyTable();
    // A table name that is no plain SQL name is refused, never passed into the statement.
    const QString sql = QStringLiteral("select * from ") + SqlText::FieldReference(table).str();
    // The field definitions of the prepared statement are all that is read.
    columnsRun_ = worker().Submit(lane_, [sql](fb::WorkerRun& run) {
        // The lambda owns a copy of the SQL text, because LoadColumns has returned by the time the
        // run may start.
        fb::Statement statement(&run.Db(), &run.Read());
        statement.SetSQL(sql);
        statement.Prepare();
        run.Open(statement.Columns());
    });
    showBusy();
}

void TFFelder::columnsOpened(int run, const std::vector<fb::ColumnInfo>& columns)
{
    // Also drops the answer for a table the user has already left.
    if (run != columnsRun_)
        return;
    // The display waits until the list is whole.
    ds::ControlsDisabler suspended(*TA_Felder);
    TA_Felder->EmptyTable();
    for (const fb::ColumnInfo& column : columns) {
        // Columns of a kind without a type word are not offered for choosing.
        const QString type = TypeWordOf(column);
        if (type.isEmpty())
            continue;
        TA_Felder->Append();
        TA_Felder->FieldByName(kFeldname)->SetAsString(column.name);
        TA_Felder->FieldByName(kTyp)->SetAsString(type);
        TA_Felder->Post();
    }
    TA_Felder->First();
}

// Closes a read of either kind. The run number is reset before showBusy, so that the display
// reflects the state after this run.
void TFFelder::readEnded(int run, const fb::RunEnd& end)
{
    // Run 0 is ruled out because 0 stands for no read, so it would match an idle tablesRun_ or
    // columnsRun_.
    const bool tables = run != 0 && run == tablesRun_;
    if (!tables && (run == 0 || run != columnsRun_))
        return;
    (tables ? tablesRun_ : columnsRun_) = 0;
    showBusy();
    if (end.outcome != fb::RunOutcome::Done) {
        const QString error = fb::RunEndMessage(end);
        if (!tables)
            TA_Felder->EmptyTable(); // a table the user may not read lists nothing
        ShowError(QStringLiteral("XO"), QString(), Exception(error));
        // Listeners get the error text here and an empty text after success.
        emit ReadEnded(error);
        return;
    }
    if (tables) {
        LB_Tabellen->addItems(tableNames_);
        tableNames_.clear();
        if (LB_Tabellen->count() > 0) {
            // setCurrentRow also selects the item, so SelectedTable finds it, but it sends no
            // itemClicked; LoadColumns is therefore called directly. A list that opens normally
            // thus reports ReadEnded twice, once for the tables and once for the columns.
            LB_Tabellen->setCurrentRow(0);
            RunUserCommand([this] { LoadColumns(); });
        }
    }
    emit ReadEnded(QString());
}

// May be called again at any time: done and the destructor both do. Setting the numbers to 0 makes
// the handlers ignore signals that were already on their way.
void TFFelder::cancelReads()
{
    if (worker_ && Busy())
        worker_->Cancel(lane_);
    tablesRun_ = 0;
    columnsRun_ = 0;
}

void TFFelder::showBusy()
{
    // The label above the lists tells that they are still being read.
    const QString caption = QStringLiteral("  Tabellen");
    LA_Tabellen->setText(Busy() ? caption + QLatin1Char(' ')
                                      + TextById(QStringLiteral("(werden gelesen …)"), QStringLiteral("FelderAuswahl_300"))
                                : caption);
    Panel2->setCursor(Busy() ? Qt::BusyCursor : Qt::ArrowCursor);
}

// The direction flips after each sort and is shared by the columns: a click on Feldname followed
// by one on Typ sorts the second time the other way round. Afterwards the first record is current.
void TFFelder::SortColumnsBy(int gridColumn)
{
    const ds::Field* field = GR_Felder->ColumnField(gridColumn);
    if (!field)
        return;
    TA_Felder->SortOn(field->FieldName(), SortDescending);
    SortDescending = !SortDescending;
    TA_Felder->First();
}

// Adds the selected columns to the end of the chosen list and skips those already in it. If an
// alias is refused, the exception ends the loop; the columns added before it stay.
void TFFelder::AddSelectedColumns()
{
    const QString table = SelectedTable();
    if (table.isEmpty() || TA_Felder->IsEmpty())
        return;
    QList<int> rows;
    for (const QModelIndex& index : GR_Felder->selectionModel()->selectedRows())
        rows << index.row();
    // Without a selection the current record is taken. RecNo counts from 1 and rows from 0, so
    // record 3 is row 2.
    if (rows.isEmpty())
        rows << TA_Felder->RecNo() - 1;
    // An edit still open in the chosen list is settled first, since appending moves to a new
    // record.
    TA_Auswahl->CheckBrowseMode();
    const int name = TA_Felder->FieldIndex(kFeldname);
    const int type = TA_Felder->FieldIndex(kTyp);
    for (const int row : rows) {
        const QString column = TA_Felder->RowValue(row, name).toString();
        const QString reference = table + QLatin1Char('.') + column;
        if (IsChosen(reference))
            continue;
        // The alias is made from the bare column name: GEBURTSTAG of KUNDEN gets the reference
        // KUNDEN.GEBURTSTAG and the alias Geburtstag. Rows added earlier in this loop count as
        // taken, so two equal names get different aliases.
        appendChosen(InventAlias(column), reference, TA_Felder->RowValue(row, type).toString());
    }
}

// ------------------------------------------------------------------ keys, dragging and dropping

bool TFFelder::eventFilter(QObject* watched, QEvent* event)
{
    // The chosen grid's filter is installed before GR_Felder is built, hence the test of the
    // pointer. Events the handlers do not consume go on to the base class.
    if (GR_Felder && (watched == GR_Felder || watched == GR_Felder->viewport()))
        return handleColumnGridEvent(event) || TsForm::eventFilter(watched, event);
    if (GR_Auswahl && watched == GR_Auswahl->viewport())
        return handleChosenGridEvent(event) || TsForm::eventFilter(watched, event);
    return TsForm::eventFilter(watched, event);
}

bool TFFelder::handleColumnGridEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            RunUserCommand([this] { AddSelectedColumns(); });
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A left press only arms the drag. The event is passed on, so the grid still selects the
        // row.
        dragArmed_ = mouse->button() == Qt::LeftButton;
        dragStart_ = mouse->position().toPoint();
        return false;
    }
    case QEvent::MouseButtonRelease: dragArmed_ = false; return false;
    case QEvent::MouseMove: {
        // The drag starts once the pointer has moved far enough with the left button held. With a
        // start distance of 10, a move of 6 across and 5 down counts 11 and is enough; a smaller
        // one remains a click.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!dragArmed_ || !(mouse->buttons() & Qt::LeftButton)
            || (mouse->position().toPoint() - dragStart_).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Disarmed before the drag starts, because exec runs an event loop of its own and the
        // release of the button may never arrive here.
        dragArmed_ = false;
        startColumnDrag();
        return true;
    }
    default: return false;
    }
}

void TFFelder::startColumnDrag()
{
    auto* drag = new QDrag(GR_Felder); // owned by Qt until the drop ends
    auto* mime = new QMimeData;
    mime->setData(DragMimeType, SelectedTable().toUtf8());
    drag->setMimeData(mime);
    // Returns when the drag is over, so a drop on the chosen grid has been handled by then.
    drag->exec(Qt::CopyAction);
}

bool TFFelder::handleChosenGridEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Enter and move events both derive from QDropEvent, so one cast serves the two.
        auto* drag = static_cast<QDropEvent*>(event);
        if (!drag->mimeData()->hasFormat(DragMimeType))
            return false;
        drag->setDropAction(Qt::CopyAction);
        // Enter and move have to be accepted, or Qt delivers no drop.
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasFormat(DragMimeType))
            return false;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // A drop does the same as Enter in the column list: it takes the selected rows there, not
        // the data carried by the drag, and adds them at the end wherever the pointer is.
        RunUserCommand([this] { AddSelectedColumns(); });
        return true;
    }
    default: return false;
    }
}

// ------------------------------------------------------------------ entry

QString EditFieldList(fb::Database* database, const QString& fieldList,
                      const std::function<QString(const QString& alias)>& aliasProblem)
{
    // Without a database there is nothing to choose from, and the result is the same empty text as
    // after a cancel.
    if (!database)
        return QString();
    std::unique_ptr<TFFelder> form = TsForm::Create<TFFelder>(QApplication::activeWindow());
    // Both members are set before exec: Database is needed as soon as the form is shown,
    // AliasProblem from the first row the user adds or edits.
    form->Database = database;
    form->AliasProblem = aliasProblem;
    form->LoadFieldList(fieldList);
    if (form->exec() != QDialog::Accepted)
        return QString();
    return form->FieldListText();
}
