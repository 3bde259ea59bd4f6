/*
 * Turns a selection file into questions for the server, and the server's answers into a list of
 * problems with German texts. ReadHealthQuestions loads the file into a model and shows one
 * selection after another there, collecting conditions, dates and statements; problems it can find
 * without the server are noted in the questions. ComposeHealthReport then walks the questions and
 * answers side by side, and ReportComposer picks the problem to report for each node or statement.
 * The questions must be the ones the answers were made from, because nodes are matched by
 * position. Only CheckSelectionHealth touches the database, between these two steps.
 */
#include "selection/HealthCheck.h"

#include "selection/CollectedMessages.h"
#include "selection/ConditionLabels.h"
#include "selection/NodeCondition.h"
#include "selection/NodeTable.h"
#include "selection/SelectionFiles.h"
#include "selection/SelectionModel.h"
#include "selection/ServerCheck.h"

#include "platform/fbclient/ServerMessages.h"

#include "basis/Exceptions.h"
#include "basis/TextIds.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>


namespace {

QString kindWord(HealthColumnKind kind)
{
    switch (kind) {
    case HealthColumnKind::Text: return QStringLiteral("Text");
    case HealthColumnKind::Number: return QStringLiteral("Zahl");
    case HealthColumnKind::Date: return QStringLiteral("Datum");
    case HealthColumnKind::Time: return QStringLiteral("Uhrzeit");
    case HealthColumnKind::Other: break;
    }
    return QStringLiteral("anderer Typ");
}

QString text(const char16_t* defaultText, const char* id, const QStringList& args)
{
    return TextByIdArgs(QString::fromUtf16(defaultText), QString::fromLatin1(id), args);
}

// ---- What to ask, read from the file on the caller's thread ----

std::vector<HealthFieldQuestion> fieldQuestions(const TFieldList& fields, std::vector<HealthTableQuestion>& tables)
{
    // One question arises per alias that names a table, but each table is queued once, whatever
    // its letter case. "KUNDEN.NAME" has its dot at 6, so the table is KUNDEN and the column NAME.
    // The column is upper-cased because the server side looks it up among upper-case names, while
    // the reference and table keep their spelling for the messages.
    std::vector<HealthFieldQuestion> questions;
    QSet<QString> known;
    for (const QString& alias : fields.Aliases()) {
        const QString reference = fields.FieldReference(alias);
        const qsizetype dot = reference.indexOf(QLatin1Char('.'));
        if (dot <= 0)
            continue; // no table named: the server decides when the condition prepares
        const QString table = reference.left(dot);
        questions.push_back({alias, reference, table, reference.mid(dot + 1).toUpper(), fields.TypeLetter(alias),
                             fields.TypeWord(alias)});
        if (known.contains(table.toUpper()))
            continue;
        known.insert(table.toUpper());
        // Stays empty when TableName throws. The server step takes an empty statement as a table
        // that does not exist, so the field is reported like one with an unknown table.
        SqlText selectAll;
        try {
            selectAll = SqlText::Keyword("SELECT * FROM ") + SqlText::TableName(table.toUpper());
        } catch (const Exception&) {
            // no table can have that name
        }
        tables.push_back({table.toUpper(), selectAll});
    }
    return questions;
}

// Numbers are read here: the condition is written with the first comma as decimal
// point, and a value that is no number would not convert on the server either.
QString numberProblem(const NodeCondition& condition)
{
    for (const QString& value : ValuesToConvert(condition)) {
        QString sent = value;
        // Only the first comma is replaced, in a copy: "1,5" is tested as "1.5", while the message
        // still shows the value as entered.
        const qsizetype comma = sent.indexOf(QLatin1Char(','));
        if (comma >= 0)
            sent[comma] = QLatin1Char('.');
        // The first value that fails ends the search, so a range or list reports one value. The
        // reason is phrased as a server conversion error so that it goes through the same
        // translation as real ones.
        if (!SqlText::IsNumber(sent))
            return ValueDoesNotFit(value, condition.alias,
                                   GermanServerMessage(QStringLiteral("conversion error from string \"%1\"").arg(value)));
    }
    return QString();
}

// A problem found here spares the node its questions to the server and keeps the selection's whole
// statement from being asked. Number values are judged at once, whereas date values are only
// collected, since words such as a relative date need the server step.
HealthNodeQuestion nodeQuestion(TSelectionModel& model, ds::Bookmark node)
{
    const NodeCondition condition = model.ReadCondition(node);
    HealthNodeQuestion question;
    question.nodeId = model.NodeId(node);
    question.label = model.NodeText(node, NodeFields::Bezeichnung);
    question.alias = condition.alias;
    try {
        question.sql = ConditionToSqlText(condition);
    } catch (const Exception& e) {
        // Without SQL there is nothing more to ask, so this problem goes ahead of the value
        // checks.
        question.localProblem = e.message();
        return question;
    }
    if (!condition.problem.isEmpty())
        question.localProblem = condition.problem;
    else if (condition.typeLetter == QLatin1String("D"))
        question.dates = ValuesToConvert(condition);
    else if (condition.typeLetter == QLatin1String("F") || condition.typeLetter == QLatin1String("I"))
        question.localProblem = numberProblem(condition);
    return question;
}

// The selection shown in the model, as questions.
void addSelectionQuestions(TSelectionModel& model, HealthSelectionQuestion& selection)
{
    for (const ds::Bookmark node : ConditionNodes(model))
        selection.nodes.push_back(nodeQuestion(model, node));
    try {
        // Both texts are built in one try: if either throws, the selection carries a statement
        // problem and the server is not asked about the statement.
        selection.where = model.BuildWhereSql();
        selection.order = model.BuildOrderSql();
    } catch (const Exception& e) {
        selection.statementProblem = e.message();
    }
    const ds::Bookmark sortNode = model.FindNodeById(model.SortGroupId);
    // The sort node's number and label are kept so that a refused sort list can be reported at
    // that node.
    if (sortNode) {
        selection.sortNodeId = model.NodeId(sortNode);
        selection.sortLabel = model.NodeText(sortNode, NodeFields::Bezeichnung);
    }
}

// ---- The report, composed from the answers on the caller's thread ----

QString fieldProblem(const HealthFieldQuestion& field, const HealthFieldAnswer& answer)
{
    switch (answer.state) {
    case HealthFieldAnswer::State::Fine: break;
    case HealthFieldAnswer::State::NoTable: return text(u"Die Tabelle %1 gibt es nicht", "selektion_1910", {field.table});
    case HealthFieldAnswer::State::NoColumn:
        return text(u"Die Spalte %1 gibt es in der Tabelle %2 nicht", "selektion_1911", {field.column, field.table});
    case HealthFieldAnswer::State::WrongType:
        return text(u"Die Spalte %1 ist vom Typ %2, die Feldliste nennt %3", "selektion_1912",
                    {field.reference, kindWord(answer.kind), field.typeWord});
    }
    return QString();
}

QString refusalText(const HealthRefusal& refusal)
{
    // The server's own message is preferred and translated; the exception's message serves when
    // the server sent none.
    return refusal.serverMessage.isEmpty() ? refusal.message : GermanServerMessage(refusal.serverMessage);
}

// Collects the problems of one report. It keeps references to the questions and the report, so
// both must outlive it; the answers are read for the fields in the constructor and otherwise
// passed in per selection. AddUnusedFields relies on the aliases gathered by Add and therefore has
// to come last.
class ReportComposer {
public:
    ReportComposer(const HealthQuestions& questions, const HealthAnswers& answers, HealthReport& report)
        : questions_(questions), report_(report)
    {
        // Field problems are worked out once, under the case-folded alias the server step also
        // uses as key. A field without a problem gets an empty text.
        for (const HealthFieldQuestion& field : questions.fields)
            fieldProblems_.insert(field.alias.toCaseFolded(),
                                  fieldProblem(field, answers.fields.value(field.alias.toCaseFolded())));
    }

