/*
 * Shows a modal list fed by a running SELECT and hands back the picked first-column value, or
 * several ticked values. The entry functions build a TfrmSelect, give it its source and run it;
 * showing the form queues LoadList, which starts the loader. The loader's signals then drive the
 * form: the columns reset the model, batches of rows are appended, and the end stops the busy bar.
 * Typing and arriving rows share pendingSearch_, so a text that is not found yet is looked for
 * again in the next batch. The source has to be set before the form is shown, and closing by any
 * route passes through done, which cancels the loader.
 */
#include "controls/FSelGrid.h"
#include "basis/widgets/ZoomLook.h"

#include "basis/Exceptions.h"
#include "basis/MsgBox.h"
#include "basis/TextIds.h"
#include "controls/DialogLook.h"
#include "controls/PickListLoader.h"
#include "platform/fbclient/Database.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>
#include <vector>

// The fetched rows of the list; rows are only ever appended.
class TPickListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The model reset makes the view drop its current index, and the rows go because they belong
    // to the previous columns.
    void SetColumns(const QStringList& titles)
    {
        beginResetModel();
        titles_ = titles;
        rows_.clear();
        endResetModel();
    }
    // The row range announced to the view is inclusive: with 200 rows held and 50 arriving it runs
    // from 200 to 249. An empty batch has to leave early, as its range would end before it starts.
    void Append(const QList<QStringList>& rows)
    {
        if (rows.isEmpty())
            return;
        const int first = int(rows_.size());
        beginInsertRows({}, first, first + int(rows.size()) - 1);
        rows_.insert(rows_.end(), rows.begin(), rows.end());
        endInsertRows();
    }
    // Unchecked access: the row must exist and hold at least one value. Callers pass rows taken
    // from valid indexes or from a loop up to rowCount.
    const QString& FirstColumn(int row) const { return rows_[std::size_t(row)].first(); }

    // With ticks, the first column carries a check box per row; a ticked value stays
    // ticked on every row that shows it.
    void SetTicking(bool ticking) { ticking_ = ticking; }
    // Replaces the ticks without telling the view, so it suits the time before the list is shown.
    void SetTicked(const QStringList& values) { ticked_ = values; }
    const QStringList& Ticked() const { return ticked_; }
    // Ticks are kept by value, not by row. A new tick goes to the end of the list, so the list
    // keeps the order of ticking; a value that is unticked and ticked again moves to the end.
    void ToggleTick(int row)
    {
        const QString value = FirstColumn(row);
        if (!ticked_.removeOne(value))
            ticked_ << value;
        // The whole first column is repainted because other rows may show the same value.
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
    }

    // A table has no child rows, so a valid parent counts zero here and in columnCount.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(titles_.size());
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        const Qt::ItemFlags base = QAbstractTableModel::flags(index);
        return ticking_ && index.column() == 0 ? base | Qt::ItemIsUserCheckable : base;
    }
    // The view calls this when a box is clicked. The tick is toggled only when the wanted state
    // differs from the present one, so setting Checked on a ticked row changes nothing and still
    // reports success.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!ticking_ || role != Qt::CheckStateRole || !index.isValid() || index.column() != 0)
            return false;
        if ((value.toInt() == Qt::Checked) != ticked_.contains(FirstColumn(index.row())))
            ToggleTick(index.row());
        return true;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (ticking_ && role == Qt::CheckStateRole && index.isValid() && index.column() == 0)
            return ticked_.contains(FirstColumn(index.row())) ? Qt::Checked : Qt::Unchecked;
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // QStringList::value gives an empty string for a row with fewer values than there are
        // columns.
        return rows_[std::size_t(index.row())].value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
            return titles_.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QStringList titles_;
    std::vector<QStringList> rows_;
    bool ticking_ = false;
    // Ticked values in the order of ticking. It may hold values whose rows have not arrived; their
    // boxes show ticked as soon as they do, and a value that no row shows stays in the result.
    QStringList ticked_;
};

