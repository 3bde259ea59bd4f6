#pragma once
// TsCustomTable / TsTable: the framework's data set over Firebird.
//
// The table is an in-memory table that never loads a whole result. It keeps a
// window of rows and fetches further rows by the values of its navigation keys when
// the cursor runs past either end of the window. Each direction has its own statement
// and read-committed transaction (NextQuery forward, PriorQuery backward, LocateQuery
// for searches); WorkQuery runs the writes, metadata reads and helper statements in
// WriteTransaction. All four carry the one prepared SELECT (SelectText) with named
// conditions switched on and off per request. Every fetch orders by the requested
// keys and then by the table's unique key (or the row key), so that rows equal in
// the requested keys come in the same order whichever statement reads them.
//
// The window keeps the rows as the server sent them (a ring of message buffers, see
// MemTable's raw rows); a field is decoded when it is first read and kept. A memo or
// blob keeps its blob id until it is first read, in the transaction that fetched its
// row; when that transaction is about to end while the row is still in the window,
// the row's unread blobs are read first. A trimmed row goes with its blobs unread;
// a value once read stays as read until the row is fetched again. The transactions
// read committed, so another user's change can take a blob's old version away
// before it is read: the row is then read anew by its key, and the values it has
// not shown yet come as committed now.
//
// Changes are written back with generated INSERT, UPDATE and DELETE statements that
// find the row by RDB$DB_KEY or by its key fields; values always travel as
// parameters. A failed write rolls WriteTransaction back and leaves the row in its
// edit state.
//
// Editing takes a lock in the host's lock register (LockRecord / UnlockRecord); Lookup
// finds key values in the database and numbers new rows from KVRDEF (InsertNumbered).
//
// Files: sTable.cpp (properties, preparation, field definitions, life cycle),
// sTableWrite.cpp (write statements, post, delete, ExecSQL), sTableNavigation.cpp
// (conditions, window fetches, cursor steps, trimming), sTableSearch.cpp (Locate,
// PositionAt, refresh, conversions), sTableMaster.cpp, sTableParams.cpp,
// sTableLocking.cpp, sTableLookup.cpp, sTableNumbering.cpp.

#include "data/sTableParams.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/MemTable.h"
#include "platform/fbclient/RowFormat.h"
#include "platform/fbclient/SqlText.h"

#include <QFlags>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace fb {
class Database;
class Statement;
class Transaction;
} // namespace fb

class TsCustomTable;
namespace fb { struct ColumnInfo; }
namespace ds { struct FieldDef; }

// The field a result column becomes; Unknown for a column the table cannot hold.
ds::FieldDef FieldDefOf(const fb::ColumnInfo& column);

// Called with the write statement just before it runs; may change or empty it.
using TsPostSQL = std::function<void(TsCustomTable& dataSet, QString& sql)>;
using TsNotifyEvent = std::function<void(TsCustomTable& sender)>;

class TsCustomTable : public ds::MemTable {
    Q_OBJECT

public:
    enum TsOpenOption { poFirst, poLast, poLocate };
    Q_ENUM(TsOpenOption)
    enum TsOption { soRefreshAfterPost = 0x1, soRefreshAfterDelete = 0x2, soReadafterWrite = 0x4 };
    Q_DECLARE_FLAGS(TsOptions, TsOption)
    Q_FLAG(TsOptions)

    // One navigation key: a field name and whether the order runs descending on it.
    // Keys added behind the requested order make it total (tiebreak); searches
    // compare the requested keys only. `column` and `orderColumn` are how the server
    // is told the key in a condition and in ORDER BY (see SetKeyReferences).
    struct NavKey {
        QString name;
        bool descending = false;
        int fieldIndex = -1;
        bool tiebreak = false;
        QString column;
        QString orderColumn;
    };

    // Fetch modes of FetchWindow.
    enum FetchMode { fmPlain = 0, fmLocate = 1, fmLocateEqual = 3 };

    explicit TsCustomTable(QObject* parent = nullptr);
    ~TsCustomTable() override;

