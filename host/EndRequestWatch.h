#pragma once
// While the dialog of a call runs, a request to end the application (see
// basis/ApplicationEnd.h) closes the library's modal dialogs from the innermost out,
// so that showform returns and the host decides about its own end.

#include <QObject>
#include <QPointer>

class QDialog;

class EndRequestWatch : public QObject {
public:
    // Watches the application for the life of the object; dialog is the call's own.
    explicit EndRequestWatch(QDialog& dialog);
    ~EndRequestWatch() override;
    EndRequestWatch(const EndRequestWatch&) = delete;
    EndRequestWatch& operator=(const EndRequestWatch&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CloseModalDialogs();

    QPointer<QDialog> dialog_;
};
