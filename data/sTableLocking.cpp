// The edit lock of the SQL table: the lock register of the host's database
// (procedure KVR_LOCK20, table Locking) is asked before an edit and after it ends.
// Each call commits at once, so a granted lock is visible to every other user.

#include "data/sTable.h"

#include "basis/ApplicationEnd.h"
#include "basis/BasisDefs.h"
#include "basis/DateTime.h"
#include "basis/MsgBox.h"
#include "data/sTableSupport.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <QThread>

namespace {

const QString kLoginFile = QStringLiteral("$BEDIENER$");
const QString kTakeSql = QStringLiteral("Select * from KVR_LOCK20 (:Datei,:Referenz,:Bediener,:Rechner,:Datum,\"1\") ");
const QString kReleaseSql = QStringLiteral("Select * from KVR_LOCK20 (:Datei,:Referenz,:Bediener,:Rechner,:Datum,\"0\") ");
const QString kDeleteOperatorLocksSql = QStringLiteral("Delete from Locking where Bediener = :Bediener ");

// A taker that lost the race for a free row sees the winner only once the winner's
// take is committed, which follows at once; a few short retries fetch its values.
constexpr int kUncommittedHolderRetries = 20;
constexpr unsigned long kUncommittedHolderPauseMs = 5;

QString Setting(const QString& name)
{
    return BasisDefs ? BasisDefs->GetValue(name) : QString();
}

void ShowNoPermissionAndEnd(const QString& id)
{
    MsgBox(QStringLiteral("!O"), QString(), QStringLiteral("Keine Berechtigung. Programm wird beendet"), id);
    RequestApplicationEnd();
}

} // namespace

fb::Statement& TsCustomTable::LockStatement(bool take)
{
    std::unique_ptr<fb::Statement>& statement = take ? lockTake_ : lockRelease_;
    if (!statement) {
        statement = std::make_unique<fb::Statement>(database_, &WriteTransaction());
        statement->SetSQL(take ? kTakeSql : kReleaseSql);
    } else if (statement->GetDatabase() != database_) {
        statement->SetDatabase(database_);
    }
    return *statement;
}

TsCustomTable::LockAnswer TsCustomTable::CallLockRegister(bool take, const QString& file, const QString& reference)
{
    CheckDatabase();
    fb::Transaction& transaction = WriteTransaction();
    if (!transaction.Active())
        transaction.StartTransaction();
    LockAnswer answer;
    try {
        fb::Statement& statement = LockStatement(take);
        statement.SetParamString(QStringLiteral("Datei"), file);
        statement.SetParamString(QStringLiteral("Referenz"), reference);
        statement.SetParamString(QStringLiteral("Bediener"), Setting(QStringLiteral("BED_PROG")));
        statement.SetParamString(QStringLiteral("Rechner"), Setting(QStringLiteral("RechnerName")));
        statement.SetParamDateTime(QStringLiteral("Datum"),
                                   BasisDefs ? BasisDefs->GetDate(QStringLiteral("STARTDATUM")) : TDateTime(0));
        statement.ExecQuery();
        if (statement.Next()) {
            answer.errCode = int(statement.AsInteger(QStringLiteral("ErrCode")));
            if (take) {
                answer.holder = statement.AsString(QStringLiteral("ABediener"));
                answer.computer = statement.AsString(QStringLiteral("ARechner"));
                answer.since = statement.AsDateTime(QStringLiteral("ADatum"));
            }
        }
        statement.Close();
    } catch (...) {
        if (transaction.Active())
            transaction.Commit();
        throw;
    }
    if (transaction.Active())
        transaction.Commit();
    return answer;
}

void TsCustomTable::DeleteOperatorLocks()
{
    ExecSQL(kDeleteOperatorLocksSql, QStringLiteral("Bediener"), Setting(QStringLiteral("BED_PROG")));
}