    void Add(const HealthSelectionQuestion& selection, const HealthSelectionAnswer& answer)
    {
        bool nodesFine = true;
        // AddNode stands left of && so that it runs for every node; the other way round, the first
        // bad node would hide the rest.
        for (std::size_t i = 0; i < selection.nodes.size(); ++i)
            nodesFine = AddNode(selection, selection.nodes[i], answer.nodes[i]) && nodesFine;
        // The server step asks about the statement only when all nodes passed, so otherwise there
        // is no answer to report.
        if (nodesFine)
            AddStatement(selection, answer);
    }

    // Fields of the list that are broken and that no selection used.
    void AddUnusedFields()
    {
        for (const HealthFieldQuestion& field : questions_.fields) {
            const QString problem = fieldProblems_.value(field.alias.toCaseFolded());
            // A broken field that a node uses was already reported at that node.
            if (!problem.isEmpty() && !usedAliases_.contains(field.alias.toCaseFolded()))
                report_.problems.push_back({QString(), 0, field.alias, problem});
        }
    }

private:
    bool AddNode(const HealthSelectionQuestion& selection, const HealthNodeQuestion& node, const HealthNodeAnswer& answer)
    {
        // Noted before any check, so a field counts as used even when its node has a problem.
        usedAliases_.insert(node.alias.toCaseFolded());
        QString problem = fieldProblems_.value(node.alias.toCaseFolded());
        // One problem is reported per node, in this order: the field, then what was found while
        // reading, then a refused date. A missing column thus hides a bad value in the same node
        // until the column is put right.
        if (problem.isEmpty())
            problem = node.localProblem;
        if (problem.isEmpty() && answer.dateRefused)
            problem = ValueDoesNotFit(answer.refusedDate, node.alias, answer.whyNoDate);
        if (problem.isEmpty())
            return true;
        report_.problems.push_back({selection.name, node.nodeId, node.label, problem});
        return false;
    }

