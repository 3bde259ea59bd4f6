#pragma once
// The batch form of the selection dialog: what pressing OK would return for a stored
// selection, without a window.

#include "basis/HostParams.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Loads the selection file, displays the stored selection named `name` (BEZEICHNUNG,
// without regard to case; the first one when `name` is empty) with the call's settings
// `hostParams`, and returns the confirmed result in windows-1252, exactly as
// the dialog's OK returns it.
//
// Throws Exception with a one-line message for a missing or unreadable selection
// file, a file of unknown format, a file without selections, an unknown name, and a
// tree whose SQL cannot be built. Messages that the dialog would have shown while
// displaying the selection are not shown; they are added to `messages` when given.
QByteArray SelectionBatchResult(const QString& selectionFile, const QString& name, const THostParams& hostParams,
                                QStringList* messages = nullptr);

// The conditions an SQL condition gives, read with the field list of the selection
// file (none when the path is empty): one line depth|label|value per condition in
// tree order (depth 0 directly under the condition group, labels with their UND/ODER
// prefixes), then SQLWhere= and the condition built from that tree. Backslashes and
// control characters of labels and values are written as \\, \r, \n, \t and \xHH,
// so that every condition stays one line.
//
// Throws ESqlConditionUnreadable for a text the tree cannot hold, Exception with a
// one-line message for a selection file that cannot be read.
QString SelectionBatchParse(const QString& sql, const QString& selectionFile);
