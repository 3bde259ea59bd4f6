// Master/detail: the detail rows are chosen by the database through the record-kind
// parameters (Satzarten), which take the values of the master row.

#include "data/sTable.h"

#include "basis/TextHelpers.h"
#include "data/sTableMasterLink.h"
#include "data/sTableSupport.h"

namespace {

// At most this many master/detail field pairs are followed.
constexpr int kMaxMasterPairs = 11;

} // namespace

void TsCustomTable::MasterChanged()
{
    ds::DataSource* source = MasterSource();
    ds::DataSet* master = source ? source->GetDataSet() : nullptr;
    if (!master || !master->Active() || masterFields_.isEmpty() || detailFields_.isEmpty())
        return;
    QStringList masterNames;
    QStringList detailNames;
    SplitFields(masterFields_, masterNames, QLatin1Char(';'), true);
    SplitFields(detailFields_, detailNames, QLatin1Char(';'), true);
    bool changed = false;
    for (int i = 0; i < kMaxMasterPairs; ++i) {
        const QString masterName = i < masterNames.size() ? masterNames[i].trimmed() : QString();
        if (masterName.isEmpty())
            break;
        const QString detailName = i < detailNames.size() ? detailNames[i].trimmed() : QString();
        const ds::Field* masterField = master->FindField(masterName);
        TsParam* param = detailName.isEmpty() ? nullptr : satzarten_.FindParam(detailName);
        if (!masterField || !param || masterField->IsNull())
            continue;
        if (param->AsString() != masterField->AsString()) {
            param->SetValue(masterField->Value(), masterField->DataType());
            changed = true;
        }
    }
    if (changed && Active()) {
        First();
        RefreshBuffers();
    }
}

void TsCustomTable::MasterLink::ActiveChanged()
{
    // Closing the master changes nothing here; the detail keeps its rows.
    if (Active())
        table_.MasterChanged();
}

void TsCustomTable::MasterLink::RecordChanged(ds::Field* field)
{
    const ds::DataSet* master = GetDataSet();
    if (!master || master->State() == ds::DataSetState::SetKey)
        return;
    if (field && !SplitNames(table_.masterFields_).contains(field->FieldName(), Qt::CaseInsensitive))
        return;
    table_.MasterChanged();
}
