/*
 * Runs the selection model without a window and returns text. SelectionBatchResult loads a stored
 * selection and confirms it; SelectionBatchParse turns an SQL condition into a tree and lists that
 * tree with the condition rebuilt from it. Both read a selection file through checkReadable and
 * ReadSelectionsXml, and file errors end in the fail helpers, which throw an Exception with a
 * one-line message. Each call builds its own model.
 */
#include "selection/SelectionBatch.h"

#include "selection/CollectedMessages.h"
#include "selection/NodeTable.h"
#include "selection/SelectionFiles.h"
#include "selection/SelectionModel.h"
#include "selection/SqlConditionReader.h"

#include "basis/Codec.h"
#include "basis/Exceptions.h"
#include "basis/Names.h"
#include "basis/TextIds.h"

#include <QFile>
#include <QFileInfo>

namespace {

// One line: the message may quote names and words of the file.
QString oneLineMessage(QString line)
{
    // Replaced as a pair first, so a Windows line break becomes one space and not two.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar& c : line)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    return line;
}

[[noreturn]] void fail(const Exception& error)
{
    // Throws a plain Exception with the same id, whatever class the original had.
    throw Exception(oneLineMessage(error.message()), error.id());
}

[[noreturn]] void fail(const QString& defaultText, const QString& id, const QStringList& args)
{
    fail(ErrorById(defaultText, id, args));
}

// The file is no selection file; error says what the reader found.
[[noreturn]] void failUnknownFormat(const QString& path, const QString& error)
{
    // The reader's finding may span lines; going through fail flattens it together with the
    // message.
    fail(Exception(UnknownFormatMessage(path) + QStringLiteral(" (") + error + QLatin1Char(')'),
                   QStringLiteral("selektion_236")));
}

void checkReadable(const QString& path)
{
    if (!QFileInfo(path).isFile())
        fail(QStringLiteral("Selektionsdatei '%1' nicht gefunden"), QStringLiteral("selektion_2660"), {path});
    // ReadSelectionsXml reports a file it cannot load as unknown format. Opening it here first
    // gives the system's reason instead; the file closes again on return.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Selektionsdatei '%1' kann nicht gelesen werden: %2"), QStringLiteral("selektion_2661"),
             {path, file.errorString()});
}

// Moves the list's cursor to the selection of that name (the first when empty).
void gotoSelection(ds::MemTable& list, const QString& name, const QString& path)
{
    if (list.RecordCount() == 0)
        fail(QStringLiteral("Selektionsdatei '%1' enthält keine Selektion"), QStringLiteral("selektion_2662"), {path});
    if (name.isEmpty()) {
        list.First();
        return;
    }
    const int column = list.FieldIndex(SelectionFields::Bezeichnung);
    for (int row = 0; row < list.RecordCount(); ++row) {
        // With several selections of the same name the first one wins.
        if (SameName(list.RowValue(row, column).toString(), name)) {
            // Rows count from 0, record numbers from 1: row 2 is record 3.
            list.SetRecNo(row + 1);
            return;
        }
    }
    fail(QStringLiteral("Selektion '%1' nicht gefunden in '%2'"), QStringLiteral("selektion_2663"), {name, path});
}

// One line per condition: backslashes and control characters escaped.
QString oneLine(const QString& text)
{
    QString line;
    // Escaping the backslash as well keeps the result unambiguous: a line break becomes \n, while
    // a typed backslash followed by n becomes \\n. Character 31 becomes \x1f.
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            line += QLatin1String("\\\\");
        else if (c == QLatin1Char('\r'))
            line += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            line += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            line += QLatin1String("\\t");
        else if (c.unicode() < 32)
            line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

void readFieldList(const QString& selectionFile, TSelectionModel& model)
{
    checkReadable(selectionFile);
    QString error;
    // Only the field list matters here, so a file without rows is no error and leaves the model's
    // list as it is. NoSource can still occur if the file disappears after the check. fail does
    // not return, so the cases do not run into each other.
    switch (ReadSelectionsXml(selectionFile, QString(), model.SelectionList(), &model.FieldList, &error)) {
    case SelectionsReadResult::Read:
    case SelectionsReadResult::NoData: return;
    case SelectionsReadResult::NoSource:
        fail(QStringLiteral("Selektionsdatei '%1' nicht gefunden"), QStringLiteral("selektion_2660"), {selectionFile});
    case SelectionsReadResult::UnknownFormat: failUnknownFormat(selectionFile, error);
    }
}

} // namespace

QString SelectionBatchParse(const QString& sql, const QString& selectionFile)
{
    TSelectionModel model;
    if (!selectionFile.isEmpty())
        readFieldList(selectionFile, model);
    model.NewTree();
    // The condition is read against the field list, so the file has to be loaded before this line.
    model.ReplaceConditions(ReadSqlCondition(sql, model.FieldList));
    const ds::MemTableTree& tree = model.NodeTable().Tree();
    const ds::Bookmark group = model.FindNodeById(model.ConditionGroupId);
    QString lines;
    for (const ds::Bookmark node : tree.Descendants(group))
        lines += QString::number(tree.Level(node) - tree.Level(group) - 1) + QLatin1Char('|')
                 + oneLine(model.NodeText(node, NodeFields::Bezeichnung)) + QLatin1Char('|')
                 + oneLine(model.NodeText(node, NodeFields::Wert)) + QLatin1Char('\n');
    return lines + QStringLiteral("SQLWhere=") + model.BuildWhere() + QLatin1Char('\n');
}

QByteArray SelectionBatchResult(const QString& selectionFile, const QString& name, const THostParams& hostParams,
                                QStringList* messages)
{
    checkReadable(selectionFile);
    // Declared before the model and therefore destroyed after it, so it is in place for the
    // model's whole life.
    CollectedMessages collected(messages);
    TSelectionModel model(hostParams);
    model.SelectionFile = selectionFile;

    QString error;
    switch (ReadSelectionsXml(selectionFile, QString(), model.SelectionList(), &model.FieldList, &error)) {
    case SelectionsReadResult::Read: break;
    case SelectionsReadResult::NoSource:
        fail(QStringLiteral("Selektionsdatei '%1' nicht gefunden"), QStringLiteral("selektion_2660"), {selectionFile});
    case SelectionsReadResult::UnknownFormat: failUnknownFormat(selectionFile, error);
    case SelectionsReadResult::NoData:
        fail(QStringLiteral("Selektionsdatei '%1' enthält keine Selektion"), QStringLiteral("selektion_2662"),
             {selectionFile});
    }
    model.UseStoredTreeNumbers();
    // Sets the record that DisplayCurrentSelection shows, so it must run first.
    gotoSelection(model.SelectionList(), name, selectionFile);
    try {
        model.DisplayCurrentSelection();
        // Confirms the tree just displayed; without the display before it there would be no stored
        // selection to confirm.
        return StringToAnsi(model.ConfirmedResult());
    } catch (const EAbort&) {
        // An abort is reported with a fixed text naming the selection, whereas other exceptions
        // keep their own message and id.
        fail(QStringLiteral("Selektion '%1' konnte nicht gelesen werden"), QStringLiteral("selektion_2664"), {name});
    } catch (const Exception& e) {
        fail(e);
    }
}
