#include "controls/sLookupQuery.h"

#include "platform/fbclient/Worker.h"

TsLookupQuery::TsLookupQuery(const fb::Database& settingsOf, QObject* parent)
    : QObject(parent), worker_(&fb::Worker::ForOrOwn(settingsOf, ownWorker_))
{
    qRegisterMetaType<std::vector<fb::ColumnInfo>>();
    qRegisterMetaType<TsLookupRows>();
    lane_ = worker_->NewLane();
    connect(worker_, &fb::Worker::Opened, this, [this](int run, const std::vector<fb::ColumnInfo>& columns) {
        if (run == run_)
            emit Columns(run, columns);
    });
    connect(worker_, &fb::Worker::RowsArrived, this, [this](int run, const fb::WorkerRows& rows) {
        if (run == run_)
            emit RowsArrived(run, rows);
    });
    connect(worker_, &fb::Worker::Finished, this, &TsLookupQuery::runEnded);
}

TsLookupQuery::~TsLookupQuery()
{
    worker_->Cancel(lane_);
}

int TsLookupQuery::Run(const QString& sql, int rows)
{
    fb::RowOptions options;
    options.demand = std::max(1, rows);
    run_ = worker_->Rows(lane_, sql, options);
    demand_ = options.demand;
    atEnd_ = false;
    busy_ = true;
    return run_;
}

int TsLookupQuery::Submit(std::function<void(fb::WorkerRun&)> job)
{
    run_ = worker_->Submit(lane_, std::move(job));
    demand_ = 0;
    atEnd_ = true; // a job has no rows to read on
    busy_ = true;
    return run_;
}

void TsLookupQuery::FetchUpTo(int rows)
{
    if (run_ == 0 || atEnd_ || rows <= demand_)
        return;
    demand_ = rows;
    busy_ = true;
    worker_->FetchMore(run_, rows);
}

void TsLookupQuery::Cancel()
{
    run_ = 0;
    busy_ = false;
    worker_->Cancel(lane_);
}

void TsLookupQuery::runEnded(int run, const fb::RunEnd& end)
{
    // A pause that the owner's larger demand has overtaken: the run reads on.
    if (run != run_ || (!end.atEnd && end.outcome == fb::RunOutcome::Done && end.rows < demand_))
        return;
    busy_ = false;
    atEnd_ = end.atEnd;
    // A refusal keeps the server's own words (the start message quotes them); a lost
    // connection says so in German.
    const QString error = end.outcome == fb::RunOutcome::ConnectionLost ? fb::RunEndMessage(end) : end.message;
    emit Finished(run, end.outcome == fb::RunOutcome::Done ? QString() : error, end.atEnd);
}
