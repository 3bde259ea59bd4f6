#include "controls/sGridBtnQuery.h"

#include "basis/Exceptions.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/Transaction.h"

namespace {

// The first batch is one screen, so it shows at once; later ones are larger.
constexpr int FirstBatch = 30;
constexpr int LaterBatch = 500;
constexpr int CancelAgainMilliseconds = 50;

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
    // A cancel that reached the server between two of the worker's calls is lost.
    cancelAgain_.setInterval(CancelAgainMilliseconds);
    connect(&cancelAgain_, &QTimer::timeout, this, [this] {
        if (!cancelOnServer())
            cancelAgain_.stop();
    });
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
    while (!thread_->wait(QDeadlineTimer(CancelAgainMilliseconds)))
        cancelOnServer();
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

bool TsLookupQuery::cancelOnServer()
{
    {
        const std::lock_guard<std::mutex> lock(attachMutex_);
        if (statementRun_ == 0 || !stale(statementRun_))
            return false;
        cancelSent_ = true;
        try {
            database_->CancelOperation();
        } catch (const Exception&) {
            // The statement ended meanwhile; the run number drops what it still sends.
        }
    }
    if (!cancelAgain_.isActive())
        cancelAgain_.start();
    return true;
}

// False when the run is out of date already: then it is not started at all.
bool TsLookupQuery::beginStatement(int run)
{
    const std::lock_guard<std::mutex> lock(attachMutex_);
    if (stale(run))
        return false;
    statementRun_ = run;
    cancelSent_ = false;
    return true;
}

// After the statement's last call on the server: a cancel that landed in a call which
// did not look for it is still held and would stop the next statement instead.
void TsLookupQuery::endStatement()
{
    const std::lock_guard<std::mutex> lock(attachMutex_);
    statementRun_ = 0;
    if (cancelSent_)
        database_->DiscardPendingCancel();
    cancelSent_ = false;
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
        execute(request);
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
    const int run = request.run;
    if (stale(run))
        return;
    QString error;
    bool atEnd = false;
    try {
        if (!database_->Connected())
            database_->Connect();
    } catch (const Exception& e) {
        error = e.message();
    }
    if (error.isEmpty()) {
        if (!beginStatement(run))
            return;
        error = runStatement(request, atEnd);
        endStatement();
    }
    if (!stale(run))
        emit Finished(run, error, atEnd);
}

// Runs the statement to its end or until the run is out of date; returns the error.
QString TsLookupQuery::runStatement(const Request& request, bool& atEnd)
{
    const int run = request.run;
    QString error;
    try {
        fb::Transaction transaction(database_.get(), ReadParams());
        transaction.StartTransaction();
        fb::Statement statement(database_.get(), &transaction);
        statement.SetSQL(request.sql);
        statement.Prepare();
        if (stale(run))
            return error;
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
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    return error;
}
