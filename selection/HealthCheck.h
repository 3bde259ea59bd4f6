#pragma once
// The health check of stored selections: whether each selection of a file still works
// with today's database. Every alias of the field list must name a column of its
// table with a type its type word can compare with, every condition's value must
// convert to its field's type, and each selection's condition and sort list must
// prepare on the server. Nothing is changed or written, neither in the database nor
// in the file.

#include "selection/HealthServer.h"

#include "platform/fbclient/Database.h"

#include <QString>

#include <functional>
#include <vector>

struct HealthProblem {
    QString selection; // BEZEICHNUNG; empty for a field of the field list no selection uses
    int nodeId = 0;    // the node that causes it; 0 for the selection as a whole
    QString node;      // the node's label, or the field's alias
    QString message;   // German
    // One line: where and what.
    QString Line() const;
    // The same for the user: the node by its label alone.
    QString Text() const;
};

struct HealthReport {
    int selections = 0;
    std::vector<HealthProblem> problems;
    bool Healthy() const { return problems.empty(); }
};

// "1 Problem in 1 Selektion", "2 Probleme in 3 Selektionen": the heading of a report.
QString HealthReportHeading(const HealthReport& report);

// The check in three steps, so that only the middle one needs another thread:
// reads the selection file into what to ask the server. Throws Exception when the
// file cannot be read or holds no selections.
HealthQuestions ReadHealthQuestions(const QString& selectionFile);
// Turns the server's answers into the report, with its texts.
HealthReport ComposeHealthReport(const HealthQuestions& questions, const HealthAnswers& answers);

// Reads the selection file and checks every stored selection. Throws Exception when
// the file cannot be read or holds no selections, EDatabaseError when the database
// is lost while checking.
// `progress`, when given, hears after each selection how many of how many are done
// and may return false to stop early (the report then holds what was checked).
HealthReport CheckSelectionHealth(fb::Database& db, const QString& selectionFile,
                                  const std::function<bool(int done, int total)>& progress = {});
