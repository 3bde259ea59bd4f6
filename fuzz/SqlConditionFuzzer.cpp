// The SQL condition reader on arbitrary texts: it reads a text or refuses it with a
// position inside the text, and what it reads gives a condition that reads back into
// the same condition.

#include "selection/SelectionModel.h"
#include "selection/SqlConditionReader.h"

#include "basis/Codec.h"

#include <cstdint>
#include <cstdlib>

namespace {

TSelectionModel& model()
{
    static TSelectionModel kept;
    static const bool ready = [] {
        kept.FieldList.SetLines({QStringLiteral("Ort=KUNDEN.ORT Char"), QStringLiteral("Datum=KUNDEN.DATUM Date"),
                                 QStringLiteral("Betrag=KUNDEN.BETRAG Float"), QStringLiteral("Nr=KUNDEN.NR Integer"),
                                 QStringLiteral("Status=KUNDEN.STATUS Smallint"),
                                 QStringLiteral("Mein Ort=KUNDEN.ORT2 Char")});
        kept.NewTree();
        return true;
    }();
    (void)ready;
    return kept;
}

QString whereOf(const std::vector<TReadCondition>& conditions)
{
    TSelectionModel& m = model();
    m.ReplaceConditions(conditions);
    return m.BuildWhere();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString sql = AnsiToString(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    std::vector<TReadCondition> read;
    try {
        read = ReadSqlCondition(sql, model().FieldList);
    } catch (const ESqlConditionUnreadable& refused) {
        if (refused.Position() < 0 || refused.Position() > sql.size()
            || refused.Position() + refused.Length() > sql.size())
            std::abort();
        return 0;
    }
    try {
        const QString first = whereOf(read);
        if (whereOf(ReadSqlCondition(first, model().FieldList)) != first)
            std::abort();
    } catch (const Exception&) {
        std::abort(); // a tree read from SQL always gives SQL that reads back
    }
    return 0;
}
