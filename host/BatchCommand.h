#pragma once
// "selhost result": the confirmed result of one stored selection, without a window.

#include <optional>
#include <string>

// Fills result with exactly the bytes that OK in the dialog would return, or error
// with one line and returns false (missing or unreadable file, unknown name).
bool RunBatchResult(const std::string& selectionFile, const std::optional<std::string>& name,
                    const std::string& params, std::string& result, std::string& error);