    // A refusal is put on the nodes that are refused alone, or on the sort list, or on
    // the selection when neither is.
    void AddStatement(const HealthSelectionQuestion& selection, const HealthSelectionAnswer& answer)
    {
        // With an empty FROM list no statement could be asked in any case, so a failure to build
        // it is not reported.
        if (!selection.statementProblem.isEmpty() && !questions_.from.isEmpty()) {
            report_.problems.push_back({selection.name, 0, QString(), selection.statementProblem});
            return;
        }
        if (!answer.statementAsked || !answer.whole.refused)
            return;
        // Each node refused alone gets its own line. If the whole is refused but nodes and sort
        // list pass alone, the refusal belongs to their combination and one line goes to the
        // selection, with node 0.
        bool placed = false;
        for (std::size_t i = 0; i < selection.nodes.size(); ++i) {
            if (answer.nodes[i].alone.refused) {
                report_.problems.push_back({selection.name, selection.nodes[i].nodeId, selection.nodes[i].label,
                                            refusalText(answer.nodes[i].alone)});
                placed = true;
            }
        }
        // The server step tries the sort list alone only when no node was refused, hence the same
        // condition here.
        if (!placed && answer.sortAlone.refused) {
            report_.problems.push_back({selection.name, selection.sortNodeId, selection.sortLabel,
                                        refusalText(answer.sortAlone)});
            placed = true;
        }
        if (!placed)
            report_.problems.push_back({selection.name, 0, QString(), refusalText(answer.whole)});
    }

    const HealthQuestions& questions_;
    HealthReport& report_;
    QHash<QString, QString> fieldProblems_; // case-folded alias to its problem
    QSet<QString> usedAliases_;
};

} // namespace

// Three forms, chosen by what is filled in: no selection means a field of the field list, node 0
// means the selection as a whole, and anything else names the node by number and label.
QString HealthProblem::Line() const
{
    if (selection.isEmpty())
        return TextByIdArgs(QStringLiteral("Feldliste, Feld \"%1\": %2"), QStringLiteral("selektion_1914"),
                            {node, message});
    if (nodeId == 0)
        return TextByIdArgs(QStringLiteral("Selektion \"%1\": %2"), QStringLiteral("selektion_1915"),
                            {selection, message});
    return TextByIdArgs(QStringLiteral("Selektion \"%1\", Knoten %2 (%3): %4"), QStringLiteral("selektion_1916"),
                        {selection, QString::number(nodeId), node, message});
}

// Both counts have a singular form of their own, so 2 problems in one selection read "2 Probleme
// in 1 Selektion".
QString HealthReportHeading(const HealthReport& report)
{
    const int problems = int(report.problems.size());
    const QString counted = problems == 1 ? TextById(QStringLiteral("1 Problem"), QStringLiteral("selektion_1945"))
                                          : TextByIdArgs(QStringLiteral("%1 Probleme"), QStringLiteral("selektion_1946"),
                                                         {QString::number(problems)});
    const QString checked = report.selections == 1
                                ? TextById(QStringLiteral("1 Selektion"), QStringLiteral("selektion_1947"))
                                : TextByIdArgs(QStringLiteral("%1 Selektionen"), QStringLiteral("selektion_1948"),
                                               {QString::number(report.selections)});
    return TextByIdArgs(QStringLiteral("%1 in %2"), QStringLiteral("selektion_1906"), {counted, checked});
}

