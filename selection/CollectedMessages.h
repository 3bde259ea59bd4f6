#pragma once
// A message box presenter for work without a window: it keeps the boxes as lines.

#include "basis/MsgBox.h"

#include <QStringList>

// Collects the boxes that displaying a selection would show, answering each with its
// default button; the previous presenter comes back on every path out.
class CollectedMessages : public MsgBoxPresenter {
public:
    explicit CollectedMessages(QStringList* messages) : messages_(messages), previous_(CurrentMsgBoxPresenter())
    {
        SetMsgBoxPresenter(this);
    }
    ~CollectedMessages() override { SetMsgBoxPresenter(previous_); }
    CollectedMessages(const CollectedMessages&) = delete;
    CollectedMessages& operator=(const CollectedMessages&) = delete;

    int present(const MsgBoxRequest& request) override
    {
        if (messages_)
            messages_->append(request.title.isEmpty() ? request.text : request.title + QStringLiteral(": ") + request.text);
        return request.defaultButton;
    }

private:
    QStringList* messages_;
    MsgBoxPresenter* previous_;
};
