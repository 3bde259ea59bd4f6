// Bound mode: each row stands for the field its Feldname names in the bound data set;
// values go both ways between the rows and the fields.

#include "editor/sDataGrid.h"

#include "editor/sDataGridModel.h"
#include "forms/sInplaceEdit.h"
#include "selection/NodeTable.h"

#include "basis/FlagScope.h"
#include "basis/Names.h"
#include "basis/TextHelpers.h"

using ds::Bookmark;
using ds::DataSetState;
using ds::FieldType;

namespace {

// A field of the bound data set takes a text by its type; an empty text clears dates.
void WriteFieldText(ds::Field& field, const QString& text)
{
    const FieldType type = field.DataType();
    if (ds::IsIntegerType(type))
        field.SetAsInteger(TextToInt(text));
    else if (ds::IsFloatType(type))
        field.SetAsFloat(TextToFloat(text));
    else if (ds::IsDateType(type)) {
        if (text.isEmpty())
            field.Clear();
        else
            field.SetAsDateTime(TextToDateTime(text));
    } else if (type == FieldType::Boolean)
        field.SetAsBoolean(text == QLatin1String("1"));
    else
        SetFieldText(field, text);
}

// The field's text as the grid compares and shows it (Booleans as "1" / "0").
QString FieldText(const ds::Field& field)
{
    if (field.DataType() == FieldType::Boolean)
        return field.IsNull() ? QString() : (field.AsBoolean() ? QStringLiteral("1") : QStringLiteral("0"));
    return field.AsString();
}

} // namespace

void TsDatagrid::WriteRowToBoundField()
{
    ds::DataSet* bound = BoundDataSet();
    if (!bound || !bound->Active())
        return;
    ds::Field* field = bound->FindField(ownNodes_->FieldByName(NodeFields::Feldname)->AsString());
    if (!field)
        return;
    try {
        if (bound->State() == DataSetState::Browse)
            bound->Edit();
        WriteFieldText(*field, ownNodes_->FieldByName(NodeFields::Wert)->AsString());
        changedField_ = field->FieldName();
    } catch (const Exception&) {
        // The field keeps its value.
    }
}

void TsDatagrid::ShowCompositeRows()
{
    const QString changed = changedField_;
    changedField_.clear();
    ds::DataSet* bound = BoundDataSet();
    if (changed.isEmpty() || !bound || !bound->Active())
        return;
    // Rows that stand for several fields show each one's value in brackets.
    const int feldname = ownNodes_->FieldIndex(NodeFields::Feldname);
    const int wert = ownNodes_->FieldIndex(NodeFields::Wert);
    ds::ControlsDisabler suspended(*ownNodes_);
    for (int row = 0; row < ownNodes_->StoredRowCount(); ++row) {
        const QStringList names = ownNodes_->StoredValue(row, feldname).toString().split(QLatin1Char(','));
        if (names.size() < 2)
            continue;
        bool namesChanged = false;
        QString shown;
        for (const QString& name : names) {
            namesChanged = namesChanged || SameName(name.trimmed(), changed);
            const ds::Field* field = bound->FindField(name.trimmed());
            const QString value = field ? FieldText(*field) : QString();
            if (!value.isEmpty())
                shown += QLatin1Char('[') + value + QLatin1Char(']');
        }
        if (namesChanged)
            ownNodes_->SetStoredValue(row, wert, shown);
    }
}

// --- bound mode ------------------------------------------------------------------------------------------

void TsDatagrid::RefreshBoundValues()
{
    ds::DataSet* bound = BoundDataSet();
    if (refreshing_ || !bound || !bound->Active() || !nodes_->Active())
        return;
    if (nodes_->State() == DataSetState::Edit || nodes_->State() == DataSetState::Insert)
        return;
    FlagScope refreshing(refreshing_);
    const int feldname = nodes_->FieldIndex(NodeFields::Feldname);
    const int wert = nodes_->FieldIndex(NodeFields::Wert);
    const Bookmark current = nodes_->GetBookmark();
    {
        ds::ControlsDisabler suspended(*nodes_);
        for (int row = 0; row < nodes_->StoredRowCount(); ++row) {
            const ds::Field* field = bound->FindField(nodes_->StoredValue(row, feldname).toString());
            if (!field)
                continue;
            const QString fieldText = FieldText(*field);
            QString value = nodes_->StoredValue(row, wert).toString();
            if (nodes_->StoredBookmark(row) == current && !loading_)
                value = fieldText;
            const qsizetype length = fieldText.size();
            if (length > 0 && value.left(length) != fieldText) {
                value = fieldText;
                // A stored code shows with its description.
                for (const QString& entry : NodePickList(nodes_->StoredBookmark(row)))
                    if (entry.left(length) == fieldText) {
                        value = entry;
                        break;
                    }
            } else if (length == 0) {
                value.clear();
            }
            if (value != nodes_->StoredValue(row, wert).toString())
                nodes_->SetStoredValue(row, wert, value);
        }
    }
    viewport()->update();
}

void TsDatagrid::WriteDefaults()
{
    ds::DataSet* bound = BoundDataSet();
    if (!bound || !bound->Active())
        return;
    if (bound->State() == DataSetState::Browse)
        bound->Edit();
    const int feldname = nodes_->FieldIndex(NodeFields::Feldname);
    const int vorgabe = nodes_->FieldIndex(NodeFields::Vorgabe);
    for (int row = 0; row < nodes_->StoredRowCount(); ++row) {
        const QString name = nodes_->StoredValue(row, feldname).toString();
        const QString value = nodes_->StoredValue(row, vorgabe).toString();
        if (name.isEmpty() || value.isEmpty())
            continue;
        if (ds::Field* field = bound->FindField(name)) {
            try {
                WriteFieldText(*field, value);
            } catch (const Exception&) {
                // The field keeps its value.
            }
        }
    }
    RefreshBoundValues();
}

void TsDatagrid::UpdateBoundData()
{
    ds::DataSet* bound = BoundDataSet();
    TsInplaceEdit* editor = CellEditor();
    if (!bound || !bound->Active() || !editor || !EditorShowing())
        return;
    ds::Field* field = bound->FindField(NodeText(CurrentNode(), NodeFields::Feldname));
    if (!field || editor->text() == FieldText(*field))
        return;
    try {
        WriteFieldText(*field, editor->text());
    } catch (const Exception&) {
        // The field keeps its value.
    }
}
