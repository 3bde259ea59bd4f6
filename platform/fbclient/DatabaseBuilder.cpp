/*
 * Creates a database file, runs a list of SQL scripts in it, and removes the file again when a
 * script fails. Build makes the file with a short attachment of its own, then opens a second one
 * through Database and hands each script to RunScript. SplitScript cuts the text with
 * ScriptReader, which steps over literals and comments and counts lines, so that an error can name
 * the line its statement began on. Forced writes come last, through a further attachment, after
 * the working connection has ended.
 */
#include "platform/fbclient/DatabaseBuilder.h"

#include "platform/fbclient/Database.h"
#include "platform/fbclient/FbPrivate.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <QFile>
#include <QRegularExpression>

namespace fb {

using namespace detail;

namespace {

// Walks a script character by character, keeping the line number.
class ScriptReader {
public:
    explicit ScriptReader(const QString& text) : text_(text) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    int Pos() const { return static_cast<int>(pos_); }
    int Line() const { return line_; }
    // Past the end this gives a null QChar, which matches no quote, bracket or newline, so callers
    // may look ahead without a bounds check.
    QChar peek(int ahead = 0) const
    {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : QChar();
    }
    bool StartsWith(const QString& s) const { return QStringView(text_).mid(pos_).startsWith(s); }
    // Every move goes through here: a newline is counted as it is passed, which keeps line_ right,
    // and the stop at the end of the text lets callers ask for more characters than are left.
    void advance(int count = 1)
    {
        for (int i = 0; i < count && !AtEnd(); ++i, ++pos_)
            if (text_[pos_] == QLatin1Char('\n'))
                ++line_;
    }
    void skipLineComment()
    {
        while (!AtEnd() && peek() != QLatin1Char('\n'))
            advance();
    }
    void skipBlockComment()
    {
        advance(2);
        while (!AtEnd() && !StartsWith(QStringLiteral("*/")))
            advance();
        advance(2);
    }
    void skipLiteral()
    {
        const QChar quote = peek();
        advance();
        while (!AtEnd()) {
            // A doubled quote stands for one quote inside the literal: in 'it''s' the pair is
            // passed in one step and the literal ends at the last quote. The other kind of quote
            // has no meaning here.
            if (peek() == quote && peek(1) == quote) {
                advance(2);
            } else if (peek() == quote) {
                advance();
                return;
            } else {
                advance();
            }
        }
    }
    // Comments and blanks between statements.
    void skipGap()
    {
        while (!AtEnd()) {
            if (peek().isSpace())
                advance();
            else if (StartsWith(QStringLiteral("--")))
                skipLineComment();
            else if (StartsWith(QStringLiteral("/*")))
                skipBlockComment();
            else
                return;
        }
    }

private:
    // Held by reference, so the script text must outlive the reader.
    const QString& text_;
    qsizetype pos_ = 0;
    int line_ = 1;
};

const QRegularExpression& setTermPattern()
{
    // Matched against a statement already trimmed and cut from its terminator. The new terminator
    // is any run of non-blanks, so it may have several characters.
    static const QRegularExpression re(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Commands of the interactive tool that the builder itself stands in for.
bool isToolCommand(const QString& statement)
{
    // COMMIT must be the whole statement, while the SET commands may have any tail, also over
    // several lines. Another SET, such as SET GENERATOR, does not match and goes to the server.
    static const QRegularExpression re(
        QStringLiteral("^(COMMIT(\\s+WORK)?|SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|ECHO|BAIL|LIST|HEADING|COUNT|"
                       "PLANONLY|STATS|WARNINGS|TIME|BLOBDISPLAY)\\b.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re.match(statement).hasMatch();
}

bool isDatabaseCommand(const QString& statement)
{
    static const QRegularExpression re(QStringLiteral("^(CREATE\\s+DATABASE|CREATE\\s+SCHEMA|CONNECT)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}

// Puts the script's name and line in front of the message but passes the server's text and SQL
// code on unchanged, so callers can still test them.
EDatabaseError atLine(const QString& sourceName, int line, const EDatabaseError& e)
{
    return EDatabaseError(TextOf(texts::AtScriptLine, {sourceName, QString::number(line), e.message()}),
                          QString::fromLatin1(texts::AtScriptLine.id), e.serverMessage(), e.sqlCode());
}

void runStatement(Database& database, const QString& text)
{
    // Declared before the statement, so it is destroyed after it. When ExecQuery throws, Commit is
    // not reached.
    Transaction transaction(&database, TransactionPreset::SnapshotWrite);
    transaction.StartTransaction();
    Statement statement(&database, &transaction);
    statement.SetSQL(text);
    statement.ExecQuery();
    statement.Close();
    transaction.Commit();
}

QString readScriptFile(const QString& path)
{
    QFile file(path);
    // Opened without newline translation: line counting looks at '\n' alone, so files with CRLF
    // endings give the same line numbers.
    if (!file.open(QIODevice::ReadOnly))
        throw OwnError(texts::ScriptUnreadable, {path, file.errorString()});
    return QString::fromUtf8(file.readAll());
}

} // namespace

DatabaseBuilder::DatabaseBuilder(QString path) : path_(std::move(path)) {}

void DatabaseBuilder::SetUserName(const QString& user) { user_ = user; }
void DatabaseBuilder::SetPassword(const QString& password) { password_ = password; }
void DatabaseBuilder::SetPageSize(int bytes) { pageSize_ = bytes; }

void DatabaseBuilder::SetForcedWrites(bool on) { forcedWrites_ = on; }

void DatabaseBuilder::AddScriptFile(const QString& path)
{
    // The path doubles as the source name in error messages. The file is not read until Build
    // reaches it, so an unreadable one shows up only after the scripts before it have run.
    scripts_.push_back(Script{path, {}, path});
}

void DatabaseBuilder::AddScriptText(const QString& sourceName, const QString& text)
{
    scripts_.push_back(Script{sourceName, text, {}});
}

std::vector<ScriptStatement> DatabaseBuilder::SplitScript(const QString& script)
{
    std::vector<ScriptStatement> statements;
    // Applies from the next statement on. "SET TERM ^ ;" is cut at ";" and leaves "SET TERM ^",
    // which makes "^" current; later "SET TERM ; ^" is cut at "^" and brings ";" back.
    QString terminator = QStringLiteral(";");
    ScriptReader reader(script);
    for (;;) {
        reader.skipGap();
        if (reader.AtEnd())
            break;
        // Taken after the gap, so a comment above a statement neither belongs to its text nor
        // shifts its line.
        const int start = reader.Pos();
        const int line = reader.Line();
        int depth = 0;
        int end = -1;
        while (!reader.AtEnd()) {
            const QChar ch = reader.peek();
            // Literals and comments are tested before the terminator, since a ";" inside them must
            // not end the statement.
            if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
                reader.skipLiteral();
            } else if (reader.StartsWith(QStringLiteral("--"))) {
                reader.skipLineComment();
            } else if (reader.StartsWith(QStringLiteral("/*"))) {
                reader.skipBlockComment();
            } else if (depth == 0 && reader.StartsWith(terminator)) {
                end = reader.Pos();
                reader.advance(static_cast<int>(terminator.size()));
                break;
            } else {
                // A stray closing bracket is ignored: a negative depth would never equal 0 at the
                // next terminator, and the following statements would run together.
                if (ch == QLatin1Char('('))
                    ++depth;
                else if (ch == QLatin1Char(')') && depth > 0)
                    --depth;
                reader.advance();
            }
        }
        // The last statement may lack a terminator; it then reaches to the end of the script.
        if (end < 0)
            end = reader.Pos();
        const QString text = script.mid(start, end - start).trimmed();
        // An empty text, as between the two terminators of ";;", is dropped.
        const QRegularExpressionMatch setTerm = setTermPattern().match(text);
        if (setTerm.hasMatch())
            terminator = setTerm.captured(1);
        else if (!text.isEmpty())
            statements.push_back(ScriptStatement{text, line});
    }
    return statements;
}

void DatabaseBuilder::RunScript(Database& database, const QString& sourceName, const QString& script)
{
    for (const ScriptStatement& statement : SplitScript(script)) {
        if (isToolCommand(statement.text))
            continue;
        // Stands outside the try block, as its message already holds source and line and must not
        // be wrapped by atLine again. Statements before the failing one stay committed.
        if (isDatabaseCommand(statement.text))
            throw OwnError(texts::ScriptConnects, {sourceName, QString::number(statement.line)});
        try {
            runStatement(database, statement.text);
        } catch (const EDatabaseError& e) {
            throw atLine(sourceName, statement.line, e);
        }
    }
}

void DatabaseBuilder::createFile()
{
    try {
        attachAndDetach(true);
    } catch (const Firebird::FbException& e) {
        throw ToDatabaseError(e, texts::Creating, path_);
    }
}

// An attachment with the forced-write flag changes the database's header for good.
void DatabaseBuilder::turnOnForcedWrites()
{
    try {
        attachAndDetach(false);
    } catch (const Firebird::FbException& e) {
        throw ToDatabaseError(e, texts::Connecting, path_);
    }
}

// Creates the database (with asynchronous writes: building is fast), or attaches to
// turn forced writes on; the attachment ends at once.
void DatabaseBuilder::attachAndDetach(bool create)
{
    // Failures leave here as raw FbException; createFile and turnOnForcedWrites turn them into
    // EDatabaseError, each with its own wording.
    StatusScope status;
    XpbGuard dpb(Util()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0));
    if (!user_.isEmpty())
        dpb->insertString(&status, isc_dpb_user_name, user_.toUtf8().constData());
    if (!password_.isEmpty())
        dpb->insertString(&status, isc_dpb_password, password_.toUtf8().constData());
    // Page size, dialect and default character set are fixed as the file is created, so the later
    // attachment for forced writes does not send them.
    if (create) {
        dpb->insertInt(&status, isc_dpb_page_size, pageSize_);
        dpb->insertInt(&status, isc_dpb_sql_dialect, 1);
        dpb->insertString(&status, isc_dpb_set_db_charset, "WIN1252");
        dpb->insertString(&status, isc_dpb_lc_ctype, "WIN1252");
    }
    dpb->insertInt(&status, isc_dpb_force_write, create ? 0 : 1);
    const HostSignalsKept signalsKept;
    HandleGuard<Firebird::IProvider> provider(Master()->getDispatcher());
    const QByteArray name = QFile::encodeName(path_);
    Firebird::IAttachment* attachment =
        create ? provider->createDatabase(&status, name.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status))
               : provider->attachDatabase(&status, name.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
    try {
        // A detach that succeeds gives up the handle itself; only after a failed one must it be
        // released here.
        attachment->detach(&status);
    } catch (...) {
        attachment->release();
        throw;
    }
}

void DatabaseBuilder::Build()
{
    // Checked before the try block, whose handler deletes the file: a database that was there
    // already must not be lost.
    if (QFile::exists(path_))
        throw OwnError(texts::DatabaseExists, {path_});
    createFile();
    try {
        Database database;
        database.SetDatabaseName(path_);
        database.SetUserName(user_);
        database.SetPassword(password_);
        database.Connect();
        for (const Script& script : scripts_) {
            const QString text = script.filePath.isEmpty() ? script.text : readScriptFile(script.filePath);
            RunScript(database, script.sourceName, text);
        }
        // Ended explicitly, so that a failing detach is reported and the forced-write attachment
        // does not meet this one still open.
        database.Disconnect();
        if (forcedWrites_)
            turnOnForcedWrites();
    } catch (...) {
        // The local Database is already destroyed when this runs, and its destructor disconnects,
        // so the file is no longer held by that connection.
        QFile::remove(path_);
        throw;
    }
}

} // namespace fb
