/*
 * Feeds a table view from a background worker and turns server values into display text once, as
 * they arrive. Show starts a run, whose signals come back through opened, rowsArrived and
 * finished; opened has to come before the rows, because it sets the column mapping and types they
 * are formatted with. run_ ties signals to the current run, and the slots drop those of another
 * one. reading_ is true from a request until its end, and canFetchMore lets the view ask again
 * only in between.
 */
#include "selection/PreviewRows.h"

#include "platform/fbclient/ServerMessages.h"

#include "basis/DateTime.h"
#include "basis/TextIds.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

const QLocale& German()
{
    // Built on the first call and then shared. Without OmitGroupSeparator 1234567 would read
    // 1.234.567.
    static const QLocale locale = [] {
        QLocale german(QLocale::German, QLocale::Germany);
        german.setNumberOptions(QLocale::OmitGroupSeparator);
        return german;
    }();
    return locale;
}

bool IsNumeric(fb::ColumnType type)
{
    switch (type) {
    case fb::ColumnType::SmallInt:
    case fb::ColumnType::Integer:
    case fb::ColumnType::BigInt:
    case fb::ColumnType::Float:
    case fb::ColumnType::Double: return true;
    default: return false;
    }
}

QString DateTimeText(double value, fb::ColumnType type)
{
    if (type == fb::ColumnType::Date)
        return FormatDateTime(QStringLiteral("dd.mm.yyyy"), value);
    if (type == fb::ColumnType::Time)
        return FormatDateTime(QStringLiteral("hh:nn:ss"), value);
    // A date without a time of day (dialect 1 keeps every DATE as a timestamp).
    if (value == std::floor(value))
        return FormatDateTime(QStringLiteral("dd.mm.yyyy"), value);
    // A fraction is left here: 45000.5 gets its time of day, while 45000.0 has already returned as
    // a bare date.
    return FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), value);
}

} // namespace

QString PreviewCellText(const QVariant& value, const fb::ColumnInfo& column)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (column.type) {
    case fb::ColumnType::Timestamp:
    case fb::ColumnType::Date:
    case fb::ColumnType::Time: return DateTimeText(value.toDouble(), column.type);
    case fb::ColumnType::Float:
    // 15 significant digits hide binary rounding, so 0.1 + 0.2 shows 0,3. From 1e15 on, 'g'
    // switches to exponent form.
    case fb::ColumnType::Double: return German().toString(value.toDouble(), 'g', 15);
    case fb::ColumnType::SmallInt:
    case fb::ColumnType::Integer:
    case fb::ColumnType::BigInt:
        // A negative scale is the number of decimals. Nothing is divided here, so the value must
        // arrive already scaled: 12.5 with scale -2 shows 12,50.
        if (column.scale < 0)
            return German().toString(value.toDouble(), 'f', -column.scale);
        return German().toString(value.toLongLong());
    case fb::ColumnType::Boolean:
        return value.toBool() ? TextById(QStringLiteral("Ja"), QStringLiteral("selektion_2658"))
                              : TextById(QStringLiteral("Nein"), QStringLiteral("selektion_2659"));
    default: break;
    }
    return value.toString();
}

TPreviewRows::TPreviewRows(fb::Worker& worker, int batch, QObject* parent)
    : QAbstractTableModel(parent), worker_(worker), batch_(std::max(1, batch))
{
    lane_ = worker_.NewLane();
    connect(&worker_, &fb::Worker::Opened, this, &TPreviewRows::opened);
    connect(&worker_, &fb::Worker::RowsArrived, this, &TPreviewRows::rowsArrived);
    connect(&worker_, &fb::Worker::Finished, this, &TPreviewRows::finished);
}

TPreviewRows::~TPreviewRows()
{
    // The worker lives on after the model, so a read still under way has to be stopped here.
    worker_.Cancel(lane_);
}

void TPreviewRows::Show(const PreviewQuery& query, int limit)
{
    beginResetModel();
    rows_.clear();
    titles_.clear();
    source_.clear();
    types_.clear();
    numeric_.clear();
    // Until opened reports the server's columns, the field list's titles stand with a one-to-one
    // mapping and blank types, so the header can be shown at once.
    for (std::size_t i = 0; i < query.columns.size(); ++i) {
        titles_ << query.columns[i].title;
        source_.push_back(int(i));
        types_.emplace_back();
        numeric_.push_back(false);
    }
    limit_ = std::max(1, limit);
    atEnd_ = false;
    sql_ = query.sql.str();
    fb::RowOptions options;
    // The first demand never exceeds the limit: batch 50 with limit 20 asks for 20 rows.
    options.demand = std::min(batch_, limit_);
    // The newer run stops the one before in the worker; its signals no longer match.
    run_ = worker_.Rows(lane_, sql_, options);
    endResetModel();
    // Comes after the reset, so a slot of busyChanged already finds the new columns.
    setReading(true);
}

