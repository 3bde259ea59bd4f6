/*
 * Shows the rows of an SQL statement in a grid and lets the user pick one, whose values go back
 * through ReturnValue. On first show a probe on the worker thread checks the statement, the start
 * keys and the filter; its result starts the rows run, whose columns and rows arrive by signals
 * and fill the memory table TA_Rows. A changed mask or a title click runs a changed statement.
 * run_ holds the number of the current run, and signals with another number are dropped. Loaded
 * must come before any run, as it makes TA_Rows, and SetDatabase before the first show.
 */
#include "controls/sGridBtn.h"

#include "basis/BasisDefs.h"
#include "basis/Exceptions.h"
#include "basis/MsgBox.h"
#include "basis/TextHelpers.h"
#include "basis/TextIds.h"
#include "controls/sDBCtrl.h"
#include "controls/sLookupQuery.h"
#include "data/sTable.h"
#include "forms/sGrid.h"
#include "forms/sGridColumns.h"
#include "forms/sNavBar.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemTable.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/SqlClauses.h"
#include "platform/fbclient/SqlText.h"
#include "platform/fbclient/Transaction.h"
#include "platform/fbclient/Worker.h"
#include "platform/stream/ClassRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Rows read ahead of the grid's last shown row.
constexpr int kReadAhead = 200;
// How far a start key is searched for among the rows in key order.
constexpr int kLocateLimit = 100000;

// Order counts, and names are compared with regard to case. columnsArrived uses this to decide
// whether the open table can be kept.
bool SameFieldDefs(const ds::FieldDefList& a, const ds::FieldDefList& b)
{
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (a.At(i).name != b.At(i).name || a.At(i).type != b.At(i).type || a.At(i).size != b.At(i).size)
            return false;
    return true;
}

} // namespace

// Orders the statement by the start keys, if there are any, and adds the filter to its condition.
// A condition "A=1 or B=2" becomes "(A=1 or B=2) and " followed by the filter's condition; without
// the brackets the "and" would bind to B=2 alone. baseWhere may be null; otherwise it receives the
// resulting condition, on which later masks build.
QString ApplyStartToStatement(const QString& sql, const QStringList& keyFields, const QString& filter,
                              QString* baseWhere)
{
    QString text = sql;
    if (!keyFields.isEmpty())
        text = fb::SetSqlOrderClause(text, keyFields.join(QLatin1Char(',')));
    QString where = fb::SqlWhereClause(text);
    if (!filter.trimmed().isEmpty()) {
        // The filter only narrows: one closed condition, and the statement's own
        // condition bracketed, so that neither can widen the other.
        const QString narrowing = SqlText::HostCondition(filter.trimmed()).str();
        where = where.trimmed().isEmpty() ? narrowing : QLatin1Char('(') + where.trimmed() + QStringLiteral(") and ") + narrowing;
        text = fb::SetSqlWhereClause(text, where);
    }
    if (baseWhere)
        *baseWhere = where;
    return text;
}

// Puts the form one pixel below the control and keeps it inside the area. With an area of 1000 x
// 800 at the origin, a control at y = 700 with height 20 and a form 273 high, the form would end
// at 993. There are 700 pixels above and 80 below, so it moves up to y = 427.
QRect PlaceBelowRect(QRect form, QRect control, QRect area)
{
    const QPoint p = control.topLeft();
    form.moveTo(p.x(), p.y() + control.height() + 1);
    // The width is cut first; after that, moving away from the right and left edges cannot push
    // the form out on the other side.
    if (area.width() < form.width())
        form.setWidth(area.width());
    if (form.right() > area.right())
        form.moveRight(area.right());
    if (form.left() < area.left())
        form.moveLeft(area.left());
    const int spaceAbove = p.y() - area.top();
    const int spaceBelow = area.bottom() + 1 - p.y() - control.height();
    // Goes above only where there is more room than below; otherwise it stays below and is cut at
    // the bottom edge further down.
    if (form.bottom() > area.bottom() && spaceAbove > spaceBelow)
        form.moveTop(p.y() - form.height());
    if (form.top() < area.top()) {
        // Shortened by the part that sticks out, then moved, so the bottom edge stays where it
        // was: top -20 and height 273 become top 0 and height 253.
        form.setHeight(form.height() - (area.top() - form.top()));
        form.moveTop(area.top());
    }
    if (form.bottom() > area.bottom())
        form.setBottom(area.bottom());
    return form;
}