    // ---- properties -------------------------------------------------------------
    const QStringList& SQL() const { return sql_; }
    // A different text closes an open table first and re-reads the parameters.
    void SetSQL(const QStringList& sql);
    QString SQLText() const { return sql_.join(QLatin1Char('\n')); }
    void SetSQLText(const QString& sql);
    const QString& Tablename() const { return tablename_; }
    void SetTablename(const QString& name) { tablename_ = name; }
    const QString& KeyFields() const { return keyFields_; }
    void SetKeyFields(const QString& fields) { keyFields_ = fields; }
    TsParams& Satzarten() { return satzarten_; }
    const TsParams& Satzarten() const { return satzarten_; }
    void SetSatzarten(const TsParams& params) { satzarten_ = params; }
    const QString& MasterFields() const { return masterFields_; }
    void SetMasterFields(const QString& fields) { masterFields_ = fields; }
    const QString& Detailfields() const { return detailFields_; }
    void SetDetailfields(const QString& fields) { detailFields_ = fields; }
    ds::DataSource* MasterSource() const;
    void SetMasterSource(ds::DataSource* source);
    TsOpenOption openOption() const { return openOption_; }
    void SetopenOption(TsOpenOption option) { openOption_ = option; }
    int Bufferchunks() const { return bufferChunks_; }
    void SetBufferchunks(int rows) { bufferChunks_ = rows; }
    bool UniDirectional() const { return uniDirectional_; }
    void SetUniDirectional(bool on) { uniDirectional_ = on; }
    bool WriteOption() const { return writeOption_; }
    void SetWriteOption(bool on) { writeOption_ = on; }
    bool InsertOption() const { return insertOption_; }
    void SetInsertOption(bool on) { insertOption_ = on; }
    bool OnlyModified() const { return onlyModified_; }
    void SetOnlyModified(bool on) { onlyModified_ = on; }
    bool Locking() const { return locking_; }
    void SetLocking(bool on) { locking_ = on; }
    const QString& Defaultfields() const { return defaultFields_; }
    void SetDefaultfields(const QString& lines) { defaultFields_ = lines; }
    bool ShowMessages() const { return showMessages_; }
    void SetShowMessages(bool on) { showMessages_ = on; }
    // Filter is an SQL condition here, not a client-side expression.
    void SetFilter(const QString& filter) override;
    void SetFiltered(bool filtered) override;
    const QString& MatchFilter() const { return matchFilter_; }
    void SetMatchFilter(const QString& condition) { matchFilter_ = condition; }
    const QString& VIPFilter() const { return vipFilter_; }
    void SetVIPFilter(const QString& condition) { vipFilter_ = condition; }
    TsOptions Options() const { return options_; }
    void SetOptions(TsOptions options) { options_ = options; }
    QString Version() const { return QStringLiteral("1.10"); }
    void SetVersion(const QString&) {}

    TsPostSQL OnPostSql;
    TsNotifyEvent OnCalcRecord;

    // Rows the attached views show at once; trimming keeps at least twice as many.
    int VisibleRows() const { return visibleRows_; }
    void SetVisibleRows(int rows) override;
    // The window is all that is known of the result.
    bool IsSequenced() const override { return false; }

    // ---- database and statements -------------------------------------------------
    fb::Database* Database() const { return database_; }
    // Another connection closes an open table and moves every statement over.
    void SetDatabase(fb::Database* database);
    fb::Statement& NextQuery() { return *next_.statement; }
    fb::Statement& PriorQuery() { return *prior_.statement; }
    fb::Statement& LocateQuery() { return *locate_.statement; }
    fb::Statement& WorkQuery() { return *work_.statement; }
    fb::Transaction& WriteTransaction() { return *work_.transaction; }

    TsParams& SqlParams() { return sqlParams_; }
    const TsParams& SqlParams() const { return sqlParams_; }
    // Throws Exception "Parameter 'X' nicht gefunden" for a name not in SqlParams.
    TsParam& ParamByName(const QString& name) { return sqlParams_.ParamByName(name); }

