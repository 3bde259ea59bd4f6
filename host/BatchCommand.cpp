#include "host/BatchCommand.h"

bool RunBatchResult(const std::string& selectionFile, const std::optional<std::string>& name,
                    const std::string& params, std::string& result, std::string& error)
{
    (void)selectionFile;
    (void)name;
    (void)params;
    result.clear();
    error = "the batch result is not available in this build";
    return false;
}
