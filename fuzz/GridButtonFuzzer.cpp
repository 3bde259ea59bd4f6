// The lookup grid dialog on an arbitrary grid definition file: read as its mask
// (every problem stepped over), shown without a database (the start steps report
// that the statement cannot be opened), and its statement taken through the start
// steps and a mask condition built from the file's first line as words, which must
// name no column that is not a plain SQL name.

#include "fuzz/FormFuzzSupport.h"

#include "controls/sGridBtn.h"
#include "data/sTable.h"
#include "forms/sGrid.h"
#include "forms/sGridColumns.h"
#include "platform/dataset/Field.h"
#include "platform/fbclient/SqlText.h"

#include "basis/Exceptions.h"

#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void checkStatementSteps(TFGridButton& form, const QString& firstLine)
{
    if (!form.TA_1 || !form.GR_1)
        return;
    std::vector<TsMaskColumn> columns;
    QStringList keys;
    for (int c = 0; c < form.GR_1->Columns()->count(); ++c) {
        TsGridColumn* column = form.GR_1->Column(c);
        if (!column)
            continue;
        columns.push_back({column->FieldName(), int(ds::FieldType::String) + c % 8});
        if (SqlText::IsFieldReference(column->FieldName()))
            keys << column->FieldName();
    }
    QString base;
    QString statement;
    try {
        statement = ApplyStartToStatement(form.TA_1->SQLText(), keys, firstLine, &base);
    } catch (const Exception&) {
        // A filter that is not one closed condition is refused: nothing of it reaches SQL.
        return;
    }
    const QString condition = BuildMaskCondition(firstLine, columns, base);
    // Every column named in the condition was a checked name.
    for (const TsMaskColumn& column : columns) {
        if (!SqlText::IsFieldReference(column.fieldName) && !column.fieldName.isEmpty()
            && condition.contains(QStringLiteral("upper(") + column.fieldName + QLatin1Char(')'))) {
            std::fprintf(stderr, "unchecked column in the condition: %s\n", qPrintable(column.fieldName));
            std::abort();
        }
    }
    (void)statement;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFormFuzzing();
    RegisterGridButtonClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteFuzzFile(QStringLiteral("Grids/FUZZ.GBTN"), data, size);
    const QString firstLine = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size)).section(QLatin1Char('\n'), 0, 0);
    {
        FuzzAnswers answers(true);
        auto form = TsForm::CreateFromMask<TFGridButton>(nullptr, path);
        form->StartValue = firstLine;
        form->ReturnValue = firstLine;
        form->FilterValue = firstLine;
        checkStatementSteps(*form, firstLine);
        form->show();
        SettleEvents();
        form->ApplyMask();
        form->PickRow();
        if (form->GR_1 && form->GR_1->Columns()->count() > 0)
            form->TitleClick(0);
        SettleEvents();
    }
    SettleEvents();
    return 0;
}