void PlaceBelowControl(QWidget& form, const QWidget& control)
{
    QScreen* screen = control.screen() ? control.screen() : QGuiApplication::primaryScreen();
    const QRect controlRect(control.mapToGlobal(QPoint(0, 0)), control.size());
    const QRect placed = PlaceBelowRect(form.frameGeometry(), controlRect, screen->availableGeometry());
    // The placed rectangle includes the window frame, but resize() takes the size without it, so
    // the frame's share is subtracted. move() does count from the frame.
    form.resize(placed.size() - (form.frameGeometry().size() - form.size()));
    form.move(placed.topLeft());
}

// ---- the dialog ------------------------------------------------------------------------------

// A definition file is read before any built-in layout is made: its classes must be
// known by then.
TFGridButton::TFGridButton(QWidget* owner) : TsForm(owner) { RegisterGridButtonClasses(); }

TFGridButton::~TFGridButton()
{
    // Hiding in the base's destructor moves the focus; no handler of this form may run then.
    if (ED_Mask) {
        ED_Mask->disconnect(this);
        ED_Mask->removeEventFilter(this);
    }
    if (GR_1) {
        GR_1->disconnect(this);
        GR_1->horizontalHeader()->disconnect(this);
        GR_1->verticalScrollBar()->disconnect(this);
        GR_1->removeEventFilter(this);
    }
    // Ended here, while the members its signals work on still exist.
    query_.reset();
}

// Makes the controls for the case without a definition file. Loaded looks them up by these object
// names, so the names must match there.
void TFGridButton::BuildLayout()
{
    setObjectName(QStringLiteral("FGridButton"));
    setWindowTitle(QString());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(12);
    setFont(arial);
    resize(348, 273);

    NavBar = new TsNavBar(this);
    NavBar->setObjectName(QStringLiteral("NavBar"));
    NavBar->setFixedHeight(32);
    NavBar->Autoopen = false;
    NavBar->SetOptions(TsNavBar::nbGridButton | TsNavBar::nbDialog);
    ED_Mask = new TsEdit(this);
    ED_Mask->setObjectName(QStringLiteral("ED_Mask"));
    ED_Mask->setFixedHeight(21);
    GR_1 = new TsGrid(this);
    GR_1->setObjectName(QStringLiteral("GR_1"));
    GR_1->SetAutoFitColWidths(true);
    DS_1 = new ds::DataSource(this);
    DS_1->setObjectName(QStringLiteral("DS_1"));
    // Holds the statement; the rows on show come from TA_Rows.
    TA_1 = new TsTable(this);
    TA_1->setObjectName(QStringLiteral("TA_1"));
    TA_1->SetBufferchunks(-1);
    TA_1->SetLocking(false);
    LA_Status = new QLabel(this);
    LA_Status->setObjectName(QStringLiteral("LA_Status"));
}

// The bar and the mask edit on top, the grid filling the rest, the status line below,
// for the built-in layout and for a definition file alike: a file keeps the controls
// and their settings, not how they share the form.
void TFGridButton::arrangeControls()
{
    // A form that already has a layout keeps it, so a second call adds nothing.
    if (layout())
        return;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (NavBar)
        column->addWidget(NavBar);
    column->addSpacing(4);
    if (ED_Mask)
        column->addWidget(ED_Mask);
    if (GR_1)
        column->addWidget(GR_1, 1);
    else
        column->addStretch(1);
    if (LA_Status)
        column->addWidget(LA_Status);
}

