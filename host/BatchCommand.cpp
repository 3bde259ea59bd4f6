#include "host/BatchCommand.h"

#include "basis/sBasis.h"
#include "selection/SelectionBatch.h"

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
        const QByteArray bytes =
            SelectionBatchResult(path, wanted, AnsiToString(QByteArrayView(params.data(), qsizetype(params.size()))));
        result = bytes.toStdString();
        return true;
    } catch (const Exception& e) {
        error = e.message().toStdString();
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}
