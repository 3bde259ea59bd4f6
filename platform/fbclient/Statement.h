#pragma once
// fb::Statement: one SQL statement with named parameters, run in a transaction on a
// database. The life of a query:
//
//   SetSQL("select KDNR, NAME from KUNDEN where ORT = :ORT")
//   Prepare()                  result columns are known, nothing is executed
//   SetParamString("ORT", "Köln")
//   ExecQuery()                the cursor opens; no row is fetched yet
//   while (Next()) ... Value(0), AsString("NAME") ...
//   Close()
//
// Values always travel as parameters; each value is sent with its own type and the
// server converts it to the parameter's type. A parameter left unset is NULL.
// The transaction must be active for Prepare and ExecQuery; Commit and Rollback of the
// transaction close the cursor, CommitRetaining keeps it.
//
// Every failure raises EDatabaseError: the server's message and SQL code (-803 for a
// duplicate), or a message of our own (sql code 0) for an unknown parameter or
// column, a missing or closed connection, an inactive transaction.

#include "basis/DateTime.h"
#include "platform/fbclient/SqlClauses.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace fb {

namespace detail {
struct StatementData;
struct Access;
} // namespace detail

class Database;
class Transaction;

// The column types a result column can have (Firebird's SQL types).
enum class ColumnType {
    Unknown,
    Char,      // CHAR: values are trimmed of trailing blanks (see SetTrimChars)
    VarChar,
    SmallInt,
    Integer,
    BigInt,
    Float,
    Double,    // DOUBLE PRECISION
    Timestamp, // dialect 1 DATE is a timestamp
    Date,      // dialect 3 DATE
    Time,
    Blob,      // subType 1 holds text
    Boolean,
};

struct ColumnInfo {
    QString name;      // the column's own name (empty for an expression)
    QString alias;     // the name in the select list; the column name when not aliased
    QString relation;  // the table the column comes from, when any
    ColumnType type = ColumnType::Unknown;
    int subType = 0;   // blobs: 1 text, 0 binary
    int scale = 0;     // exact numbers: minus the digits after the decimal point
    int length = 0;    // CHAR, VARCHAR: declared length in characters; else bytes
    bool nullable = true;
};

// Runs a SELECT whose first row's first `columns` columns are numbers and returns
// them (0 for NULL and without a row), in one request to the server: the statement
// is prepared, executed and its row read in the same call, each value converted to
// a 64-bit integer by the server. For counts; a statement with parameters cannot
// run so.
std::vector<qint64> ExecuteCounts(Database& database, Transaction& transaction, const QString& sql, int columns);
// ExecuteCounts of the first column.
qint64 ExecuteCount(Database& database, Transaction& transaction, const QString& sql);

class Statement {
public:
    explicit Statement(Database* database = nullptr, Transaction* transaction = nullptr);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // A new database releases the prepared statement; a new transaction closes the cursor.
    void SetDatabase(Database* database);
    Database* GetDatabase() const;
    void SetTransaction(Transaction* transaction);
    Transaction* GetTransaction() const;

    // Setting a different text closes the cursor, releases the prepared statement,
    // forgets the parameter values and drops applied conditions. The same text again
    // changes nothing.
    void SetSQL(const QString& sql);
    const QString& SQL() const;
    // Whether CHAR values lose their trailing blanks (on unless set).
    void SetTrimChars(bool trim);
    bool TrimChars() const;

    // ---- preparing and metadata ----
    void Prepare();
    bool Prepared() const;
    void Unprepare();
    // The server's kind once prepared; before that the kind read from the text.
    StatementKind Kind() const;
    // The server's plan of the prepared statement ("PLAN (KUNDEN INDEX (...))"); empty when
    // not prepared.
    QString Plan() const;
    int ColumnCount() const;
    const std::vector<ColumnInfo>& Columns() const;
    const ColumnInfo& Column(int index) const;
    // By alias, then by column name, without regard to case; -1 when none.
    int ColumnIndex(const QString& name) const;
    // The server's plan of the statement ("PLAN (KUNDEN NATURAL)"), prepared when needed.
    QString Plan();