void TPreviewRows::Clear()
{
    worker_.Cancel(lane_);
    beginResetModel();
    // 0 means no run: Busy and canFetchMore test for it, and late signals of the cancelled run no
    // longer match.
    run_ = 0;
    rows_.clear();
    titles_.clear();
    source_.clear();
    types_.clear();
    numeric_.clear();
    atEnd_ = true;
    sql_.clear();
    endResetModel();
    setReading(false);
}

void TPreviewRows::setReading(bool reading)
{
    // Only a change is signalled; a Show during a running read emits no second busyChanged(true).
    if (reading == reading_)
        return;
    reading_ = reading;
    emit busyChanged(reading);
}

void TPreviewRows::opened(int run, const std::vector<fb::ColumnInfo>& columns)
{
    if (run != run_)
        return;
    // A column the field list calls text may still be a blob on the server: left out.
    std::vector<int> source;
    std::vector<fb::ColumnInfo> types;
    QStringList titles;
    // source keeps positions in the statement's row: with a blob in the middle of three columns it
    // becomes {0, 2}. titles_ must still hold one title per statement column, as Show left it, so
    // this fits one call per run.
    for (std::size_t i = 0; i < columns.size() && int(i) < titles_.size(); ++i) {
        if (columns[i].type == fb::ColumnType::Blob)
            continue;
        source.push_back(int(i));
        types.push_back(columns[i]);
        titles << titles_[qsizetype(i)];
    }
    // Leaving out a column shortens the list, so comparing titles is enough to detect it. With
    // equal columns the view is spared a reset.
    const bool sameColumns = titles == titles_;
    if (!sameColumns)
        beginResetModel();
    source_ = std::move(source);
    types_ = std::move(types);
    titles_ = titles;
    numeric_.clear();
    for (const fb::ColumnInfo& type : types_)
        numeric_.push_back(IsNumeric(type.type));
    if (!sameColumns)
        endResetModel();
}

void TPreviewRows::rowsArrived(int run, const fb::WorkerRows& rows)
{
    if (run != run_ || rows.empty())
        return;
    // Rows beyond the limit are dropped: with limit 120 and 100 rows held, a delivery of 50 adds
    // 20.
    const int room = limit_ - int(rows_.size());
    const int taken = std::min(room, int(rows.size()));
    if (taken <= 0)
        return;
    // Qt wants the last row inclusive, hence the - 1 and the return above for nothing taken: 20
    // rows after 50 are rows 50 to 69.
    beginInsertRows({}, int(rows_.size()), int(rows_.size()) + taken - 1);
    for (int r = 0; r < taken; ++r) {
        const fb::WorkerRow& row = rows[std::size_t(r)];
        QStringList cells;
        cells.reserve(qsizetype(source_.size()));
        for (std::size_t c = 0; c < source_.size(); ++c) {
            const std::size_t from = std::size_t(source_[c]);
            cells << (from < row.size() ? PreviewCellText(row[from], types_[c]) : QString());
        }
        rows_.push_back(std::move(cells));
    }
    endInsertRows();
}

void TPreviewRows::finished(int run, const fb::RunEnd& end)
{
    if (run != run_)
        return;
    if (end.outcome != fb::RunOutcome::Done) {
        // Rows already delivered stay visible, but with run_ at 0 the view cannot ask for more.
        run_ = 0;
        atEnd_ = true;
        setReading(false);
        emit failed(end.serverMessage.isEmpty() ? end.message : GermanServerMessage(end.serverMessage),
                    end.outcome == fb::RunOutcome::Failed);
        return;
    }
    atEnd_ = end.atEnd || int(rows_.size()) >= limit_;
    // Cleared before delivered is emitted, so its receivers see Busy() as false and may fetch
    // again.
    setReading(false);
    emit delivered();
}

int TPreviewRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TPreviewRows::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(titles_.size());
}

QVariant TPreviewRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() >= int(titles_.size()))
        return {};
    if (role == Qt::DisplayRole)
        return rows_[std::size_t(index.row())].value(index.column());
    if (role == Qt::TextAlignmentRole && std::size_t(index.column()) < numeric_.size() && numeric_[std::size_t(index.column())])
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TPreviewRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < titles_.size() ? QVariant(titles_[section]) : QVariant();
    // The vertical header numbers the rows from 1.
    return section + 1;
}

Qt::ItemFlags TPreviewRows::flags(const QModelIndex& index) const
{
    // Read-only: the preview shows rows, it never edits them.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool TPreviewRows::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && run_ != 0 && !reading_ && !atEnd_ && int(rows_.size()) < limit_;
}

void TPreviewRows::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    setReading(true);
    // The worker gets the total wanted, not an increment: with batch 50 and limit 120 the demands
    // run 50, 100, 120.
    worker_.FetchMore(run_, std::min(limit_, int(rows_.size()) + batch_));
}