// Builds the widgets and connects the list, but reads nothing: the database is first needed in
// LoadList.
TfrmSelect::TfrmSelect(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSelect"));
    setFont(ArialPixels(ZoomPixels(12)));
    resize(ZoomPixels(297), ZoomPixels(313));

    PN_Kopf = new QWidget(this);
    PN_Kopf->setObjectName(QStringLiteral("PN_Kopf"));
    PN_Kopf->setFixedHeight(ZoomPixels(32));
    Label1 = new QLabel(QStringLiteral("Suchen :"), PN_Kopf);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    ED_Suche = new QLineEdit(PN_Kopf);
    ED_Suche->setObjectName(QStringLiteral("ED_Suche"));
    auto* header = new QHBoxLayout(PN_Kopf);
    header->setContentsMargins(6, 4, 6, 4);
    header->addWidget(Label1);
    header->addWidget(ED_Suche, 1);

    model_ = new TPickListModel(this);
    GR_Sel = new QTableView(this);
    GR_Sel->setObjectName(QStringLiteral("GR_Sel"));
    GR_Sel->setModel(model_);
    GR_Sel->setSelectionBehavior(QAbstractItemView::SelectRows);
    GR_Sel->setSelectionMode(QAbstractItemView::SingleSelection);
    // No cell opens an editor. The check boxes still react to a click, because the delegate
    // handles them apart from the edit triggers.
    GR_Sel->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the next widget instead of walking through its cells.
    GR_Sel->setTabKeyNavigation(false);
    GR_Sel->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    GR_Sel->verticalHeader()->hide();
    GR_Sel->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    GR_Sel->horizontalHeader()->setHighlightSections(false);

    // The list streams in while this bar runs, so it sits below the list instead of
    // covering it.
    Animate1 = new QProgressBar(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    // A range of 0 to 0 makes the bar run without a percentage, as the number of rows is not known
    // beforehand.
    Animate1->setRange(0, 0);
    Animate1->setTextVisible(false);
    Animate1->setFixedHeight(8);
    Animate1->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PN_Kopf);
    layout->addWidget(GR_Sel, 1);
    layout->addWidget(Animate1);

    // Both widgets are watched so that eventFilter sees their keys before they do.
    GR_Sel->installEventFilter(this);
    ED_Suche->installEventFilter(this);
    connect(GR_Sel, &QTableView::doubleClicked, this, [this] { Pick(); });
    UseZoomStyle(*this);
}

TfrmSelect::~TfrmSelect() = default;

// Keeps the address of database, which therefore has to live until LoadList has run. CR LF is
// replaced before the single LF, so a line end becomes one blank and leaves no CR behind.
void TfrmSelect::SetStatement(const fb::Database& database, const QString& statement)
{
    database_ = &database;
    statement_ = QString(statement).replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// A column name that is not empty is what makes LoadList take this source; a statement set as well
// is then ignored.
void TfrmSelect::SetColumnValues(const fb::Database& database, const QString& table, const QString& column)
{
    database_ = &database;
    table_ = table;
    column_ = column;
}

bool TfrmSelect::Loading() const { return loading_; }
int TfrmSelect::RowCount() const { return model_->rowCount(); }

QString TfrmSelect::CurrentValue() const
{
    const QModelIndex current = GR_Sel->currentIndex();
    return current.isValid() ? model_->FirstColumn(current.row()) : QString();
}

// Prepares the search text and the busy bar, then leaves the loading to the event loop so that the
// form can appear first. Once a loader exists, showing the form again starts no second one.
void TfrmSelect::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (loader_)
        return;
    CentreOnScreen(*this);
    // The text is set before textChanged is connected, so it starts no search yet; ListOpened
    // takes it up.
    ED_Suche->setText(SelectedValue);
    // Set before the loader exists, so Loading() is already true while LoadList waits in the
    // queue.
    loading_ = true;
    Animate1->show();
    QMetaObject::invokeMethod(this, &TfrmSelect::LoadList, Qt::QueuedConnection);
}

