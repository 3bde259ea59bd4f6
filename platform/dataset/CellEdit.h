#pragma once
// The one way the item models change a cell: through the data set's edit and post, so
// that its handlers decide. Used by DataSetTableModel and TreeTableModel.

#include "platform/dataset/DataSource.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace ds {

struct CellEditResult {
    bool done = false;
    bool failed = false; // an exception ended the edit (message: empty for an abort)
    QString message;
};

// Runs `moveToRow` (which puts the cursor on the cell's record), asks for edit state
// through the link's auto-edit, assigns the value (a text through SetAsString) and, with
// autoPost, posts. An exception cancels the edit and is reported in the result.
CellEditResult EditCell(DataSet& dataSet, DataLink& link, Field& field, const QVariant& value, bool autoPost,
                        const std::function<void()>& moveToRow);

} // namespace ds
