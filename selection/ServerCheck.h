#pragma once
// Questions to the server about a selection's texts. Statements are only prepared
// (values converted by the server are read from RDB$DATABASE), always in a read-only
// transaction: nothing is ever written.

#include "selection/FieldList.h"
#include "selection/NodeCondition.h"

#include "platform/fbclient/Database.h"
#include "platform/fbclient/SqlText.h"

#include <QString>
#include <QStringList>

#include "platform/dataset/DataSet.h"

#include <functional>
#include <optional>
#include <vector>


class TSelectionModel;

struct ServerVerdict {
    bool accepted = true;
    QString message;           // why the server refused, in German words
    QString plan;              // the server's plan when accepted
    QStringList scannedTables; // tables the plan reads whole (NATURAL, or a sort index alone)
};

// The field list's tables as a FROM list ("KUNDEN", "KUNDEN, KONTAKTE"); empty when
// the fields name no table. Throws Exception for a name that is no plain table name.
SqlText FromList(const TFieldList& fields);

// Prepares SELECT 1 FROM from [WHERE where] [ORDER BY order]. A refusal is the
// verdict, not an exception; a lost connection throws EDatabaseError.
ServerVerdict PrepareSelect(fb::Database& db, const SqlText& from, const SqlText& where, const SqlText& order);

// Whether the server reads the value as the type of the letter (D a date, F and I a
// number); other letters take any value. `message` gets the refusal in German.
bool ServerConverts(fb::Database& db, const QString& value, const QString& typeLetter, QString* message = nullptr);

// Why a value does not fit the field `alias`, from the server's reason: the value is
// named once, whether or not the reason names it already.
QString ValueDoesNotFit(const QString& value, const QString& alias, const QString& why);

// Every node below the condition group, in tree order.
std::vector<ds::Bookmark> ConditionNodes(TSelectionModel& model);
// Whether the value of a condition node converts to its field's type (an empty test
// has none); `message` gets why not.
bool ValueConverts(fb::Database& db, TSelectionModel& model, ds::Bookmark node, QString* message = nullptr);
// The same for a condition read before.
bool ValueConverts(fb::Database& db, const NodeCondition& condition, QString* message = nullptr);
// The same for every condition node; `message` for the first that does not.
bool ValuesConvert(fb::Database& db, TSelectionModel& model, QString* message = nullptr);

// The check before OK: the statement the host will run with the returned texts.
struct OkCheck {
    bool refused = false;
    QString message;      // the server's refusal, in German words
    QString fullScanNote; // for the status line when a large table is read whole
};
// Whether a table counts as large, as far as known already; nullopt when not. It is
// asked on the caller's thread and must not wait for the server.
using LargeTableLookup = std::function<std::optional<bool>(const QString& table)>;
// Nothing to check (no table in the field list, no condition and no sort): nothing
// refused. A whole-table read is noted only for a table `isLarge` knows as large.
OkCheck CheckBeforeOk(fb::Database& db, TSelectionModel& model, const LargeTableLookup& isLarge);

// The same check in its two halves, so that the server's half can run on another
// thread while the dialog stays responsive: the question holds copies only.
struct OkCheckQuestion {
    SqlText from, where, order;
    // The server converts literals only when it runs the statement: the conditions
    // whose values it is asked to convert, read from the tree.
    std::vector<NodeCondition> conditions;
    bool Empty() const { return from.isEmpty() || (where.isEmpty() && order.isEmpty()); }
};
struct OkCheckAnswer {
    bool refused = false;
    QString message;           // the server's refusal, in German words
    QStringList scannedTables; // tables the plan reads whole
};
// On the model's thread; throws Exception when the texts cannot be built.
OkCheckQuestion OkCheckQuestionOf(TSelectionModel& model);
// On any thread, with the connection of that thread; a lost connection throws
// EDatabaseError.
OkCheckAnswer AskServer(fb::Database& db, const OkCheckQuestion& question);
// The answer as the dialog shows it, with the note for a large table read whole.
OkCheck OkCheckOf(const OkCheckAnswer& answer, const LargeTableLookup& isLarge);