    // ---- parameters, by name without regard to case ----
    // Every name once, in order of first use in the text.
    const QStringList& ParamNames() const;
    bool HasParam(const QString& name) const;
    // Each setter raises EDatabaseError for a name the statement does not contain.
    void SetParamNull(const QString& name);
    void SetParamInteger(const QString& name, qint64 value);
    void SetParamFloat(const QString& name, double value);
    void SetParamString(const QString& name, const QString& value);
    void SetParamDateTime(const QString& name, TDateTime value);
    void SetParamBlob(const QString& name, const QByteArray& value);
    // An invalid or null variant is NULL; bool and integers are integers; double is a
    // float; QString is text; QDate, QTime and QDateTime are date-times; QByteArray
    // is a blob; anything else is sent as its text.
    void SetParam(const QString& name, const QVariant& value);
    // Whether a value (NULL included) was given since the text was set or cleared.
    bool ParamIsSet(const QString& name) const;
    // Every parameter back to unset (NULL).
    void ClearParams();

    // ---- running ----
    // Prepares when needed and executes. A statement with a result opens its cursor
    // and fetches nothing; any other statement runs to its end.
    void ExecQuery();
    // Fetches the next row; false at the end of the result (and then Eof is true).
    bool Next();
    // The same, the row written into the caller's buffer of RowFormat(*this).RowBytes()
    // bytes instead of becoming the current row (which stays as it was).
    bool NextInto(unsigned char* row);
    // The current row as RowFormat reads it; nullptr when there is none.
    const unsigned char* CurrentRowData() const;
    bool Open() const; // the cursor is open (from ExecQuery to Close or transaction end)
    bool Eof() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int RowsAffected() const;
    // Closes the cursor; nothing happens when it is closed.
    void Close();

    // ---- the current row (after Next returned true) ----
    // Each getter by name raises EDatabaseError for an unknown column.
    bool IsNull(int index) const;
    bool IsNull(const QString& name) const;
    // CHAR and VARCHAR: QString; SMALLINT and INTEGER: int, BIGINT: qlonglong, all three
    // as double when scaled; FLOAT, DOUBLE: double; TIMESTAMP, DATE and TIME: double
    // holding a TDateTime, as the data sets keep them (no time zone rule can shift
    // it); BLOB sub-type 1: QString; other blobs: QByteArray; BOOLEAN: bool; NULL: an
    // invalid QVariant. Column(index).type tells a date-time from a float.
    QVariant Value(int index) const;
    QVariant Value(const QString& name) const;
    // Text: numbers with the locale's decimal separator, date-times as "dd.mm.yyyy
    // hh:mm:ss" (time left out at midnight), blobs as 1252 text; NULL gives "".
    QString AsString(int index) const;
    QString AsString(const QString& name) const;
    qint64 AsInteger(int index) const;           // numbers rounded, text read; NULL 0
    qint64 AsInteger(const QString& name) const;
    double AsFloat(int index) const;             // NULL 0
    double AsFloat(const QString& name) const;
    TDateTime AsDateTime(int index) const;       // NULL 0
    TDateTime AsDateTime(const QString& name) const;
    QByteArray AsBlob(int index) const;          // any column's bytes; NULL empty
    QByteArray AsBlob(const QString& name) const;

    // ---- the statement text's clauses and named conditions ----
    SqlConditions& Conditions();
    const SqlConditions& Conditions() const;
    // Puts the enabled conditions into the text (remembering the text as it was).
    // Applying again starts from the remembered text.
    void ApplyConditions();
    // Restores the text from before ApplyConditions; nothing when none is applied.
    void CancelConditions();
    bool ConditionsApplied() const;
    // Read and replace the main WHERE and ORDER BY of SQL() (see SqlClauses.h); replacing
    // sets a new text. While conditions are applied, the replacement goes into the
    // remembered text too and the conditions are applied again, so Cancel keeps it.
    QString WhereClause() const;
    void SetWhereClause(const QString& condition);
    QString OrderClause() const;
    void SetOrderClause(const QString& orderList);

private:
    friend struct detail::Access;
    std::unique_ptr<detail::StatementData> d;
};

} // namespace fb
