#pragma once
// fb::DatabaseBuilder: creates a database file (SQL dialect 1, default character set
// WIN1252) and runs SQL script files in it, the way the demo, the tests and the
// benchmarks get a database without a server.
//
// Scripts are UTF-8 text. Statements end with the current terminator (";" unless a
// "SET TERM" command changes it, as PSQL bodies need); terminators inside literals,
// comments and brackets don't count. Each statement is committed on its own, so DDL
// is visible to the next one. "SET ..." commands of the interactive tool (SET TERM,
// SET SQL DIALECT, SET NAMES, SET AUTODDL) and COMMIT are handled by the builder
// and not sent to the server.

#include <QString>
#include <QStringList>

#include <vector>

namespace fb {

class Database;

struct ScriptStatement {
    QString text;  // without its terminator, trimmed
    int line = 0;  // 1-based line where the statement starts
};

class DatabaseBuilder {
public:
    explicit DatabaseBuilder(QString path);

    void SetUserName(const QString& user);      // "SYSDBA" unless set
    void SetPassword(const QString& password);  // empty unless set (embedded)
    void SetPageSize(int bytes);                // 8192 unless set
    // Off unless set: a built database is scratch or demo data. On: the scripts still
    // run with asynchronous writes, the finished database writes through (as servers run).
    void SetForcedWrites(bool on);
    // Scripts run in the order added.
    void AddScriptFile(const QString& path);
    void AddScriptText(const QString& sourceName, const QString& text);

    // Creates the file and runs every script. A file that exists already, an
    // unreadable script and a failing statement raise EDatabaseError (the script's
    // name, the statement's line and the server's text); a half-built file is removed.
    void Build();

    // Splits a script into statements (SET TERM applied, comments kept inside
    // statements, "SET TERM" commands themselves dropped).
    static std::vector<ScriptStatement> SplitScript(const QString& script);
    // Runs one script on a connected database, each statement in its own committed
    // transaction. Errors as for Build.
    static void RunScript(Database& database, const QString& sourceName, const QString& script);

private:
    struct Script {
        QString sourceName;
        QString text;     // empty when read from a file
        QString filePath; // empty when given as text
    };
    void createFile();
    void turnOnForcedWrites();
    void attachAndDetach(bool create);
    QString path_;
    QString user_ = QStringLiteral("SYSDBA");
    QString password_;
    int pageSize_ = 8192;
    bool forcedWrites_ = false;
    std::vector<Script> scripts_;
};

} // namespace fb
