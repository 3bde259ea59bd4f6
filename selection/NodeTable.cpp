/*
 * Defines the columns of the node table and of the stored-selection list, and holds the rules for
 * filling them. One layout list serves both defining a new node table and completing an older one,
 * so a column added there reaches both. New IDs come from a scan over the stored rows, not from a
 * counter.
 */
#include "selection/NodeTable.h"

#include "selection/FieldList.h"
#include "basis/TextHelpers.h"

using ds::FieldType;

namespace {

// The name is a reference, so an entry may only be built from a string that outlives it, as the
// NodeFields constants do.
struct FieldLayout {
    const QString& name;
    FieldType type;
    int size;
};

const std::vector<FieldLayout>& nodeLayout()
{
    static const std::vector<FieldLayout> layout = {
        {NodeFields::ID, FieldType::Integer, 0},
        {NodeFields::Parent, FieldType::SmallInt, 0},
        {NodeFields::Bezeichnung, FieldType::String, 50},
        {NodeFields::Wert, FieldType::Memo, 0},
        {NodeFields::Feldname, FieldType::String, 50},
        {NodeFields::Format, FieldType::String, 50},
        {NodeFields::Vorgabe, FieldType::String, 50},
        {NodeFields::Button, FieldType::String, 50},
        {NodeFields::Visible, FieldType::String, 3},
        {NodeFields::ReadOnly, FieldType::String, 3},
        {NodeFields::Mussfeld, FieldType::String, 3},
        {NodeFields::Anzeige, FieldType::Memo, 0},
        {NodeFields::Selektion, FieldType::String, 30},
        {NodeFields::Liste, FieldType::Memo, 0},
    };
    return layout;
}

} // namespace

void DefineNodeTableFields(ds::FieldDefList& defs)
{
    defs.Clear();
    for (const FieldLayout& field : nodeLayout())
        defs.Add(field.name, field.type, field.size);
}

void CompleteNodeTableFields(ds::FieldDefList& defs)
{
    // Fields already present keep their position, type and size; only ID is changed afterwards.
    // The loop guarantees that ID exists, so the index used for it below cannot be negative.
    for (const FieldLayout& field : nodeLayout())
        if (defs.IndexOf(field.name) < 0)
            defs.Add(field.name, field.type, field.size);
    ds::FieldDef& id = defs.At(defs.IndexOf(NodeFields::ID));
    id.type = FieldType::Integer;
    id.size = 0;
}

void DefineSelectionListFields(ds::FieldDefList& defs)
{
    defs.Clear();
    defs.Add(SelectionFields::Bezeichnung, FieldType::String, 20);
    defs.Add(SelectionFields::Definition, FieldType::Memo);
    defs.Add(SelectionFields::SQLWhere, FieldType::Memo);
    defs.Add(SelectionFields::TextWhere, FieldType::Memo);
    defs.Add(SelectionFields::SQLOrder, FieldType::Memo);
    defs.Add(SelectionFields::TextOrder, FieldType::Memo);
    defs.Add(SelectionFields::AendBed, FieldType::String, 20);
    defs.Add(SelectionFields::AendDatum, FieldType::DateTime);
    defs.Add(SelectionFields::Nr, FieldType::AutoInc);
}

bool IsDefaultFilterKey(const QString& feldname)
{
    const QString upper = AsciiUpper(feldname);
    // The test runs from the constant to the name: "filter" and "Vorgabe" match, and so does a
    // fragment such as "GABE", but "FILTER1" does not. The empty name is excluded explicitly
    // because every string contains it.
    return !upper.isEmpty() && QStringLiteral("VORGABE FILTER").contains(upper);
}

void SetFieldText(ds::Field& field, const QString& text)
{
    // Only sized text fields are cut: a 60-character text for Bezeichnung in the node table keeps
    // its first 50, while memo fields take it whole.
    if (field.DataType() == FieldType::String && field.Size() > 0 && text.size() > field.Size())
        field.SetAsString(text.left(field.Size()));
    else
        field.SetAsString(text);
}

int LargestNodeId(const ds::MemTable& table)
{
    const int idIndex = table.FieldIndex(NodeFields::ID);
    if (idIndex < 0)
        return 0;
    const ds::FieldType type = table.Fields(idIndex)->DataType();
    // Starting at 0 means negative IDs never count, so the next number is at least 1.
    int largest = 0;
    for (int row = 0; row < table.StoredRowCount(); ++row)
        largest = qMax(largest, TextToInt(ds::ValueToText(type, table.StoredValue(row, idIndex))));
    return largest;
}

// With stored IDs 3 and 7 the new record gets 8; gaps are not filled. The record must already be
// in insertion, and a table without an ID column is left alone.
void NumberNewNode(ds::MemTable& table)
{
    const int idIndex = table.FieldIndex(NodeFields::ID);
    if (idIndex < 0)
        return;
    table.Fields(idIndex)->SetAsInteger(LargestNodeId(table) + 1);
}