    void CheckDatabase();
    void PrepareStatement();
    QString UniqueIndexFields(const QString& tableName);
    // Runs one statement in WriteTransaction. A SELECT gives a QVariantList: element 0
    // the column names joined with ";", then one value per column, then one
    // unassigned element; any other statement (or a SELECT without rows) the empty text.
    QVariant ExecSQL(const QString& sql, const QString& names, const QVariant& values);
    void CloseQuery(fb::Statement& query);
    void ExecuteQuery(fb::Statement& query);
    void GetFieldNames(QStringList& list) override;
    void Post() override;

    const QString& SelectText() const { return selectText_; }
    const QString& OrderText() const { return orderText_; }
    const QString& ResolvedTable() const { return resolvedTable_; }
    const QString& EffectiveKeys() const { return effectiveKeys_; }
    const QString& InsertText() const { return insertText_; }
    const QString& UpdateText() const { return updateText_; }
    const QString& DeleteText() const { return deleteText_; }
    const QString& KeyCondition() const { return keyCondition_; }
    bool Posting() const { return posting_; }

    // ---- keyed navigation and search -----------------------------------------------
    static void SplitList(const QString& text, QChar separator, QStringList& list, bool keepQuotes);
    bool Locate(const QString& keyFields, const QVariant& keyValues, ds::LocateOptions options = {}) override;
    void PositionAt(const QString& fields, const QVariant& values);
    bool FieldsExist(const QString& fieldNames) const;
    QVariant ConvertValue(const QString& fieldName, const QVariant& value) const;
    QVariant ConvertKeyValues(const QString& fieldNames, const QVariant& values) const;
    QVariant CurrentKeyValues(const QString& fieldNames) const;

    const std::vector<NavKey>& NavKeys() const { return nav_.keys; }
    const QString& LocateFields() const { return nav_.locateFields; }
    const QVariant& LocateValues() const { return nav_.locateValues; }
    bool AtEnd() const { return nav_.atEnd; }
    bool AtStart() const { return nav_.atStart; }
    bool Ready() const { return nav_.ready; }
    int LastFetchDescending() const { return nav_.lastFetchDescending; }

    // ---- lookups and numbering ---------------------------------------------------------------
    // Whether a row with the key values exists in the database. resultFields is the
    // mode: "kxSQL" (keyFields is a statement; its first row as ExecSQL gives it),
    // "kxFindEdit" (find or create the row, position on it, edit it), "kxfindkey"
    // (find and position), another "kxFind..." (exists?), or field names to select.
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields) override;
    // Inserts one row straight into the database, numbered from KVRDEF when value is
    // empty or zero; value then holds the key given. False when refused or not written.
    bool InsertNumbered(const QString& keyField, QString& value, bool rangeCheck);
    // The key after value: numbers count by step, texts count their last letter or digit.
    static QString NextKeyValue(const QString& value, ds::FieldType type, int step);

    // ---- record locking -----------------------------------------------------------------
    // The lock register of the host's database (sTableLocking.cpp). LockRecord false
    // stops the edit; both show the register's messages themselves.
    virtual bool LockRecord(const QString& file, const QString& reference);
    virtual bool UnlockRecord(const QString& file, const QString& reference);
    const QString& LockReference() const { return lockReference_; }

    // ---- component loading ----------------------------------------------------------------
    // A reader calls BeginLoading before setting the properties and Loaded after; while
    // loading, a change of SQL does not re-read the parameters.
    void BeginLoading() { loading_ = true; }
    virtual void Loaded();