// Finds the controls by name, for either kind of layout, and connects them. A definition file may
// lack some of them, hence the null checks here and in the other methods.
void TFGridButton::Loaded()
{
    NavBar = findChild<TsNavBar*>(QStringLiteral("NavBar"));
    ED_Mask = findChild<TsEdit*>(QStringLiteral("ED_Mask"));
    GR_1 = findChild<TsGrid*>(QStringLiteral("GR_1"));
    DS_1 = findChild<ds::DataSource*>(QStringLiteral("DS_1"));
    TA_1 = findChild<TsTable*>(QStringLiteral("TA_1"));
    LA_Status = findChild<QLabel*>(QStringLiteral("LA_Status"));
    arrangeControls();
    if (!TA_Rows) {
        TA_Rows = new ds::MemTable(this);
        TA_Rows->setObjectName(QStringLiteral("TA_Rows"));
        stream::SetTransient(TA_Rows);
    }
    if (DS_1) {
        // The grid shows the memory table, which the worker's rows fill, and not TA_1.
        DS_1->SetDataSet(TA_Rows);
        if (GR_1) {
            GR_1->SetDataSource(DS_1);
            GR_1->SetReadOnly(true);
            GR_1->installEventFilter(this);
            GR_1->horizontalHeader()->setSectionsClickable(true);
            connect(GR_1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) { TitleClick(col); });
            connect(GR_1, &QAbstractItemView::doubleClicked, this, [this] { PickRow(); });
            connect(GR_1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { askForMoreRows(); });
        }
    }
    if (ED_Mask)
        ED_Mask->installEventFilter(this);
    if (NavBar) {
        if (!NavBar->Button(QStringLiteral("SAVE")))
            NavBar->Loaded(); // the built-in layout: the bar makes its OK and Cancel buttons
        // The bar's DIALOG button has no action in this dialog: it is not offered.
        if (QWidget* dialog = NavBar->Button(QStringLiteral("DIALOG")))
            dialog->hide();
        if (auto* divider = NavBar->findChild<QWidget*>(QStringLiteral("G5")))
            divider->hide();
        NavBar->OnButtonClick = [this](QObject* button, bool& ok) {
            // Cleared for each button; SAVE and CANCEL are the two that do something here.
            ok = false;
            if (button && button->objectName() == QLatin1String("SAVE"))
                PickRow();
            else if (button && button->objectName() == QLatin1String("CANCEL"))
                reject();
        };
    }
    TsForm::Loaded();
}

// The database is not owned. A query on the former database is dropped first, and null leaves the
// dialog without one, so that startSteps reports a failure.
void TFGridButton::SetDatabase(fb::Database* database)
{
    database_ = database;
    if (TA_1)
        TA_1->SetDatabase(database);
    query_.reset();
    if (!database)
        return;
    query_ = std::make_unique<TsLookupQuery>(*database);
    // The query speaks on this thread, in the order the rows came.
    connect(query_.get(), &TsLookupQuery::Columns, this, &TFGridButton::columnsArrived);
    connect(query_.get(), &TsLookupQuery::RowsArrived, this, &TFGridButton::rowsArrived);
    connect(query_.get(), &TsLookupQuery::Finished, this, &TFGridButton::runFinished);
}

bool TFGridButton::Busy() const { return query_ && query_->Busy(); }

void TFGridButton::AfterFirstShow()
{
    TsForm::AfterFirstShow();
    if (ED_Mask) {
        // Text and enter text are made equal, so that leaving the untouched mask edit does not
        // start a run.
        ED_Mask->setText(QString());
        ED_Mask->SetEnterText(QString());
    }
    startSteps();
}

