#pragma once
// The layouts of the node table (one row per node of a selection tree) and of the
// stored-selection list, and small rules about their fields.

#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemTable.h"

#include <QString>

namespace NodeFields {
inline const QString ID = QStringLiteral("ID");
inline const QString Parent = QStringLiteral("Parent");
inline const QString Bezeichnung = QStringLiteral("Bezeichnung");
inline const QString Wert = QStringLiteral("Wert");
inline const QString Feldname = QStringLiteral("Feldname");
inline const QString Format = QStringLiteral("Format");
inline const QString Vorgabe = QStringLiteral("Vorgabe");
inline const QString Button = QStringLiteral("Button");
inline const QString Visible = QStringLiteral("Visible");
inline const QString ReadOnly = QStringLiteral("readonly");
inline const QString Mussfeld = QStringLiteral("Mussfeld");
inline const QString Anzeige = QStringLiteral("Anzeige");
inline const QString Selektion = QStringLiteral("Selektion");
inline const QString Liste = QStringLiteral("Liste");
} // namespace NodeFields

namespace SelectionFields {
inline const QString Bezeichnung = QStringLiteral("BEZEICHNUNG");
inline const QString Definition = QStringLiteral("DEFINITION");
inline const QString SQLWhere = QStringLiteral("SQLWhere");
inline const QString TextWhere = QStringLiteral("TextWhere");
inline const QString SQLOrder = QStringLiteral("SQLOrder");
inline const QString TextOrder = QStringLiteral("TextOrder");
inline const QString AendBed = QStringLiteral("AENDBED");
inline const QString AendDatum = QStringLiteral("AENDDATUM");
inline const QString Nr = QStringLiteral("NR");
} // namespace SelectionFields

// ID, Parent, Bezeichnung, Wert, Feldname, Format, Vorgabe, Button, Visible, readonly,
// Mussfeld, Anzeige, Selektion, Liste (replaces the definitions).
void DefineNodeTableFields(ds::FieldDefList& defs);
// Adds the node fields that `defs` lacks, at the end, and makes ID a 32-bit integer;
// so a tree read from an older definition still has every field the editor uses.
void CompleteNodeTableFields(ds::FieldDefList& defs);
// BEZEICHNUNG, DEFINITION, SQLWhere, TextWhere, SQLOrder, TextOrder, AENDBED,
// AENDDATUM, NR (replaces the definitions).
void DefineSelectionListFields(ds::FieldDefList& defs);

// The default-filter node and its text child are never stored: nodes whose Feldname
// in upper case is a non-empty part of "VORGABE FILTER".
bool IsDefaultFilterKey(const QString& feldname);

// Assigns a text to a field of a record being edited or inserted, converted to the
// field's type; a text longer than a text field is cut to its length, as the field
// would store it.
void SetFieldText(ds::Field& field, const QString& text);

// The largest ID of all rows, read as text with TextToInt; 0 in an empty table.
int LargestNodeId(const ds::MemTable& table);
// The posting rule of the node table: the record being inserted gets as ID the largest
// ID of all rows (read as text with TextToInt) plus 1, 1 in an empty table.
void NumberNewNode(ds::MemTable& table);