protected:
    void DoBeforeOpen() override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;
    void DoBeforeInsert() override;
    void DoAfterInsert() override;
    void DoBeforeEdit() override;
    void DoBeforeDelete() override;
    void DoAfterDelete() override;
    void DoAfterPost() override;
    void DoAfterCancel() override;
    void DoAfterRefresh() override;

    void InternalClose() override;
    void InternalFirst() override;
    void InternalLast() override;
    bool InternalNextRow() override;
    bool InternalPriorRow() override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalRefresh() override;

    // Fetched rows stay as the server sent them; fields are decoded when read.
    QVariant DecodeRawValue(const unsigned char* row, quint32 tag, int fieldIndex) const override;
    bool RawValuesEqual(const unsigned char* a, quint32 tagA, const unsigned char* b, quint32 tagB,
                        int fieldIndex) const override;

    // The steps of writing and of the keyed window (tests reach them through
    // TableTestPeer).
    void BuildWriteStatements();
    void BindWriteParams();
    void BuildConditions(fb::Statement& query, const QString& keyText, ds::LocateOptions options);
    QString BuildOrderBy(bool reversed) const;
    bool FetchWindow(fb::Statement& query, bool forward, int mode, bool relative, bool reversed);
    void AddFetchedRow(fb::Statement& query, bool append);
    void TrimWindow(bool afterForward);
    bool KeyChangesAt(int position) const;
    QVariant BufferedValue(int position, const QString& fieldName) const;
    void RefreshBuffers();

    // The master row changed: copy the master values into Satzarten and refetch.
    void MasterChanged();
    // Builds the lock reference of the current record (Satzarten and key values).
    QString BuildLockReference() const;
    // True while the table re-reads its own window, so that a refresh asked for
    // meanwhile only repaints what is there.
    bool InternalRefreshing() const { return nav_.internalRefreshing; }

