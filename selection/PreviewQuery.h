#pragma once
// The statement of the editor's row preview: the first rows of the field list's table
// that the host would get for the texts OK returns (SQLWhere and SQLOrder, the host's
// own filter while the default filter is on), with the field list's fields as columns.
//
//   SELECT FIRST <limit> <fields> FROM <table> [WHERE <SQLWhere>] [ORDER BY <SQLOrder>]
//
// The condition and the sort list are the very texts ConfirmedResult returns, so the
// preview cannot show other rows than the host reads.

#include "platform/fbclient/SqlText.h"

#include <QString>

#include <vector>

class TSelectionModel;

struct PreviewColumn {
    QString title;     // the field's alias
    QString reference; // TABLE.COLUMN as the field list names it
};

struct PreviewQuery {
    enum class Kind {
        Rows,          // sql reads the rows
        NoTable,       // the field list names no table, or no field can be shown
        SeveralTables, // no join between the field list's tables is known
        Invalid,       // the tree gives no condition (message says why)
    };
    Kind kind = Kind::NoTable;
    std::vector<PreviewColumn> columns;
    SqlText sql;
    QString message;
};

// Memo and blob fields are left out: their text fills no grid cell and reading them
// costs a round trip per value. `limit` below 1 reads one row.
PreviewQuery BuildPreviewQuery(TSelectionModel& model, int limit, int sqlDialect);
