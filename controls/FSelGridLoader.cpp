#include "controls/FSelGridLoader.h"

#include "basis/Exceptions.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <QElapsedTimer>

namespace {

// A batch goes out when it is this full or this old, whichever comes first: the
// first screen shows soon and a long list does not flood the event queue.
constexpr int BatchRows = 256;
constexpr qint64 BatchMilliseconds = 15;

int DisplayCharacters(const fb::ColumnInfo& column)
{
    switch (column.type) {
    case fb::ColumnType::Char:
    case fb::ColumnType::VarChar:
        return qMax(1, column.length);
    case fb::ColumnType::SmallInt:
        return 6;
    case fb::ColumnType::Integer:
        return 11;
    case fb::ColumnType::BigInt:
        return 20;
    case fb::ColumnType::Float:
    case fb::ColumnType::Double:
        return 15;
    case fb::ColumnType::Timestamp:
        return 19;
    case fb::ColumnType::Date:
        return 10;
    case fb::ColumnType::Time:
        return 8;
    default:
        return 20;
    }
}

QList<PickListColumn> ColumnsOf(const fb::Statement& statement)
{
    QList<PickListColumn> columns;
    for (const fb::ColumnInfo& info : statement.Columns())
        columns.append({info.alias.isEmpty() ? info.name : info.alias, DisplayCharacters(info)});
    return columns;
}

} // namespace

TPickListLoader::TPickListLoader(const fb::Database& source, QString statement)
    : db_(std::make_unique<fb::Database>()), statement_(std::move(statement))
{
    db_->CopyConnectionSettings(source);
    thread_.setObjectName(QStringLiteral("pick list"));
}

TPickListLoader::~TPickListLoader()
{
    Cancel();
    thread_.quit();
    thread_.wait();
}

void TPickListLoader::Start()
{
    running_ = true;
    QObject* runner = new QObject; // lives in the worker thread, deleted when it ends
    runner->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, runner, &QObject::deleteLater);
    connect(&thread_, &QThread::started, runner, [this] {
        Run();
        running_ = false;
        thread_.quit();
    });
    thread_.start();
}

void TPickListLoader::Cancel()
{
    cancelled_ = true;
    const std::lock_guard<std::mutex> lock(attachmentMutex_);
    if (attached_)
        db_->CancelOperation();
}

void TPickListLoader::Run()
{
    bool complete = false;
    try {
        db_->Connect();
        {
            const std::lock_guard<std::mutex> lock(attachmentMutex_);
            attached_ = true;
        }
        if (!cancelled_) {
            fb::Transaction transaction(db_.get(), {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                                    QStringLiteral("nowait"), QStringLiteral("read")});
            transaction.StartTransaction();
            fb::Statement statement(db_.get(), &transaction);
            statement.SetSQL(statement_);
            statement.Prepare();
            if (statement.Kind() != fb::StatementKind::Select || statement.ColumnCount() == 0)
                throw Exception(QStringLiteral("Die Auswahlliste braucht eine SELECT-Abfrage"));
            statement.ExecQuery();
            emit Opened(ColumnsOf(statement));
            QList<QStringList> batch;
            QElapsedTimer sinceSent;
            sinceSent.start();
            const int columns = statement.ColumnCount();
            while (!cancelled_ && statement.Next()) {
                QStringList row;
                row.reserve(columns);
                for (int i = 0; i < columns; ++i)
                    row << statement.AsString(i);
                batch << std::move(row);
                if (batch.size() >= BatchRows || sinceSent.elapsed() >= BatchMilliseconds) {
                    emit RowsFetched(batch);
                    batch.clear();
                    sinceSent.restart();
                }
            }
            if (!batch.isEmpty() && !cancelled_)
                emit RowsFetched(batch);
            statement.Close();
            transaction.Rollback();
            complete = true;
        }
    } catch (const Exception& e) {
        if (!cancelled_)
            emit Failed(e.message());
    }
    {
        const std::lock_guard<std::mutex> lock(attachmentMutex_);
        attached_ = false;
    }
    try {
        db_->Disconnect();
    } catch (const Exception&) {
        // The handles are released; a lost connection has nothing left to close.
    }
    if (complete && !cancelled_)
        emit Finished();
}
