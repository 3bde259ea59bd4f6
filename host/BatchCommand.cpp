/*
 * Runs three jobs of a command line without a window: confirming a stored selection, checking a
 * file's selections against a database, and reading an SQL condition. The functions keep no state
 * between calls. Each empties its output strings, calls BasisInitialize before other library code,
 * decodes its byte strings to Qt text and passes them to the selection code. An Exception or
 * std::exception ends as text in error and a failure return; other types pass through to the
 * caller.
 */
#include "host/BatchCommand.h"

#include "basis/sBasis.h"
#include "host/HostParamsReading.h"
#include "selection/HealthCheck.h"
#include "selection/HostConnection.h"
#include "selection/SelectionBatch.h"

#include "platform/fbclient/Database.h"

#include <QFile>

bool RunBatchResult(const std::string& selectionFile, const std::optional<std::string>& name,
                    const std::string& params, std::string& result, std::string& error)
{
    result.clear();
    error.clear();
    try {
        BasisInitialize();
        const QString path = QFile::decodeName(QByteArray::fromStdString(selectionFile));
        // The name comes from the command line, in the locale's encoding like the path.
        const QString wanted = name ? QString::fromLocal8Bit(QByteArray::fromStdString(*name)) : QString();
        // The view borrows the bytes of params with their explicit length, so a zero byte does not
        // cut the text short.
        const QByteArray bytes =
            SelectionBatchResult(path, wanted, ReadHostParams(QByteArrayView(params.data(), qsizetype(params.size()))));
        result = bytes.toStdString();
        return true;
    } catch (const Exception& e) {
        error = e.message().toStdString();
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

int RunBatchCheck(const std::string& selectionFile, const std::string& params, std::string& lines,
                  std::string& error)
{
    lines.clear();
    error.clear();
    try {
        BasisInitialize();
        const THostParams hostParams = ReadHostParams(QByteArrayView(params.data(), qsizetype(params.size())));
        fb::Database db;
        // The credentials have to be in db before Connect uses them.
        ApplyHostCredentials(db, hostParams);
        db.Connect();
        const HealthReport report =
            CheckSelectionHealth(db, QFile::decodeName(QByteArray::fromStdString(selectionFile)));
        for (const HealthProblem& problem : report.problems) {
            QString line = problem.Line();
            // Control characters become spaces so that one problem stays one output line: "a\nb"
            // is written as "a b".
            for (QChar& c : line)
                if (c.unicode() < 32)
                    c = QLatin1Char(' ');
            lines += line.toLocal8Bit().toStdString() + '\n';
        }
        return report.Healthy() ? 0 : 1;
    } catch (const Exception& e) {
        // simplified() folds line breaks in the detail, so "Failed" with detail "x\ny" gives the
        // single line "Failed: x y".
        error = QString(e.message() + (e.detail().isEmpty() ? QString() : QStringLiteral(": ") + e.detail()))
                    .simplified()
                    .toLocal8Bit()
                    .toStdString();
    } catch (const std::exception& e) {
        error = e.what();
    }
    return 2;
}

int RunBatchParse(const std::string& sql, const std::string& selectionFile, const std::string& params,
                  std::string& lines, std::string& error)
{
    lines.clear();
    error.clear();
    try {
        BasisInitialize();
        QString file = QFile::decodeName(QByteArray::fromStdString(selectionFile));
        // The parameters are read only when no file was given, so otherwise their content cannot
        // make the call fail.
        if (file.isEmpty())
            file = ReadHostParams(QByteArrayView(params.data(), qsizetype(params.size()))).Value(u"Selektion");
        // The text comes from the command line, in the locale's encoding.
        const QString condition = QString::fromLocal8Bit(QByteArray::fromStdString(sql));
        // Assigned only after parsing succeeds, so lines stays empty when error is filled.
        lines = SelectionBatchParse(condition, file).toLocal8Bit().toStdString();
        return 0;
    } catch (const Exception& e) {
        error = e.message().toLocal8Bit().toStdString();
    } catch (const std::exception& e) {
        error = e.what();
    }
    return 2;
}
