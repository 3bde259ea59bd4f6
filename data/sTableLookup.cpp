// Key lookups of the edit fields and the navigator bar. Unlike the data set's own
// lookup, the table answers whether a row with the key values exists in the
// database, may position on it, and in the key search ("kxFindEdit") creates a
// missing row with a number from KVRDEF (sTableNumbering.cpp). "kxSQL" runs a free
// statement and answers its first row.

#include "data/sTable.h"

#include "basis/MsgBox.h"
#include "basis/TextHelpers.h"
#include "data/sTableSupport.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

namespace {

using table_detail::StartsWithCi;

const QString kParamPrefix = QStringLiteral("P$$$");

bool IsList(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QVariantList;
}

// Element n of the key values; a single value stands for every position.
QVariant KeyValueAt(const QVariant& values, int n)
{
    if (!IsList(values))
        return values;
    const QVariantList list = values.toList();
    return n < list.size() ? list[n] : QVariant();
}

// The position n of a parameter named P$$$n (one or two digits); -1 for any other.
int KeyParamPosition(const QString& name)
{
    if (!StartsWithCi(name, QLatin1StringView("P$$$")))
        return -1;
    const QString digits = name.mid(kParamPrefix.size());
    if (digits.isEmpty() || digits.size() > 2)
        return -1;
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? n : -1;
}

} // namespace

QVariant TsCustomTable::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    const QString keyNames = keyFields.isEmpty() ? effectiveKeys_ : keyFields;
    if (SameName(resultFields, QStringLiteral("kxSQL")))
        return LookupBySql(keyFields, keyValues);

    if (resolvedTable_.isEmpty() || effectiveKeys_.isEmpty()) {
        if (showMessages_)
            MsgBox(QStringLiteral("!O"), QString(), QStringLiteral("Kein Lookup möglich !"), QStringLiteral("stable_2144"));
        return false;
    }
    const bool findEdit = SameName(resultFields, QStringLiteral("kxFindEdit"));
    const bool positions = findEdit || SameName(resultFields, QStringLiteral("kxfindkey"));
    const bool findMode = StartsWithCi(resultFields.left(6), QLatin1StringView("kxFind"));

    // The navigator's insert: a new row with the next number, not put into edit state.
    if (findEdit && keyValues.metaType().id() == QMetaType::QString && keyValues.toString().isEmpty()) {
        QString value;
        if (InsertNumbered(keyNames, value, true))
            return Locate(keyNames, value);
        return false;
    }

    const QStringList names = SplitNames(keyNames);
    QStringList selectList;
    QStringList condition;
    bool onCurrentRow = !IsEmpty();
    for (int n = 0; n < names.size(); ++n) {
        selectList << names[n];
        condition << names[n] + QStringLiteral(" = :") + kParamPrefix + QString::number(n);
        const ds::Field* field = FindField(names[n]);
        if (!field || VarToStr(field->Value()) != VarToStr(ConvertValue(names[n], KeyValueAt(keyValues, n))))
            onCurrentRow = false;
    }
    if (findMode && onCurrentRow)
        return true;
    if (!findMode)
        selectList << SplitNames(resultFields);
    for (const TsParam& param : satzarten_)
        condition << param.Name + QStringLiteral(" = :") + param.Name;

    const bool found = RowExists(QStringLiteral("Select ") + selectList.join(QStringLiteral(", ")) + QStringLiteral(" from ")
                                     + resolvedTable_ + QStringLiteral(" where ") + condition.join(QStringLiteral(" and ")),
                                 names, keyValues);
    bool result = false;
    if (found) {
        result = positions ? Locate(keyNames, keyValues) : true;
    } else if (findEdit) {
        QString value = VarToStr(keyValues);
        if (InsertNumbered(keyNames, value, false))
            result = Locate(keyNames, value);
    }
    if (findEdit && result)
        Edit();
    return result;
}

QVariant TsCustomTable::LookupBySql(const QString& sql, const QVariant& keyValues)
{
    if (!IsList(keyValues))
        return ExecSQL(sql, QString(), QVariant());
    // Element 0 names the parameters; the n-th name receives element n.
    const QString names = QStringLiteral("$$$$;") + VarToStr(KeyValueAt(keyValues, 0));
    return ExecSQL(sql, names, keyValues);
}

fb::Statement& TsCustomTable::WorkQueryFor(const QString& sql)
{
    fb::Statement& work = WorkQuery();
    if (work.Open())
        work.Close();
    work.CancelConditions();
    work.Conditions().Clear();
    work.SetSQL(sql);
    work.ClearParams();
    return work;
}

bool TsCustomTable::RowExists(const QString& sql, const QStringList& keyNames, const QVariant& keyValues)
{
    CheckDatabase();
    fb::Transaction& transaction = WriteTransaction();
    if (!transaction.Active())
        transaction.StartTransaction();
    fb::Statement& work = WorkQueryFor(sql);
    for (const QString& param : work.ParamNames()) {
        const int n = KeyParamPosition(param);
        if (n >= 0) {
            QVariant value = IsList(keyValues) || n == 0 ? KeyValueAt(keyValues, n) : QVariant(QString());
            if (!value.isValid())
                value = QString();
            const QString keyName = n < keyNames.size() ? keyNames[n] : QString();
            const ds::Field* field = FindField(keyName);
            BindParamValue(work, param, ConvertValue(keyName, value), field ? field->DataType() : ds::FieldType::Unknown);
        } else if (const TsParam* kind = satzarten_.FindParam(param)) {
            BindParamValue(work, param, kind->Value, kind->DataType);
        }
    }
    ExecuteQuery(work);
    const bool found = work.Next();
    CloseQuery(work);
    return found;
}