void TfrmSelect::LoadList()
{
    // The start value now lives in ED_Suche. SelectedValue stays empty until Pick fills it.
    SelectedValue.clear();
    try {
        if (!database_)
            throw ErrorById(QStringLiteral("Keine Datenbank für die Auswahlliste"), QStringLiteral("FSelGrid_1"));
        loader_ = column_.isEmpty() ? std::make_unique<TPickListLoader>(*database_, statement_)
                                    : std::make_unique<TPickListLoader>(*database_, table_, column_);
        connect(loader_.get(), &TPickListLoader::Opened, this, &TfrmSelect::ListOpened);
        connect(loader_.get(), &TPickListLoader::RowsFetched, this, &TfrmSelect::RowsArrived);
        connect(loader_.get(), &TPickListLoader::Finished, this, &TfrmSelect::LoadEnded);
        connect(loader_.get(), &TPickListLoader::Failed, this, [this](const QString& why, bool connectionLost) {
            // A statement that cannot be opened closes the list without a word; a
            // server out of reach is said, or the list would seem to do nothing.
            if (connectionLost)
                MsgBox(QStringLiteral("!O"), QStringLiteral("Auswahl"),
                       QStringLiteral("Die Auswahlliste kann nicht geöffnet werden: Die Verbindung zum "
                                      "Datenbankserver ist unterbrochen.\\n%s"),
                       QStringLiteral("FSelGrid_2"), {why}, 0);
            reject();
        });
        // Started after the connections are made, so no signal of the loader is missed.
        loader_->Start();
    } catch (const Exception&) {
        // A failure while the loader is set up ends the dialog like a cancel, and the entry
        // functions return false.
        reject();
    }
}

void TfrmSelect::ListOpened(const QList<PickListColumn>& columns)
{
    QStringList titles;
    for (const PickListColumn& column : columns)
        titles << column.title;
    model_->SetColumns(titles);
    FitColumns(columns);
    ED_Suche->setFocus();
    // Takes the text as it stands now, including what was typed while the statement was opening,
    // so that the first batch is searched for it.
    pendingSearch_ = ED_Suche->text();
    // The flag keeps the connection single; a second one would run Search twice for each edit.
    if (!searchConnected_) {
        connect(ED_Suche, &QLineEdit::textChanged, this, &TfrmSelect::Search);
        searchConnected_ = true;
    }
}

// Searches just the new batch, since the earlier rows have already missed the text: with 200 rows
// held, the scan starts at row 200.
void TfrmSelect::RowsArrived(const QList<QStringList>& rows)
{
    const int first = model_->rowCount();
    model_->Append(rows);
    // The first row becomes current so that Enter has something to pick; a hit in the search below
    // then moves on from it.
    if (first == 0 && !GR_Sel->currentIndex().isValid())
        GR_Sel->setCurrentIndex(model_->index(0, 0));
    if (!pendingSearch_.isEmpty())
        SearchFrom(first);
}

// No further rows will come, so a text still waiting is dropped and the list stays on its current
// row.
void TfrmSelect::LoadEnded()
{
    pendingSearch_.clear();
    StopLoading();
}

// Runs at the end of loading and again from done, so it has to bear being called twice, and also
// before LoadList has made a loader.
void TfrmSelect::StopLoading()
{
    loading_ = false;
    if (loader_)
        loader_->Cancel();
    Animate1->hide();
}

// Gives each column the wider of its values and its title plus 4 pixels, widens the form if needed
// and spreads what is left in proportion. With widths 124 and 64 the sum is 188; in a form 297
// wide, 272 pixels are shared out, giving 179 and 92.
void TfrmSelect::FitColumns(const QList<PickListColumn>& columns)
{
    if (columns.isEmpty())
        return;
    const int charWidth = GR_Sel->fontMetrics().averageCharWidth();
    QList<int> widths;
    int sum = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const int titleWidth = GR_Sel->horizontalHeader()->fontMetrics().horizontalAdvance(columns[i].title);
        widths << qMax(columns[i].characters * charWidth, titleWidth) + 4;
        sum += widths.last();
    }
    if (sum + 25 > width())
        resize(sum + 25, height());
    // Read again after the resize. A form just widened to sum + 25 scales by sum / sum, which
    // leaves the widths as they are.
    const int gridWidth = width();
    // The sum cannot be zero here, as each column adds at least 4. The 64-bit product keeps the
    // multiplication from overflowing.
    if (gridWidth > sum)
        for (int& w : widths)
            w = int(qint64(w) * (gridWidth - 25) / sum);
    for (int i = 0; i < widths.size(); ++i)
        GR_Sel->setColumnWidth(i, widths[i]);
}

// Each edit replaces the waiting text and searches from the top. Clearing the box ends the wait
// and leaves the current row alone.
void TfrmSelect::Search(const QString& text)
{
    pendingSearch_ = text;
    if (!text.isEmpty())
        SearchFrom(0);
}

