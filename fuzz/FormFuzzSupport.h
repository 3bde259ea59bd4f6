#pragma once
// What the fuzzers of the form readers share: an application on the offscreen
// platform, settings pointing at a scratch directory, message boxes answered
// without a window, and the input written as a file where the readers look.

#include "basis/MsgBox.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Once per process: the application, the settings, the stream's classes.
void StartFormFuzzing();

// The scratch directory (ExePath and MandPfad), with a trailing separator.
QString FuzzDirectory();

// The input's bytes as a file below the scratch directory; returns its path.
QString WriteFuzzFile(const QString& relative, const uint8_t* data, size_t size);

// Frees what was deleted later and delivers what was posted, so that one
// input's objects are gone before the next input starts.
void SettleEvents();

// Answers every box without showing it: a reader's question about one item
// with stepOver (go on with the next item), every other question with Yes.
class FuzzAnswers : public MsgBoxPresenter {
public:
    explicit FuzzAnswers(bool stepOver) : stepOver_(stepOver) { SetMsgBoxPresenter(this); }
    ~FuzzAnswers() override { SetMsgBoxPresenter(nullptr); }
    FuzzAnswers(const FuzzAnswers&) = delete;
    FuzzAnswers& operator=(const FuzzAnswers&) = delete;

    int present(const MsgBoxRequest& request) override;
    int count = 0;

private:
    bool stepOver_;
};
