#pragma once
// "selhost result": the confirmed result of one stored selection, without a window.

#include <optional>
#include <string>

// Fills result with exactly the bytes that OK in the dialog would return, or error
// with one line and returns false (missing or unreadable file, unknown name).
bool RunBatchResult(const std::string& selectionFile, const std::optional<std::string>& name,
                    const std::string& params, std::string& result, std::string& error);

// "selhost check": the health check of every stored selection of the file against the
// database the parameters name (DatabaseName, DBUserName, DBpassword). Fills `lines`
// with one line per problem (the locale's encoding) and returns 0 when all are
// healthy, 1 when there are problems, 2 with `error` when the file or the database
// cannot be read.
int RunBatchCheck(const std::string& selectionFile, const std::string& params, std::string& lines,
                  std::string& error);

// "selhost parse": the conditions an SQL condition gives (SelectionBatchParse), with the
// field list of the selection file, or of the parameters' Selektion when `selectionFile`
// is empty. Fills `lines` (the locale's encoding) and returns 0, or fills `error` with
// the message and returns 2.
int RunBatchParse(const std::string& sql, const std::string& selectionFile, const std::string& params,
                  std::string& lines, std::string& error);