// The first row at or after firstRow whose first column begins with the search text,
// case ignored. Not found while rows are still coming, the search waits for them.
void TfrmSelect::SearchFrom(int firstRow)
{
    const QString text = pendingSearch_;
    if (text.isEmpty())
        return;
    for (int row = firstRow; row < model_->rowCount(); ++row) {
        if (model_->FirstColumn(row).startsWith(text, Qt::CaseInsensitive)) {
            const QModelIndex found = model_->index(row, 0);
            GR_Sel->setCurrentIndex(found);
            GR_Sel->scrollTo(found, QAbstractItemView::PositionAtCenter);
            // Once found, the text no longer waits, so later batches do not move the list away
            // from this row.
            pendingSearch_.clear();
            return;
        }
    }
    if (!Loading())
        pendingSearch_.clear();
}

// The form and the model each keep a ticking flag: the model's shows the boxes, the form's steers
// Space and Pick. They have to be set together.
void TfrmSelect::SetTicking(const QStringList& ticked)
{
    ticking_ = true;
    model_->SetTicking(true);
    model_->SetTicked(ticked);
}

QStringList TfrmSelect::TickedValues() const { return model_->Ticked(); }

void TfrmSelect::ToggleCurrentTick()
{
    if (ticking_ && GR_Sel->currentIndex().isValid())
        model_->ToggleTick(GR_Sel->currentIndex().row());
}

// Without a current row nothing happens and the dialog stays open. With ticks SelectedValue is
// filled too, but SelectColumnValues reads the ticked list.
void TfrmSelect::Pick()
{
    if (!GR_Sel->currentIndex().isValid())
        return;
    SelectedValue = CurrentValue();
    // Enter without a tick takes the current row, as the list without ticks does.
    if (ticking_ && model_->Ticked().isEmpty())
        model_->ToggleTick(GR_Sel->currentIndex().row());
    accept();
}

// Accepting, rejecting, Escape and the close button of a QDialog all end here, so this one place
// stops the loader before exec returns.
void TfrmSelect::done(int result)
{
    StopLoading();
    QDialog::done(result);
}

bool TfrmSelect::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == GR_Sel && enter) {
        Pick();
        return true;
    }
    // Space ticks the row whichever column is current. The key is consumed, because in the first
    // column the view would toggle the box itself and undo the tick.
    if (watched == GR_Sel && ticking_ && key->key() == Qt::Key_Space) {
        ToggleCurrentTick();
        return true;
    }
    if (watched == ED_Suche) {
        // Enter in the search box is swallowed, so it neither picks a row nor reaches the dialog.
        if (enter)
            return true;
        // The list moves under the search text, as users expect of a search box.
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // The list receives a fresh key event while the focus stays in the search box. This
            // filter sees the copy too and lets it through to the list.
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers());
            QCoreApplication::sendEvent(GR_Sel, &copy);
            return true;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

// The common course of the single-value lists. source sets the statement or the column before
// exec; value is written on acceptance alone, and a standard exception counts as no choice.
bool RunPickList(const QString& caption, QString& value, const fb::Database* database, QWidget* owner,
                 const std::function<void(TfrmSelect&)>& source)
{
    try {
        if (!database)
            return false;
        TfrmSelect form(owner);
        form.setWindowTitle(caption);
        form.SelectedValue = value;
        source(form);
        if (form.exec() != QDialog::Accepted)
            return false;
        value = form.SelectedValue;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool SelectValue(const QString& caption, const QString& statement, QString& value, const fb::Database* database,
                 QWidget* owner)
{
    // Dereferencing database in the callback is sound, because RunPickList returns on null before
    // it calls source.
    return RunPickList(caption, value, database, owner,
                       [&](TfrmSelect& form) { form.SetStatement(*database, statement); });
}

bool SelectColumnValue(const QString& caption, const QString& table, const QString& column, QString& value,
                       const fb::Database* database, QWidget* owner)
{
    return RunPickList(caption, value, database, owner,
                       [&](TfrmSelect& form) { form.SetColumnValues(*database, table, column); });
}

// Runs apart from RunPickList because its result is a list. No start value is set, so the search
// box opens empty, and values is left untouched unless the dialog is accepted.
bool SelectColumnValues(const QString& caption, const QString& table, const QString& column, QStringList& values,
                        const fb::Database* database, QWidget* owner)
{
    try {
        if (!database)
            return false;
        TfrmSelect form(owner);
        form.setWindowTitle(caption);
        form.SetTicking(values);
        form.SetColumnValues(*database, table, column);
        if (form.exec() != QDialog::Accepted)
            return false;
        values = form.TickedValues();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