QString HealthProblem::Text() const
{
    // Only the form with a node contains a node number, so the other two are taken from Line
    // unchanged.
    if (selection.isEmpty() || nodeId == 0)
        return Line();
    return TextByIdArgs(QStringLiteral("Selektion \"%1\", \"%2\": %3"), QStringLiteral("selektion_1950"),
                        {selection, node, message});
}

HealthQuestions ReadHealthQuestions(const QString& selectionFile)
{
    // Tested first so that a missing file gets its own message instead of the one about an unknown
    // format.
    if (!QFileInfo(selectionFile).isFile())
        throw ErrorById(QStringLiteral("Selektionsdatei '%1' nicht gefunden"), QStringLiteral("selektion_2660"), {selectionFile});
    QStringList ignored;
    // Has to be a named object to last until the function returns. What it puts into the list is
    // dropped.
    const CollectedMessages collected(&ignored);
    TSelectionModel model;
    model.SelectionFile = selectionFile;
    QString error;
    if (ReadSelectionsXml(selectionFile, QString(), model.SelectionList(), &model.FieldList, &error)
        != SelectionsReadResult::Read)
        throw Exception(UnknownFormatMessage(selectionFile)
                            + (error.isEmpty() ? QString() : QStringLiteral(" (") + error + QLatin1Char(')')),
                        QStringLiteral("selektion_236"));
    model.UseStoredTreeNumbers();

    HealthQuestions questions;
    questions.from = FromList(model.FieldList);
    questions.fields = fieldQuestions(model.FieldList, questions.tables);
    ds::MemTable& list = model.SelectionList();
    const int nameColumn = list.FieldIndex(SelectionFields::Bezeichnung);
    questions.rows = list.RecordCount();
    for (int row = 0; row < list.RecordCount(); ++row) {
        // Record numbers start at 1 and rows at 0. The record must be current before
        // DisplayCurrentSelection, which brings that selection into the model.
        list.SetRecNo(row + 1);
        // Added before the selection is read, so an unreadable one also keeps its name and row for
        // the report.
        HealthSelectionQuestion& selection = questions.selections.emplace_back();
        selection.name = list.RowValue(row, nameColumn).toString();
        selection.row = row;
        try {
            model.DisplayCurrentSelection();
        } catch (const EAbort&) {
            selection.unreadable = text(u"Die Selektion kann nicht gelesen werden", "selektion_1917", {});
            continue;
        } catch (const Exception& e) {
            selection.unreadable = e.message();
            continue;
        }
        addSelectionQuestions(model, selection);
    }
    return questions;
}

HealthReport ComposeHealthReport(const HealthQuestions& questions, const HealthAnswers& answers)
{
    HealthReport report;
    ReportComposer composer(questions, answers, report);
    // Counts separately from the selections because unreadable ones have no answer. With rows 0, 1
    // and 2 and row 1 unreadable, answers 0 and 1 belong to rows 0 and 2.
    std::size_t answered = 0;
    for (const HealthSelectionQuestion& selection : questions.selections) {
        // After an early stop the rows from rowsDone on were not checked, so their problems,
        // unreadable ones included, stay out of the report.
        if (selection.row >= answers.rowsDone)
            break;
        if (!selection.unreadable.isEmpty()) {
            report.problems.push_back({selection.name, 0, QString(), selection.unreadable});
            continue;
        }
        if (answered >= answers.selections.size())
            break;
        // Counts the selections that were checked with the server; an unreadable one adds a
        // problem but no count.
        ++report.selections;
        composer.Add(selection, answers.selections[answered++]);
    }
    composer.AddUnusedFields();
    return report;
}

HealthReport CheckSelectionHealth(fb::Database& db, const QString& selectionFile,
                                  const std::function<bool(int done, int total)>& progress)
{
    // The file is read before the database is used, so an unreadable file throws without a single
    // question to the server.
    const HealthQuestions questions = ReadHealthQuestions(selectionFile);
    return ComposeHealthReport(questions, AskServerAboutSelections(db, questions, progress));
}
