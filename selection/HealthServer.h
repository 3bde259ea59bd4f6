#pragma once
// The server's half of the health check of stored selections. What to ask is read
// from the selection file beforehand (HealthQuestions); the answers are plain values
// (HealthAnswers) that the caller turns into the report's texts. Asking needs nothing
// but the questions and an attachment: no settings, no texts, no models, so it can
// run on a worker thread while the caller's thread goes on.

#include "platform/fbclient/Database.h"
#include "platform/fbclient/SqlText.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// What a column holds, as far as a condition's template cares.
enum class HealthColumnKind { Text, Number, Date, Time, Other };

// A field of the field list that names a table.
struct HealthFieldQuestion {
    QString alias;      // as the field list writes it
    QString reference;  // TABLE.COLUMN as the field list writes it
    QString table;      // as written
    QString column;     // upper case
    QString typeLetter; // the field list's type letter
    QString typeWord;   // and its word
};

// A table the field list names, with the statement whose columns are the table's;
// an empty statement for a name no table can have.
struct HealthTableQuestion {
    QString table; // upper case
    SqlText selectAll;
};

struct HealthNodeQuestion {
    int nodeId = 0;
    QString label;
    QString alias;        // as the condition writes it
    QString localProblem; // found without the server; the node is not asked about then
    QStringList dates;    // values the server must read as dates
    SqlText sql;          // the node's condition alone
};

struct HealthSelectionQuestion {
    QString name;
    int row = 0;        // in the selection file, from 0
    QString unreadable; // why the selection cannot be read; nothing is asked then
    std::vector<HealthNodeQuestion> nodes;
    QString statementProblem; // why the condition or sort list cannot be written
    SqlText where;
    SqlText order;
    int sortNodeId = 0;
    QString sortLabel;
};

struct HealthQuestions {
    int rows = 0; // selections in the file, readable or not
    std::vector<HealthTableQuestion> tables;
    std::vector<HealthFieldQuestion> fields;
    SqlText from; // empty when the fields name no table
    std::vector<HealthSelectionQuestion> selections;
};

// A statement the server prepared or refused, in the server's own words.
struct HealthRefusal {
    bool refused = false;
    QString serverMessage;
    QString message; // the client's text when the server gave none
    int sqlCode = 0;
};

struct HealthFieldAnswer {
    enum class State { Fine, NoTable, NoColumn, WrongType };
    State state = State::Fine;
    HealthColumnKind kind = HealthColumnKind::Other;
};

struct HealthNodeAnswer {
    bool dateRefused = false;
    QString refusedDate; // the first value that is no date
    QString whyNoDate;   // in the server's words, put into German
    HealthRefusal alone; // the node's condition alone, asked when the whole was refused
};

struct HealthSelectionAnswer {
    std::vector<HealthNodeAnswer> nodes; // one per question node
    bool statementAsked = false;
    HealthRefusal whole;
    HealthRefusal sortAlone; // asked when the whole was refused and no node alone was
};

struct HealthAnswers {
    QHash<QString, HealthFieldAnswer> fields; // by case-folded alias; none for a field without table
    std::vector<HealthSelectionAnswer> selections; // one per readable selection asked
    int rowsDone = 0; // rows of the file that were gone through
};

// Whether the answer for a field (in any case) keeps its nodes from being asked about.
inline bool HealthFieldBroken(const HealthAnswers& answers, const QString& alias)
{
    const auto it = answers.fields.constFind(alias.toCaseFolded());
    return it != answers.fields.cend() && it->state != HealthFieldAnswer::State::Fine;
}

// Asks the server everything the questions name. `progress` hears after each
// selection how many rows of how many are done and may return false to stop early.
// A lost connection throws EDatabaseError.
HealthAnswers AskServerAboutSelections(fb::Database& db, const HealthQuestions& questions,
                                       const std::function<bool(int done, int total)>& progress = {});
