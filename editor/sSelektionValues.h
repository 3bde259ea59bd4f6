#pragma once
// The value dialogs of the selection tree: a condition's value picked from its
// column's distinct values, a setting's value from a lookup grid dialog (a ".GBTN"
// grid definition file) or a distinct-value pick list, and the lookup dialog's size
// restored from the user table.
//
// A dialog definition is name=value lines: Dialog (the grid definition file, for a
// condition the table), Start (column=start value), Return (name=column), Filter,
// and Left/Top (place it below the calling control instead of centred).

#include <QString>

class QWidget;
namespace fb {
class Database;
}

// The grid definition file a Dialog value names: ".GBTN" added when it has no
// extension; a bare name is looked for under MandPfad's and then ExePath's "Grids"
// folder. Empty when there is no such file.
QString FindGridDefinitionFile(const QString& dialog);

// The pick list "Auswahl für <column>" over the column's distinct values, on the
// start value. Empty when nothing was picked. Throws Exception for a table or column
// that is no plain name.
QString PickDistinctValue(const QString& table, const QString& column, const QString& start, const fb::Database& database);

// The lookup dialog or the distinct-value pick list a definition asks for; the part
// after the first "=" of the dialog's answer, or empty (no file, cancelled).
QString RunValueDialog(const QString& definition, fb::Database& database, QWidget* anchor = nullptr);

// With the user list "Bediener" saying SaveWindowSize=1: the size stored for the
// definition file (its name without directory) in USERTABLE's Bildschirm for this
// program and user, at the Zoom setting; four zeros maximise. A size the screen cannot
// hold is cut to its work area; nonsense leaves the designed size. True when sized.
bool RestoreDialogSize(QWidget& dialog, const QString& definitionFile, fb::Database& database);