// Decodes first and splits afterwards, with either kind of line end: "A=1", an empty line and
// "B=2" give the two lines "A=1" and "B=2".
QStringList TFGridButton::decodedLines(const QString& encoded) const
{
    QString text = EncodeSpecialChars(encoded, false);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// What the probe of the start steps found, written on the worker thread and read
// on the dialog's once the probe has ended.
struct TFGridButton::StartProbe {
    // Runs parallel to keyValues: the same index belongs to the same start line.
    QStringList keyFields;
    QStringList keyValues;
    QString statement;
    QString baseWhere;
};

void TFGridButton::startSteps()
{
    const QString sql = TA_1 ? TA_1->SQLText() : QString();
    if (!database_ || !query_) {
        startFailed(sql, TextById(QStringLiteral("Keine Datenbank"), QStringLiteral("sGridBtn_301")));
        return;
    }
    // The field definitions of the statement and the check of the filter are read on
    // the worker: the dialog stays usable (Esc cancels) while the server is slow.
    auto probe = std::make_shared<StartProbe>();
    // The dialog and the job share the probe, so cancelRun can let go of it while the worker is
    // still writing.
    startProbe_ = probe;
    const QStringList startLines = decodedLines(StartValue);
    const QString filter = decodedLines(FilterValue).join(QLatin1Char(' '));
    // The job captures copies and the shared probe, not the dialog, because it runs on another
    // thread and must not touch controls.
    probeRun_ = query_->Submit([sql, startLines, filter, probe](fb::WorkerRun& run) {
        fb::Statement statement(&run.Db(), &run.Read());
        statement.SetSQL(sql);
        // Prepared once as given, so that the column names are known for checking the start lines.
        statement.Prepare();
        for (const QString& line : startLines) {
            const QString name = line.section(QLatin1Char('='), 0, 0).trimmed();
            // A start line counts only if its name is a column of the statement and a plain field
            // reference, since the name goes into the order clause as it stands. "KNR=17" gives
            // KNR and 17; "A=b=c" gives A and "b=c".
            if (!name.isEmpty() && statement.ColumnIndex(name) >= 0 && SqlText::IsFieldReference(name)) {
                probe->keyFields << name;
                probe->keyValues << line.section(QLatin1Char('='), 1);
            }
        }
        probe->statement = ApplyStartToStatement(sql, probe->keyFields, filter, &probe->baseWhere);
        statement.SetSQL(probe->statement);
        statement.Prepare(); // a filter the server rejects shows here, with the start message
    });
    // The probe counts as the current run, so its end passes the check in runFinished, and with
    // atEnd_ false Esc can cancel it.
    run_ = probeRun_;
    atEnd_ = false;
    showBusy(true);
}

// Takes over what the probe found and starts the rows run. On an error, or with the probe gone, it
// shows the start message instead.
void TFGridButton::probeFinished(const QString& error)
{
    const std::shared_ptr<StartProbe> probe = std::move(startProbe_);
    probeRun_ = 0;
    if (!error.isEmpty() || !probe) {
        showBusy(false);
        startFailed(TA_1 ? TA_1->SQLText() : QString(), error);
        return;
    }
    keyFields_ = probe->keyFields;
    keyValues_ = probe->keyValues;
    statement_ = probe->statement;
    BaseWhere = probe->baseWhere;
    if (!keyFields_.isEmpty())
        MarkSortedColumn(keyFields_.first());
    // Set before the run starts, because rowsArrived tests it with each block of rows.
    keyPending_ = !keyFields_.isEmpty();
    runStatement(statement_);
}

void TFGridButton::startFailed(const QString& sql, const QString& error)
{
    // Blocks masks and title clicks from now on; atEnd_ stops further fetching and lets Esc
    // through to its usual handling.
    startFailed_ = true;
    atEnd_ = true;
    MsgBox(QStringLiteral("!"), QString(),
           QStringLiteral("SQL: \\n\"%s\"\\n kann nicht geöffnet werden.\\n\\nSystemfehler: \\n%s"),
           QStringLiteral("sGridBtn_162"), {sql, error}, 1);
}

// Resets the state of the former run and stores the new run number, which makes late signals of
// the former run void. The old rows stay on show until columnsArrived and rowsArrived replace
// them.
void TFGridButton::runStatement(const QString& sql)
{
    if (!query_)
        return;
    runningSql_ = sql;
    atEnd_ = false;
    receivedRows_ = 0;
    firstScreenPending_ = true;
    // A grid with 12 visible rows asks for 212 rows; without a grid it is 230.
    const int screen = GR_1 ? std::max(30, GR_1->VisibleRowCount() + kReadAhead) : 30 + kReadAhead;
    run_ = query_->Run(sql, screen);
    showBusy(true);
}

// The mask can search the columns shown in the grid that have a field in TA_Rows, in grid order.
std::vector<TsMaskColumn> TFGridButton::maskColumns() const
{
    std::vector<TsMaskColumn> columns;
    if (!GR_1)
        return columns;
    for (int c = 0; c < GR_1->Columns()->count(); ++c) {
        TsGridColumn* column = GR_1->Column(c);
        if (!column || column->FieldName().isEmpty())
            continue;
        ds::Field* field = TA_Rows->FindField(column->FieldName());
        if (field)
            columns.push_back({field->FieldName(), static_cast<int>(field->DataType())});
    }
    return columns;
}

void TFGridButton::ApplyMask()
{
    if (startFailed_ || statement_.isEmpty())
        return;
    // Built from BaseWhere and statement_, not from the statement running now, so a new mask
    // replaces the former one instead of adding to it.
    const QString condition = BuildMaskCondition(ED_Mask ? ED_Mask->text() : QString(), maskColumns(), BaseWhere);
    keyPending_ = false;
    runStatement(fb::SetSqlWhereClause(statement_, condition));
}

void TFGridButton::TitleClick(int col)
{
    TsGridColumn* column = GR_1 ? GR_1->Column(col) : nullptr;
    if (!column || !SqlText::IsFieldReference(column->FieldName()) || startFailed_)
        return;
    // The new order goes into statement_, so later masks keep it. The condition comes from
    // runningSql_, so the mask in force is kept as well.
    statement_ = fb::SetSqlOrderClause(statement_, column->FieldName());
    const QString where = fb::SqlWhereClause(runningSql_);
    keyPending_ = false;
    runStatement(fb::SetSqlWhereClause(statement_, where));
    MarkSortedColumn(column->FieldName());
}

void TFGridButton::MarkSortedColumn(const QString& fieldName)
{
    // The header shows one marker: the rows are sorted by one column at a time.
    if (!GR_1)
        return;
    // A name that fits no column clears all markers.
    for (int c = 0; c < GR_1->Columns()->count(); ++c)
        if (TsGridColumn* column = GR_1->Column(c))
            column->Title()->SetSortMarker(column->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0
                                               ? TsGridColumnTitle::smUpEh
                                               : TsGridColumnTitle::smNoneEh);
}

// Each line of ReturnValue names a target and a field, and the field's name is replaced by its
// value in the current row: "KNR=NUMMER" becomes "KNR=17". Lines without "=" or with an unknown
// field stay as they are. ReturnValue is overwritten, so another pick needs it set again.
void TFGridButton::PickRow()
{
    if (!TA_Rows->Active() || TA_Rows->IsEmpty())
        return;
    setResult(QDialog::Accepted);
    QStringList lines = decodedLines(ReturnValue);
    for (QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        ds::Field* field = TA_Rows->FindField(line.mid(equals + 1).trimmed());
        if (field)
            line = line.left(equals) + QLatin1Char('=') + EncodeSpecialChars(field->AsString(), true);
    }
    ReturnValue = lines.join(QStringLiteral("\r\n"));
    cancelRun();
    accept();
}

void TFGridButton::columnsArrived(int run, const std::vector<fb::ColumnInfo>& columns)
{
    if (run != run_)
        return;
    ds::FieldDefList defs;
    for (const fb::ColumnInfo& column : columns) {
        ds::FieldDef def = FieldDefOf(column);
        // A column of a type without a counterpart is kept as text, so that it can still be shown.
        if (def.type == ds::FieldType::Unknown)
            def.type = ds::FieldType::String;
        defs.Add(def);
    }
    // The same columns as before (a new mask or order): the grid keeps its layout and
    // the rows before until the new ones replace them in one step.
    if (TA_Rows->Active() && SameFieldDefs(TA_Rows->FieldDefs(), defs)) {
        replaceRows_ = true;
        return;
    }
    replaceRows_ = false;
    // Controls are off while the table is closed, rebuilt with the new fields and opened, so the
    // grid does not follow the steps between.
    TA_Rows->DisableControls();
    TA_Rows->Close();
    TA_Rows->FieldDefs() = defs;
    TA_Rows->CreateTable();
    TA_Rows->Open();
    TA_Rows->EnableControls();
}

void TFGridButton::rowsArrived(int run, const std::vector<std::vector<QVariant>>& rows)
{
    if (run != run_ || !TA_Rows->Active())
        return;
    receivedRows_ += int(rows.size());
    TA_Rows->DisableControls();
    // The old rows go with the first new block, not earlier, so the grid does not flash empty
    // between two runs.
    if (replaceRows_) {
        replaceRows_ = false;
        TA_Rows->EmptyTable();
    }
    // Taken after emptying: later blocks keep the user's current row, while the first block of a
    // run starts at the first row.
    const ds::Bookmark current = TA_Rows->IsEmpty() ? 0 : TA_Rows->GetBookmark();
    for (const std::vector<QVariant>& row : rows)
        TA_Rows->AppendRow(row);
    if (current)
        TA_Rows->GotoBookmark(current);
    else
        TA_Rows->First();
    TA_Rows->EnableControls();
    if (keyPending_)
        locateStartKeys();
    // Sent once per run: here when enough rows are there, or in runFinished for a run that ends
    // with fewer.
    if (firstScreenPending_ && receivedRows_ >= kScreenRows) {
        firstScreenPending_ = false;
        emit FirstScreen();
    }
}

// Tried after each block until the start keys are found. Each miss asks for 5000 more rows than
// are there, so 212 rows lead to a request for 5212, up to kLocateLimit. A single key is passed as
// a plain value, several as a list.
void TFGridButton::locateStartKeys()
{
    QVariantList values;
    for (const QString& value : keyValues_)
        values << value;
    const QVariant key = values.size() == 1 ? values.first() : QVariant(values);
    if (TA_Rows->Locate(keyFields_.join(QLatin1Char(',')), key, {true, true})) {
        keyPending_ = false;
        return;
    }
    // Not among the rows so far: in key order it can only come later.
    if (!atEnd_ && query_ && TA_Rows->RecordCount() < kLocateLimit)
        query_->FetchUpTo(TA_Rows->RecordCount() + 5000);
}

void TFGridButton::askForMoreRows()
{
    if (!query_ || atEnd_ || !GR_1)
        return;
    const QScrollBar* bar = GR_1->verticalScrollBar();
    // Asks for more once the view is within two screens of the end: with 20 visible rows and a
    // maximum of 180, from value 140 on. The request names a total, so repeating it before new
    // rows arrive asks for the same number.
    if (bar->value() + 2 * GR_1->VisibleRowCount() >= bar->maximum())
        query_->FetchUpTo(TA_Rows->RecordCount() + kReadAhead);
}

void TFGridButton::runFinished(int run, const QString& error, bool atEnd)
{
    if (run != run_)
        return;
    if (run == probeRun_) {
        // A probe that went through goes on with the rows run, which ends later.
        probeFinished(error);
        // A good probe sends no RunFinished, because the rows run it started will send its own.
        if (!error.isEmpty())
            emit RunFinished(error);
        return;
    }
    atEnd_ = atEnd;
    if (replaceRows_) {
        replaceRows_ = false; // a run without rows
        TA_Rows->EmptyTable();
    }
    if (firstScreenPending_) {
        firstScreenPending_ = false;
        emit FirstScreen();
    }
    // Closing the table removes rows that may be incomplete, and PickRow then has nothing to take.
    if (!error.isEmpty()) {
        showBusy(false);
        TA_Rows->Close();
        MsgBox(QStringLiteral("!O"), QString(), error, QString());
    } else if (atEnd || !keyPending_) {
        // While a start key is still being looked for and more rows can come, the status text
        // stays.
        showBusy(false);
    }
    emit RunFinished(error);
}

void TFGridButton::showBusy(bool busy)
{
    if (LA_Status)
        LA_Status->setText(busy ? TextById(QStringLiteral("Suche läuft ... (Esc bricht ab)"), QStringLiteral("sGridBtn_300"))
                                : QString());
}

// Stops the current run or probe. Raising run_ makes signals already under way miss the check, so
// nothing more arrives and no RunFinished is sent for it. Rows already shown stay and can be
// picked.
void TFGridButton::cancelRun()
{
    if (query_ && query_->Busy())
        query_->Cancel();
    ++run_;
    probeRun_ = 0;
    startProbe_.reset();
    showBusy(false);
}

void TFGridButton::maskLeft()
{
    if (!ED_Mask || ED_Mask->text() == ED_Mask->EnterText())
        return;
    // Stored before the run, so the focus change that follows Enter finds the mask unchanged and
    // does not apply it twice.
    ED_Mask->SetEnterText(ED_Mask->text());
    ApplyMask();
}

bool TFGridButton::eventFilter(QObject* watched, QEvent* event)
{
    // The mask applies when the edit is left (Enter moves on), and only when changed.
    if (watched == ED_Mask && event->type() == QEvent::FocusOut)
        maskLeft();
    // The key is not used up here; the edit still gets it and can move on.
    if (watched == ED_Mask && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            maskLeft();
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Esc has steps: it first cancels a running query and is swallowed, so the dialog stays
        // open; next it leads from the grid to the mask edit; otherwise it goes on to the normal
        // handling.
        const bool running = Busy() && !atEnd_;
        if (key->key() == Qt::Key_Escape && running) {
            cancelRun();
            return true;
        }
        if (watched == GR_1 && key->key() == Qt::Key_Escape && ED_Mask) {
            ED_Mask->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (watched == GR_1 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            PickRow();
            return true;
        }
    }
    return TsForm::eventFilter(watched, event);
}

// The same cancelling for an Esc that reaches the form itself instead of a watched control.
void TFGridButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && Busy() && !atEnd_) {
        cancelRun();
        return;
    }
    TsForm::keyPressEvent(event);
}

void TFGridButton::closeEvent(QCloseEvent* event)
{
    cancelRun();
    TsForm::closeEvent(event);
}

// The edit classes come first because a definition file can hold a TsEdit. The lookups make
// repeated calls harmless.
void RegisterGridButtonClasses()
{
    RegisterEditClasses();
    if (!stream::FindClass(u"TsTable"))
        stream::RegisterClass<TsTable>();
    if (!stream::FindClass(u"TFGridButton"))
        stream::RegisterClass<TFGridButton>(false);
}
