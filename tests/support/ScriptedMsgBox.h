#pragma once
// A MsgBox presenter for tests: records every box and answers from a queue.
// Installed for its lifetime; the previous presenter comes back afterwards.

#include "basis/MsgBox.h"

#include <QList>
#include <QQueue>

class ScriptedMsgBox : public MsgBoxPresenter {
public:
    ScriptedMsgBox();
    ~ScriptedMsgBox() override;

    // Answers are result numbers (mrYes, mrNo, ...); an empty queue answers the default button.
    void answer(int result) { answers_.enqueue(result); }
    int present(const MsgBoxRequest& request) override;

    const QList<MsgBoxRequest>& boxes() const { return boxes_; }
    const MsgBoxRequest& last() const { return boxes_.last(); }
    int count() const { return int(boxes_.size()); }
    void clear() { boxes_.clear(); }

private:
    MsgBoxPresenter* previous_;
    QList<MsgBoxRequest> boxes_;
    QQueue<int> answers_;
};
