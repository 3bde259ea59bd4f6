#pragma once
// The selection editor dialog. The host entry gives it the whole parameter text
// (HostParams) and takes its result text (ReturnValue) when it closes.

#include <QDialog>
#include <QString>

class QPushButton;

class TForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    QString HostParams;
    QString ReturnValue;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void BT_OKClick();
    void BT_CancelClick();

    QPushButton* BT_OK;
    QPushButton* BT_Cancel;
};
