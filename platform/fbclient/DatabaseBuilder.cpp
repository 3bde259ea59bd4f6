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
    QChar Peek(int ahead = 0) const
    {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : QChar();
    }
    bool StartsWith(const QString& s) const { return QStringView(text_).mid(pos_).startsWith(s); }
    void Advance(int count = 1)
    {
        for (int i = 0; i < count && !AtEnd(); ++i, ++pos_)
            if (text_[pos_] == QLatin1Char('\n'))
                ++line_;
    }
    void SkipLineComment()
    {
        while (!AtEnd() && Peek() != QLatin1Char('\n'))
            Advance();
    }
    void SkipBlockComment()
    {
        Advance(2);
        while (!AtEnd() && !StartsWith(QStringLiteral("*/")))
            Advance();
        Advance(2);
    }
    void SkipLiteral()
    {
        const QChar quote = Peek();
        Advance();
        while (!AtEnd()) {
            if (Peek() == quote && Peek(1) == quote) {
                Advance(2);
            } else if (Peek() == quote) {
                Advance();
                return;
            } else {
                Advance();
            }
        }
    }
    // Comments and blanks between statements.
    void SkipGap()
    {
        while (!AtEnd()) {
            if (Peek().isSpace())
                Advance();
            else if (StartsWith(QStringLiteral("--")))
                SkipLineComment();
            else if (StartsWith(QStringLiteral("/*")))
                SkipBlockComment();
            else
                return;
        }
    }

private:
    const QString& text_;
    qsizetype pos_ = 0;
    int line_ = 1;
};

const QRegularExpression& SetTermPattern()
{
    static const QRegularExpression re(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Commands of the interactive tool that the builder itself stands in for.
bool IsToolCommand(const QString& statement)
{
    static const QRegularExpression re(
        QStringLiteral("^(COMMIT(\\s+WORK)?|SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|ECHO|BAIL|LIST|HEADING|COUNT|"
                       "PLANONLY|STATS|WARNINGS|TIME|BLOBDISPLAY)\\b.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re.match(statement).hasMatch();
}

bool IsDatabaseCommand(const QString& statement)
{
    static const QRegularExpression re(QStringLiteral("^(CREATE\\s+DATABASE|CREATE\\s+SCHEMA|CONNECT)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}

EDatabaseError AtLine(const QString& sourceName, int line, const EDatabaseError& e)
{
    return EDatabaseError(TextOf(texts::AtScriptLine, {sourceName, QString::number(line), e.message()}),
                          QString::fromLatin1(texts::AtScriptLine.id), e.serverMessage(), e.sqlCode());
}

void RunStatement(Database& database, const QString& text)
{
    Transaction transaction(&database, {QStringLiteral("concurrency"), QStringLiteral("wait"),
                                        QStringLiteral("write")});
    transaction.StartTransaction();
    Statement statement(&database, &transaction);
    statement.SetSQL(text);
    statement.ExecQuery();
    statement.Close();
    transaction.Commit();
}

QString ReadScriptFile(const QString& path)
{
    QFile file(path);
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
    scripts_.push_back(Script{path, {}, path});
}

void DatabaseBuilder::AddScriptText(const QString& sourceName, const QString& text)
{
    scripts_.push_back(Script{sourceName, text, {}});
}

std::vector<ScriptStatement> DatabaseBuilder::SplitScript(const QString& script)
{
    std::vector<ScriptStatement> statements;
    QString terminator = QStringLiteral(";");
    ScriptReader reader(script);
    for (;;) {
        reader.SkipGap();
        if (reader.AtEnd())
            break;
        const int start = reader.Pos();
        const int line = reader.Line();
        int depth = 0;
        int end = -1;
        while (!reader.AtEnd()) {
            const QChar ch = reader.Peek();
            if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
                reader.SkipLiteral();
            } else if (reader.StartsWith(QStringLiteral("--"))) {
                reader.SkipLineComment();
            } else if (reader.StartsWith(QStringLiteral("/*"))) {
                reader.SkipBlockComment();
            } else if (depth == 0 && reader.StartsWith(terminator)) {
                end = reader.Pos();
                reader.Advance(static_cast<int>(terminator.size()));
                break;
            } else {
                if (ch == QLatin1Char('('))
                    ++depth;
                else if (ch == QLatin1Char(')') && depth > 0)
                    --depth;
                reader.Advance();
            }
        }
        if (end < 0)
            end = reader.Pos();
        const QString text = script.mid(start, end - start).trimmed();
        const QRegularExpressionMatch setTerm = SetTermPattern().match(text);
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
        if (IsToolCommand(statement.text))
            continue;
        if (IsDatabaseCommand(statement.text))
            throw OwnError(texts::ScriptConnects, {sourceName, QString::number(statement.line)});
        try {
            RunStatement(database, statement.text);
        } catch (const EDatabaseError& e) {
            throw AtLine(sourceName, statement.line, e);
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
    StatusScope status;
    XpbGuard dpb(Util()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0));
    if (!user_.isEmpty())
        dpb->insertString(&status, isc_dpb_user_name, user_.toUtf8().constData());
    if (!password_.isEmpty())
        dpb->insertString(&status, isc_dpb_password, password_.toUtf8().constData());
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
        attachment->detach(&status);
    } catch (...) {
        attachment->release();
        throw;
    }
}

void DatabaseBuilder::Build()
{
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
            const QString text = script.filePath.isEmpty() ? script.text : ReadScriptFile(script.filePath);
            RunScript(database, script.sourceName, text);
        }
        database.Disconnect();
        if (forcedWrites_)
            turnOnForcedWrites();
    } catch (...) {
        QFile::remove(path_);
        throw;
    }
}

} // namespace fb