private:
    friend class TableTestPeer;
    class MasterLink;

    // A statement component: a statement with a transaction of its own. The rows a
    // fetch statement delivers carry its id and the epoch of its transaction (counted
    // up at every end of the transaction), so that their blobs are read in it.
    struct Query {
        std::unique_ptr<fb::Transaction> transaction;
        std::unique_ptr<fb::Statement> statement;
        quint32 id = 0;
        quint32 epoch = 0;
        bool rawRows = false; // its rows lie as the window keeps them
    };
    static Query MakeQuery(const QStringList& transactionParams, quint32 id);
    std::vector<Query*> AllQueries();
    Query* QueryOf(const fb::Statement& statement);
    const Query* QueryOfTag(quint32 tag) const;
    static quint32 TagOf(const Query& query) { return query.epoch << 2 | query.id; }

    // sTable.cpp
    void ResolveStatement();
    void BuildFieldDefs();
    void ParseSqlParams();
    void HideRowIdentity();
    void PositionAfterOpen();

    // sTableWrite.cpp
    void CheckUniqueRow();
    void StampRow();
    void CopySatzartenIntoRow();
    QString ChooseWriteStatement() const;
    void RunWriteStatement(const QString& sql);
    void ReadAfterWrite();
    QString ReadBackCondition() const;
    SqlText RowCondition(bool inserted) const;
    // Key parameters (P$W$) from the values before the edit, from the row as it is
    // now (reading a written row back), or from a stored row of the window.
    enum class KeyValues { Old, Current, Stored };
    void BindWriteParams(KeyValues keys, int storedRow = -1);
    void BindWriteParam(const QString& name, KeyValues keys, int storedRow);
    void BindKeyValue(const QString& name, ds::FieldType type, const QVariant& value);
    void BindCurrentValue(const QString& name, const ds::Field& field);
    // The table's SELECT in WorkQuery for the row the condition finds, the key
    // parameters bound as told; false when there is none. FetchedValues(WorkQuery())
    // holds the row until CloseRowQuery.
    bool OpenRowBy(const QString& condition, KeyValues keys, int storedRow = -1);
    void CloseRowQuery();
    // A blob of a window row that leads nowhere: another user changed the row and its
    // old version is gone. The row as committed now, found by its key, gives every
    // value the row has not shown yet (what was shown stays); the field's value.
    QVariant ValueOfChangedRow(const unsigned char* row, int fieldIndex);
    std::vector<QVariant> CommittedRowAt(int position);
    void ForgetUnreadBlobs(int position) const;

    // sTableLocking.cpp
    struct LockAnswer {
        int errCode = 0; // no row counts as 0
        QString holder;
        QString computer;
        double since = 0; // TDateTime
    };
    LockAnswer CallLockRegister(bool take, const QString& file, const QString& reference);
    fb::Statement& LockStatement(bool take);
    void DeleteOperatorLocks();
    // Once the lock is granted, the row of the edit as the database holds it now.
    void ReadLockedRow();
    bool HoldsLockedKey(int row, const std::vector<QVariant>& values) const;
    // Releases the lock of the last edit once: an insert or a cancel after a
    // finished edit has none left to release.
    void ReleaseEditLock();

    // sTableLookup.cpp, sTableNumbering.cpp
    // WorkQuery with a new text: cursor closed, no conditions, no parameter values.
    fb::Statement& WorkQueryFor(const QString& sql);
    QVariant LookupBySql(const QString& sql, const QVariant& keyValues);
    bool RowExists(const QString& sql, const QStringList& keyNames, const QVariant& keyValues);
    QString NumberingCondition() const;
    bool InsertNumberedOnce(const QString& keyField, QString& value, bool rangeCheck, bool& definitionBusy);
    void BindNumberedInsert(fb::Statement& work, const QString& keyField, ds::FieldType type, const QString& number);

    // sTableNavigation.cpp
    void EmptyWindow();
    void SetUpRawRows();
    // Fetches the query's next row into the window; false at the end of its result.
    bool FetchRow(fb::Statement& query, bool append);
    // Reads the blobs the window's rows of the query have not shown yet, while its
    // transaction still lives.
    void ReadPendingBlobs(const Query& query);
    void AddTiebreakKeys();
    void SetKeyReferences();
    void RefreshWithoutKeys();
    // Fills the window from the first row at or after the values (or the last rows).
    void RefillAt(const QString& keyText, const QString& fields, const QVariant& values);
    void ShowRowAfterDeleted(const QVariant& keyValues);
    void BindFetchParams(fb::Statement& query, int anchor);
    QString FetchStatementText(fb::Statement& query, int skipCount, bool reversed) const;
    std::vector<QVariant>& FetchedValues(fb::Statement& query);
    void MapFetchedColumns(fb::Statement& query);
    QVariant BufferedValueAt(int position, int fieldIndex) const;
    bool NextRowStep();
    bool PriorRowStep();
    void FirstRowStep();
    // The window read anew from the result's first row.
    void ReadFromFirstRow();
    void LastRowStep();
    void ReadThroughToEnd();
    QString NavKeyText() const;
    QString NavKeyNames() const;

    QStringList sql_;
    QString tablename_;
    QString keyFields_;
    TsParams satzarten_;
    TsParams sqlParams_;
    QString masterFields_;
    QString detailFields_;
    std::unique_ptr<MasterLink> masterLink_;
    TsOpenOption openOption_ = poFirst;
    int bufferChunks_ = 20;
    bool uniDirectional_ = false;
    bool writeOption_ = true;
    bool insertOption_ = true;
    bool onlyModified_ = true;
    bool locking_ = true;
    QString defaultFields_;
    bool showMessages_ = true;
    QString matchFilter_;
    QString vipFilter_;
    TsOptions options_ = TsOptions(soRefreshAfterPost | soRefreshAfterDelete | soReadafterWrite);
    int visibleRows_ = 1;
    bool loading_ = false;

    fb::Database* database_ = nullptr;
    Query next_;
    Query prior_;
    Query locate_;
    Query work_;

    QString selectText_;
    QString orderText_;
    QString resolvedTable_;
    QString effectiveKeys_;
    QString insertText_;
    QString updateText_;
    QString deleteText_;
    QString keyCondition_;
    SqlText keyConditionSql_;
    QString writeSignature_; // what the write statements were built from
    bool posting_ = false;

    // Where the window stands in the result and how it was reached.
    struct Navigation {
        std::vector<NavKey> keys;
        QString locateFields;
        QVariant locateValues;
        ds::LocateOptions locateOptions;
        bool atEnd = false;   // the window holds the result's last row
        bool atStart = false; // the window holds the result's first row
        bool ready = false;   // open and positioned: the cursor steps fetch
        int lastFetchDescending = 0;
        // PositionAt on a closed table: the position the open goes to.
        QString pendingLocateFields;
        QVariant pendingLocateValues;
        int savedActiveRow = 0;
        bool internalRefreshing = false;
    };
    Navigation nav_;
    QString lockReference_;
    bool editLockHeld_ = false;
    // Take and release, each prepared once in WriteTransaction.
    std::unique_ptr<fb::Statement> lockTake_;
    std::unique_ptr<fb::Statement> lockRelease_;

    // The unique index found for a table, asked once per connection and table name.
    fb::Database* indexCacheDb_ = nullptr;
    QString indexCacheTable_;
    QString indexCacheKeys_;

    // Column of each field in the statement that last delivered a row, and how its
    // value becomes the field's stored value.
    enum class FetchConversion : unsigned char { AsRead, Bytes, Normalize };
    const fb::Statement* mappedQuery_ = nullptr;
    QString mappedSql_;
    std::vector<int> columnOfField_;
    std::vector<FetchConversion> conversionOfField_;
    std::vector<QVariant> fetched_;

    // The rows kept raw: their format, where each field's value is in them.
    fb::RowFormat rowFormat_;
    std::vector<int> rawColumnOfField_;
    std::vector<FetchConversion> rawConversionOfField_;
    std::vector<char> rawBlobField_;
    std::vector<int> blobFields_;
    bool closing_ = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TsCustomTable::TsOptions)

