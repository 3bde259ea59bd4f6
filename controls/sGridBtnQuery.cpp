#include "controls/sGridBtnQuery.h"

#include "basis/Exceptions.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/Transaction.h"

namespace {

// The first batch is one screen, so it shows at once; later ones are larger.
constexpr int FirstBatch = 30;
constexpr int LaterBatch = 500;

const QStringList& ReadParams()
{
    static const QStringList params{QStringLiteral("rec_version"), QStringLiteral("nowait"),
                                    QStringLiteral("read_committed"), QStringLiteral("read")};
    return params;
}

} // namespace

TsLookupQuery::TsLookupQuery(const fb::Database& settingsOf, QObject* parent)
    : QObject(parent), database_(std::make_unique<fb::Database>())
{
    qRegisterMetaType<std::vector<fb::ColumnInfo>>();
    qRegisterMetaType<TsLookupRows>();
    database_->CopyConnectionValues(settingsOf);
    connect(this, &TsLookupQuery::Finished, this, [this](int run, const QString&, bool) {
        if (run == run_.load())
            busy_ = false;
    }, Qt::QueuedConnection);
    thread_.reset(QThread::create([this] { workerLoop(); }));
    thread_->start();
}

TsLookupQuery::~TsLookupQuery()
{
    stop_ = true;
    Cancel();
    wake_.notify_all();
    thread_->wait();
}

int TsLookupQuery::Run(const QString& sql, int rows)
{
    const int run = ++run_;
    cancelOnServer();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        pending_ = {run, sql};
        hasPending_ = true;
        demand_ = rows;
    }
    busy_ = true;
    wake_.notify_all();
    return run;
}

void TsLookupQuery::FetchUpTo(int rows)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (rows <= demand_)
            return;
        demand_ = rows;
    }
    busy_ = true;
    wake_.notify_all();
}

void TsLookupQuery::Cancel()
{
    ++run_;
    busy_ = false;
    cancelOnServer();
    wake_.notify_all();
}

void TsLookupQuery::cancelOnServer()
{
    const std::lock_guard<std::mutex> lock(attachMutex_);
    if (!attached_)
        return;
    try {
        cancelSent_ = true;
        database_->CancelOperation();
    } catch (const Exception&) {
        // The statement ended meanwhile; the run number drops what it still sends.
    }
}

void TsLookupQuery::workerLoop()
{
    while (!stop_) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || hasPending_; });
            if (stop_)
                break;
            request = pending_;
            hasPending_ = false;
        }
        if (!stale(request.run))
            execute(request);
    }
    {
        const std::lock_guard<std::mutex> lock(attachMutex_);
        attached_ = false;
    }
    try {
        database_->Disconnect();
    } catch (const Exception&) {
        // The attachment is gone with the thread either way.
    }
}

bool TsLookupQuery::waitForDemand(int run, int held)
{
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [&] { return stop_ || stale(run) || hasPending_ || demand_ > held; });
    return !stop_ && !stale(run) && !hasPending_;
}

void TsLookupQuery::execute(const Request& request)
{
    QString error;
    bool atEnd = false;
    // A cancel meant for an older run can reach the server after that run ended; it
    // then stops the first call of this one, which is tried once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool started = false;
        error.clear();
        if (tryExecute(request, error, atEnd, started) || started || stale(request.run) || !cancelSent_.exchange(false))
            break;
    }
    if (!stale(request.run))
        emit Finished(request.run, error, atEnd);
}

bool TsLookupQuery::tryExecute(const Request& request, QString& error, bool& atEnd, bool& started)
{
    const int run = request.run;
    try {
        if (!database_->Connected()) {
            database_->Connect();
            const std::lock_guard<std::mutex> lock(attachMutex_);
            attached_ = true;
        }
        fb::Transaction transaction(database_.get(), ReadParams());
        transaction.StartTransaction();
        fb::Statement statement(database_.get(), &transaction);
        statement.SetSQL(request.sql);
        statement.Prepare();
        if (stale(run))
            return true;
        started = true;
        emit Columns(run, statement.Columns());
        statement.ExecQuery();
        const int columns = statement.ColumnCount();
        int held = 0;
        TsLookupRows batch;
        int batchSize = FirstBatch;
        while (!stale(run)) {
            if (!statement.Next()) {
                atEnd = true;
                break;
            }
            TsLookupRow row;
            row.reserve(std::size_t(columns));
            for (int c = 0; c < columns; ++c)
                row.push_back(statement.Value(c));
            batch.push_back(std::move(row));
            ++held;
            bool wanted = false;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                wanted = held < demand_;
            }
            if (int(batch.size()) >= batchSize || !wanted) {
                emit RowsArrived(run, batch);
                batch.clear();
                batchSize = LaterBatch;
            }
            if (!wanted) {
                // The owner has what it asked for: it may stop waiting.
                emit Finished(run, QString(), false);
                if (!waitForDemand(run, held))
                    break;
            }
        }
        if (!batch.empty() && !stale(run))
            emit RowsArrived(run, batch);
        statement.Close();
        transaction.Rollback();
    } catch (const Exception& e) {
        error = e.message();
        return false;
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
        return false;
    }
    return true;
}
