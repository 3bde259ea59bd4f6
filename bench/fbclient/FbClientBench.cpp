// Reading the million-row KUNDEN table: the Firebird API alone (the baseline for the
// SQL table's benchmarks) and the same reads through fb::Statement.
//
//   BM_RawFirstRow      prepare, execute, fetch the first row of the ordered result
//   BM_RawLastForward   read the whole ordered result to reach its last row
//   BM_RawLastReversed  the first 30 rows of the reversed order (descending index)
//   BM_RawFetchAll      every row in storage order
//   BM_RawFetchAllMemo  the same, the memo BEMERKUNG of every row read as well
//   BM_Layer...         the same through our layer
//   BM_SqlTextNames     the name checks of the SQL text builder over the names of a
//                       table (ordinary names and reserved words), per name

#include "bench/fbclient/BigKundenDatabase.h"
#include "bench/support/BenchMain.h"

#include "basis/Exceptions.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/SqlText.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <QFile>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const char* const Ordered = "select * from KUNDEN order by KDNR";
const char* const Reversed = "select * from KUNDEN order by KDNR desc";
const char* const Stored = "select * from KUNDEN";

// One attachment and one read-only read-committed transaction through the OO API.
class RawConnection {
public:
    RawConnection()
        : master_(Firebird::fb_get_master_interface()), statusObject_(master_->getStatus()), status_(statusObject_)
    {
        const QByteArray path = QFile::encodeName(EnsureBigKundenDatabase());
        Firebird::IXpbBuilder* dpb = master_->getUtilInterface()->getXpbBuilder(&status_, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status_, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&status_, isc_dpb_lc_ctype, "WIN1252");
        dpb->insertInt(&status_, isc_dpb_sql_dialect, 1);
        Firebird::IProvider* provider = master_->getDispatcher();
        attachment_ = provider->attachDatabase(&status_, path.constData(), dpb->getBufferLength(&status_),
                                               dpb->getBuffer(&status_));
        provider->release();
        dpb->dispose();
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                                     isc_tpb_nowait, isc_tpb_read};
        transaction_ = attachment_->startTransaction(&status_, sizeof(tpb), tpb);
    }
    ~RawConnection()
    {
        transaction_->commit(&status_);
        attachment_->detach(&status_);
        statusObject_->dispose();
    }

    // Prepares, executes and fetches up to `limit` rows (all when negative); returns
    // the rows fetched and the first column (KDNR) of the last one. With a memo
    // column given, its blob is read for every row.
    std::pair<long, int> Fetch(const char* sql, long limit, int memoColumn = -1)
    {
        Firebird::IStatement* statement = attachment_->prepare(&status_, transaction_, 0, sql, 1,
                                                               Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        Firebird::IMessageMetadata* meta = statement->getOutputMetadata(&status_);
        std::vector<unsigned char> row(meta->getMessageLength(&status_));
        const unsigned kdnrOffset = meta->getOffset(&status_, 0);
        const unsigned memoOffset = memoColumn < 0 ? 0 : meta->getOffset(&status_, unsigned(memoColumn));
        const unsigned memoNull = memoColumn < 0 ? 0 : meta->getNullOffset(&status_, unsigned(memoColumn));
        Firebird::IResultSet* cursor = statement->openCursor(&status_, transaction_, nullptr, nullptr, meta, 0);
        long count = 0;
        int kdnr = 0;
        std::vector<char> memo(32768);
        while ((limit < 0 || count < limit) && cursor->fetchNext(&status_, row.data()) == Firebird::IStatus::RESULT_OK) {
            ++count;
            std::memcpy(&kdnr, row.data() + kdnrOffset, sizeof(kdnr));
            short isNull = 0;
            std::memcpy(&isNull, row.data() + memoNull, sizeof(isNull));
            if (memoColumn >= 0 && !isNull)
                ReadMemo(reinterpret_cast<ISC_QUAD*>(row.data() + memoOffset), memo);
        }
        cursor->close(&status_);
        meta->release();
        statement->free(&status_);
        return {count, kdnr};
    }

private:
    void ReadMemo(ISC_QUAD* id, std::vector<char>& buffer)
    {
        Firebird::IBlob* blob = attachment_->openBlob(&status_, transaction_, id, 0, nullptr);
        unsigned got = 0;
        int result = 0;
        do {
            result = blob->getSegment(&status_, unsigned(buffer.size()), buffer.data(), &got);
            benchmark::DoNotOptimize(got);
        } while (result == Firebird::IStatus::RESULT_OK || result == Firebird::IStatus::RESULT_SEGMENT);
        blob->close(&status_);
    }

    Firebird::IMaster* master_;
    Firebird::IStatus* statusObject_;
    Firebird::ThrowStatusWrapper status_;
    Firebird::IAttachment* attachment_ = nullptr;
    Firebird::ITransaction* transaction_ = nullptr;
};

