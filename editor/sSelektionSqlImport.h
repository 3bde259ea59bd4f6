#pragma once
// TFSqlUebernehmen: the small dialog of the editor's command "SQL übernehmen". It holds
// an SQL condition (the host's FilterSQL to start with, editable or pasted over) and,
// on OK, reads it into conditions with the editor's field list. A text the tree
// cannot hold keeps the dialog open: the message stands under the text and the part
// it names is marked.

#include "forms/sForm.h"
#include "selection/SqlConditionReader.h"

#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TFieldList;

class TFSqlUebernehmen : public TsForm {
    Q_OBJECT

public:
    explicit TFSqlUebernehmen(QWidget* owner = nullptr);

    // The field list the text is read with; must be set before OK.
    const TFieldList* Fields = nullptr;
    // What OK read; the caller takes it after the dialog was accepted.
    std::vector<TReadCondition> Conditions;

    void SetSqlText(const QString& sql);
    // OK (also Ctrl+Enter): reads the text; accepts, or shows why not.
    void BT_OKClick();

    QLabel* LA_SQL = nullptr;
    QPlainTextEdit* ME_SQL = nullptr;
    QLabel* LA_Fehler = nullptr;
    QPushButton* BT_OK = nullptr;
    QPushButton* BT_Cancel = nullptr;

protected:
    void BuildLayout() override;

private:
    void showRefusal(const ESqlConditionUnreadable& refusal);
    void clearRefusal();
};