bool TsCustomTable::LockRecord(const QString& file, const QString& reference)
{
    if (reference.isEmpty())
        return true;
    LockAnswer answer = CallLockRegister(true, file, reference);
    for (int retry = 0; answer.errCode == 3 && answer.holder.isEmpty() && retry < kUncommittedHolderRetries; ++retry) {
        QThread::msleep(kUncommittedHolderPauseMs);
        answer = CallLockRegister(true, file, reference);
    }

    switch (answer.errCode) {
    case 0:
        if (SameName(file, kLoginFile) && BasisDefs)
            BasisDefs->SetDate(QStringLiteral("STARTDATUM"), answer.since);
        return true;
    case 1: {
        const QVariantList who{Setting(QStringLiteral("Bedname")), DateTimeToStr(answer.since), answer.computer};
        if (MsgBox(QStringLiteral("?J_N"), QStringLiteral("LOGIN"),
                   QStringLiteral("Bediener %s seit %s auf dem Rechner %s aktiv.\r\n\r\n Soll der Bediener beendet werden ?"),
                   QStringLiteral("stable_2723"), who, 2)
            != mrYes)
            return false;
        if (MsgBox(QStringLiteral("?J_N"), QStringLiteral("A C H T U N G"),
                   QStringLiteral("Sind Sie absolut sicher\r\n\r\nden Bediener  -%s-  rauszuwerfen ??????"),
                   QStringLiteral("stable_2726"), {Setting(QStringLiteral("Bedname"))}, 0)
            != mrYes)
            return false;
        DeleteOperatorLocks();
        return LockRecord(file, reference);
    }
    case 3:
        MsgBox(QStringLiteral("!"), QString(), QStringLiteral("Datensatz von Bediener %s \r\nauf Rechner %s \r\nseit %s gesperrt"),
               QStringLiteral("stable_2734"), {answer.holder, answer.computer, DateTimeToStr(answer.since)}, 2);
        return false;
    case 2:
        ShowNoPermissionAndEnd(QStringLiteral("stable_2738"));
        return false;
    default:
        return false;
    }
}

bool TsCustomTable::UnlockRecord(const QString& file, const QString& reference)
{
    if (reference.isEmpty())
        return true;
    LockAnswer answer;
    try {
        answer = CallLockRegister(false, file, reference);
    } catch (...) {
        if (SameName(file, kLoginFile))
            DeleteOperatorLocks();
        throw;
    }
    if (SameName(file, kLoginFile))
        DeleteOperatorLocks();

    switch (answer.errCode) {
    case 0:
        return true;
    case 4:
        MsgBox(QStringLiteral("!O"), QString(), QStringLiteral("Satzsperre nicht mehr vorhanden"),
               QStringLiteral("stable_2778"));
        return false;
    case 2:
        ShowNoPermissionAndEnd(QStringLiteral("stable_2780"));
        return false;
    default:
        return false;
    }
}

void TsCustomTable::ReleaseEditLock()
{
    if (!editLockHeld_)
        return;
    editLockHeld_ = false;
    UnlockRecord(resolvedTable_.toUpper(), lockReference_);
}

// The row may have been changed and posted by another user after this table read
// it; an edit from the old values would write them back over that change. So the
// edit starts from the row as it is committed now, read in the table's own
// transaction once the lock keeps others out.
void TsCustomTable::ReadLockedRow()
{
    // Without key fields the row is known by its values alone: a row changed
    // meanwhile could not be told from one deleted.
    const int row = CurrentStoredRow();
    if (keyCondition_.isEmpty() || effectiveKeys_.isEmpty() || row < 0)
        return;
    fb::Transaction& transaction = WriteTransaction();
    std::vector<QVariant> values;
    try {
        if (!transaction.Active())
            transaction.StartTransaction();
        if (OpenRowBy(keyCondition_, KeyValues::Old))
            values = FetchedValues(WorkQuery());
        CloseRowQuery();
        transaction.Commit();
    } catch (...) {
        table_detail::RollbackQuietly(transaction);
        ReleaseEditLock();
        throw;
    }
    if (values.empty() || !HoldsLockedKey(row, values)) {
        ReleaseEditLock();
        MsgBox(QStringLiteral("!O"), QString(), QStringLiteral("Datensatz wurde inzwischen gelöscht"),
               QStringLiteral("stable_2790"));
        Abort();
    }
    // Replaced whole: a memo the row held may be gone with its old version.
    for (size_t i = 0; i < values.size(); ++i)
        if (columnOfField_[i] < 0)
            values[i] = StoredValue(row, static_cast<int>(i));
    SetStoredValues(row, values);
}

// The lock is on the key values: a row found by its row key that holds other key
// values now (its key changed, or a deleted row's place was taken by a new one) is
// not the row that was locked.
bool TsCustomTable::HoldsLockedKey(int row, const std::vector<QVariant>& values) const
{
    for (const QString& key : SplitNames(effectiveKeys_)) {
        const ds::Field* field = FindField(key);
        if (!field || static_cast<size_t>(field->Index()) >= values.size())
            continue;
        const QVariant fetched = ds::NormalizeValue(field->DataType(), field->Size(),
                                                    values[static_cast<size_t>(field->Index())]);
        if (fetched != StoredValue(row, field->Index()))
            return false;
    }
    return true;
}

// Closing (or destroying) a table in the middle of an edit drops the edit without a
// cancel; its lock must not stay behind for the other users.
void TsCustomTable::DoBeforeClose()
{
    ReleaseEditLock();
    ds::MemTable::DoBeforeClose();
}

// The record kinds followed by the key values of the current row, without separators.
QString TsCustomTable::BuildLockReference() const
{
    QString reference;
    for (const TsParam& param : satzarten_)
        reference += param.AsString();
    for (const QString& key : SplitNames(effectiveKeys_))
        reference += FieldByName(key)->AsString();
    return reference;
}