RawConnection& Raw()
{
    static RawConnection connection;
    return connection;
}

void RunRaw(benchmark::State& state, const char* sql, long limit, int expectedLast, int memoColumn = -1)
{
    try {
        for (auto _ : state) {
            const auto [count, last] = Raw().Fetch(sql, limit, memoColumn);
            benchmark::DoNotOptimize(count);
            if (expectedLast && last != expectedLast)
                state.SkipWithError("unexpected last row");
        }
    } catch (const Firebird::FbException& e) {
        char text[1024];
        Firebird::fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof(text), e.getStatus());
        state.SkipWithError(text);
    }
}

void BM_RawFirstRow(benchmark::State& state) { RunRaw(state, Ordered, 1, 1); }
void BM_RawLastForward(benchmark::State& state) { RunRaw(state, Ordered, -1, BigKundenRows); }
void BM_RawLastReversed(benchmark::State& state) { RunRaw(state, Reversed, 30, BigKundenRows - 29); }
void BM_RawFetchAll(benchmark::State& state) { RunRaw(state, Stored, -1, 0); }
// BEMERKUNG is the 14th column of KUNDEN.
void BM_RawFetchAllMemo(benchmark::State& state) { RunRaw(state, Stored, -1, 0, 13); }

// The same reads through fb::Statement, values read as the SQL table will.
struct Layer {
    Layer()
    {
        db.SetDatabaseName(EnsureBigKundenDatabase());
        db.SetUserName(QStringLiteral("SYSDBA"));
        db.Connect();
        tr.StartTransaction();
    }
    fb::Database db;
    fb::Transaction tr{&db, {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")}};
};

Layer& TheLayer()
{
    static Layer layer;
    return layer;
}

void RunLayer(benchmark::State& state, const char* sql, long limit)
{
    try {
        fb::Statement st(&TheLayer().db, &TheLayer().tr);
        st.SetSQL(QString::fromLatin1(sql));
        for (auto _ : state) {
            st.Unprepare(); // each round prepares, as the raw one does
            st.ExecQuery();
            long count = 0;
            while ((limit < 0 || count < limit) && st.Next()) {
                ++count;
                for (int i = 0; i < st.ColumnCount(); ++i)
                    if (st.Column(i).type != fb::ColumnType::Blob) // blobs are read on demand
                        benchmark::DoNotOptimize(st.Value(i));
            }
            st.Close();
            benchmark::DoNotOptimize(count);
        }
    } catch (const Exception& e) {
        state.SkipWithError(e.what());
    }
}

void BM_LayerFirstRow(benchmark::State& state) { RunLayer(state, Ordered, 1); }
void BM_LayerLastReversed(benchmark::State& state) { RunLayer(state, Reversed, 30); }
void BM_LayerFetchAll(benchmark::State& state) { RunLayer(state, Stored, -1); }

// Every name a statement is built from passes the reserved-word check.
void BM_SqlTextNames(benchmark::State& state)
{
    const QStringList names = {
        QStringLiteral("KDNR"),     QStringLiteral("NAME"),      QStringLiteral("VORNAME"), QStringLiteral("STRASSE"),
        QStringLiteral("PLZ"),      QStringLiteral("ORT"),       QStringLiteral("TELEFON"), QStringLiteral("UMSATZ"),
        QStringLiteral("RABATT"),   QStringLiteral("GEBURT"),    QStringLiteral("ANGELEGT"), QStringLiteral("AKTIV"),
        QStringLiteral("BEMERKUNG"), QStringLiteral("zeitpunkt"), QStringLiteral("USER"),    QStringLiteral("Value"),
    };
    long accepted = 0;
    for (auto _ : state)
        for (const QString& name : names)
            accepted += SqlText::IsFieldReference(name) ? 1 : 0;
    benchmark::DoNotOptimize(accepted);
    state.SetItemsProcessed(state.iterations() * names.size());
}

} // namespace

BENCHMARK(BM_SqlTextNames);
BENCHMARK(BM_RawFirstRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawLastForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLastReversed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawFetchAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFetchAllMemo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerFirstRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerLastReversed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerFetchAll)->Unit(benchmark::kMillisecond);

// The database is built (or found) before any timing starts.
int main(int argc, char** argv) { return RunBenchmarks(argc, argv, PrepareBigKundenDatabase); }
