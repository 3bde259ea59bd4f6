#pragma once
// The selection editor dialog. The host entry gives it the whole parameter text
// (HostParams) and takes its result text (ReturnValue) when it closes.

#include "selection/SelectionModel.h"

#include <QDialog>
#include <QString>

#include <memory>

class QPushButton;

class TForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    QString HostParams;
    QString ReturnValue;
    // The selections and the tree the dialog shows; OK returns its confirmed result.
    TSelectionModel& Model() { return *model_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void BT_OKClick();
    void BT_CancelClick();

    std::unique_ptr<TSelectionModel> model_;
    QPushButton* BT_OK;
    QPushButton* BT_Cancel;
};