using TsOpenOption = TsCustomTable::TsOpenOption;
using TsOption = TsCustomTable::TsOption;
using TsOptions = TsCustomTable::TsOptions;

// The table with its properties published for forms and mask files.
class TsTable : public TsCustomTable {
    Q_OBJECT
    Q_PROPERTY(QStringList SQL READ SQL WRITE SetSQL)
    Q_PROPERTY(QString Tablename READ Tablename WRITE SetTablename)
    Q_PROPERTY(QString KeyFields READ KeyFields WRITE SetKeyFields)
    Q_PROPERTY(QStringList Satzarten READ SatzartenLines WRITE SetSatzartenLines)
    Q_PROPERTY(QString MasterFields READ MasterFields WRITE SetMasterFields)
    Q_PROPERTY(QString Detailfields READ Detailfields WRITE SetDetailfields)
    Q_PROPERTY(ds::DataSource* MasterSource READ MasterSource WRITE SetMasterSource)
    Q_PROPERTY(TsOpenOption openOption READ openOption WRITE SetopenOption)
    Q_PROPERTY(int Bufferchunks READ Bufferchunks WRITE SetBufferchunks)
    Q_PROPERTY(bool UniDirectional READ UniDirectional WRITE SetUniDirectional)
    Q_PROPERTY(bool WriteOption READ WriteOption WRITE SetWriteOption)
    Q_PROPERTY(bool InsertOption READ InsertOption WRITE SetInsertOption)
    Q_PROPERTY(bool OnlyModified READ OnlyModified WRITE SetOnlyModified)
    Q_PROPERTY(bool Locking READ Locking WRITE SetLocking)
    Q_PROPERTY(QString Defaultfields READ Defaultfields WRITE SetDefaultfields)
    Q_PROPERTY(bool ShowMessages READ ShowMessages WRITE SetShowMessages)
    Q_PROPERTY(QString MatchFilter READ MatchFilter WRITE SetMatchFilter)
    Q_PROPERTY(QString VIPFilter READ VIPFilter WRITE SetVIPFilter)
    Q_PROPERTY(TsOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(QString Version READ Version WRITE SetVersion STORED false)

public:
    explicit TsTable(QObject* parent = nullptr) : TsCustomTable(parent) {}

    // Satzarten as "NAME=value" lines, the form in which mask files carry them.
    QStringList SatzartenLines() const { return Satzarten().ToLines(); }
    void SetSatzartenLines(const QStringList& lines) { SetSatzarten(TsParams::FromLines(lines)); }
};
