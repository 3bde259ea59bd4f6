#include "platform/fbclient/Database.h"

#include "platform/fbclient/FbPrivate.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <QFile>

#include <ibase.h>

namespace fb {

using namespace detail;

Database::Database() : d(std::make_unique<DatabaseData>()) {}

Database::~Database()
{
    d->readTransaction.reset();
    try {
        Disconnect();
    } catch (const Exception&) {
        // Disconnect has released every handle before it could fail.
    }
    for (Statement* statement : std::vector<Statement*>(d->statements))
        DetachFromDatabase(*statement);
    for (Transaction* transaction : std::vector<Transaction*>(d->transactions))
        DetachFromDatabase(*transaction);
}

void Database::SetDatabaseName(const QString& name) { d->databaseName = name; }
const QString& Database::DatabaseName() const { return d->databaseName; }
void Database::SetUserName(const QString& name) { d->userName = name; }
const QString& Database::UserName() const { return d->userName; }
void Database::SetPassword(const QString& password) { d->password = TSecretText(password); }

void Database::SetPassword(const TSecretText& password) { d->password = password; }
void Database::SetCharacterSet(const QString& charset) { d->characterSet = charset; }
const QString& Database::CharacterSet() const { return d->characterSet; }
void Database::SetSqlDialect(int dialect) { d->sqlDialect = dialect; }
int Database::SqlDialect() const { return d->sqlDialect; }
bool Database::Connected() const { return d->attachment != nullptr; }

void Database::Connect()
{
    if (d->attachment)
        return;
    if (d->databaseName.trimmed().isEmpty())
        throw OwnError(texts::NoDatabaseName);
    d->codec = TextCodec::ForCharset(d->characterSet);
    try {
        StatusScope status;
        XpbGuard dpb(Util()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0));
        if (!d->userName.isEmpty())
            dpb->insertString(&status, isc_dpb_user_name, d->codec.Encode(d->userName).constData());
        if (!d->password.IsEmpty())
            dpb->insertString(&status, isc_dpb_password, d->codec.Encode(d->password.Text()).constData());
        dpb->insertString(&status, isc_dpb_lc_ctype, d->characterSet.toLatin1().constData());
        dpb->insertInt(&status, isc_dpb_sql_dialect, d->sqlDialect);
        const HostSignalsKept signalsKept;
        HandleGuard<Firebird::IProvider> provider(Master()->getDispatcher());
        Firebird::IAttachment* attachment = provider->attachDatabase(
            &status, QFile::encodeName(d->databaseName).constData(), dpb->getBufferLength(&status),
            dpb->getBuffer(&status));
        const std::lock_guard<std::mutex> lock(d->attachmentMutex);
        d->attachment = attachment;
    } catch (const Firebird::FbException& e) {
        throw ToDatabaseError(e, texts::Connecting, d->databaseName);
    }
}

void Database::Disconnect()
{
    if (!d->attachment)
        return;
    for (Statement* statement : std::vector<Statement*>(d->statements))
        ReleasePreparedQuietly(*statement);
    for (Transaction* transaction : std::vector<Transaction*>(d->transactions))
        RollbackQuietly(*transaction);
    const std::lock_guard<std::mutex> lock(d->attachmentMutex);
    try {
        StatusScope status;
        d->attachment->detach(&status);
        d->attachment = nullptr;
    } catch (const Firebird::FbException& e) {
        ReleaseHandle(d->attachment);
        throw ToDatabaseError(e, texts::Disconnecting);
    }
}

void Database::CopyConnectionValues(const Database& other)
{
    d->databaseName = other.d->databaseName;
    d->userName = other.d->userName;
    d->password = other.d->password;
    d->characterSet = other.d->characterSet;
    d->sqlDialect = other.d->sqlDialect;
}

void Database::CancelOperation()
{
    const std::lock_guard<std::mutex> lock(d->attachmentMutex);
    if (!d->attachment)
        return;
    try {
        StatusScope status;
        d->attachment->cancelOperation(&status, fb_cancel_raise);
    } catch (const Firebird::FbException&) {
        // Nothing was running: there is nothing to stop.
    }
}

void Database::DiscardPendingCancel()
{
    const std::lock_guard<std::mutex> lock(d->attachmentMutex);
    if (!d->attachment)
        return;
    try {
        // Disabling clears a raised cancel; enabling lets the next one through.
        StatusScope status;
        d->attachment->cancelOperation(&status, fb_cancel_disable);
        d->attachment->cancelOperation(&status, fb_cancel_enable);
    } catch (const Firebird::FbException&) {
        // A broken attachment fails the next statement with its own message.
    }
}

Transaction& Database::ReadTransaction()
{
    if (!d->readTransaction)
        d->readTransaction = std::make_unique<Transaction>(this, TransactionPreset::ReadOnlyCommitted);
    if (!d->readTransaction->Active())
        d->readTransaction->StartTransaction();
    return *d->readTransaction;
}

QStringList Database::GetTableNames()
{
    Statement statement(this, &ReadTransaction());
    statement.SetSQL(QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS "
                                    "where RDB$VIEW_BLR is null and coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                                    "order by RDB$RELATION_NAME"));
    statement.ExecQuery();
    QStringList names;
    while (statement.Next())
        names << statement.AsString(0).trimmed();
    return names;
}

} // namespace fb
