#pragma once
// TFOperation: the operator dialog. The user chooses the comparison of one condition
// in RG_Vergleich (0 to 6 in the first column, their negations 7 to 13 in the
// second), ticks CB_GROSS for the upper-case pattern comparisons, and types the value
// in ED_Value, or picks it from the column's distinct values (SpeedButton1 or F4).
// The dialog knows only indexes; the caller maps them to operator words.
//
// After the fourteen come the ranges and lists: 14 "zwischen" and 15 "nicht
// zwischen" take a second value in ED_Value2, 16 "eine von" and 17 "keine von" a list
// of values separated by ";" whose pick list ticks several values, 18 "Jahrestag in"
// a number of days. CB_NICHT negates the whole condition. For a date field the
// caller's RelativeWords are offered beside the value (SB_Relativ).
//
// CheckKey is the key filter of value edits: this dialog and the edit fields share it.

#include <QChar>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
namespace fb {
class Database;
} // namespace fb

// The format text a field type word stands for in a value edit: "N15.2" for a type
// beginning with F, "N9.0" for one beginning with I, else none.
QString FormatForFieldType(QStringView fieldType);

// Whether a typed character may go into an edit of the given format. A format
// beginning with "N", "n" or "D" takes digits, "+", "-", ".", the locale's decimal
// separator and Backspace, Ctrl+C, Ctrl+V and Ctrl+X; a "." becomes the decimal
// separator (key is changed). "A" + length + characters takes those characters, or a
// letter whose upper case is one of them (key becomes it). Any other format takes
// every character.
bool CheckKey(QChar& key, QStringView format);

// "SELECT f FROM t GROUP BY f" over checked names: the distinct values of a column in
// the server's order. Throws Exception, saying why, for a name that is none. The
// dialog's list gives this list by the fastest way the column allows (PickListLoader.h).
QString PickListStatement(const QString& tableName, const QString& fieldName, int sqlDialect);

class TFOperation : public QDialog {
    Q_OBJECT

public:
    explicit TFOperation(QWidget* owner = nullptr);

    // Only the value pick list uses the connection.
    const fb::Database* Database = nullptr;
    QString TableName;
    QString FieldName;
    // The field list's type word in upper case; only its first letter counts.
    QString FieldType;

    // Asked on OK with the chosen item and the value: why the value cannot be used
    // (shown, and the dialog stays open with the value for correcting); empty: it can.
    std::function<QString(int itemIndex, const QString& value)> CheckValue;

    int ItemIndex() const;
    void SetItemIndex(int index);
    // The visibility rules, run on show and on every click in RG_Vergleich.
    void ApplyVisibility();
    // The pick list of the column's values; a picked value replaces ED_Value's text.
    // For the lists it ticks several values, which replace the list.
    void PickValue();
    // The pick list for the range's second value.
    void PickSecondValue();

    // Dates relative to today ("heute", "Monatsanfang-1M", ...) that SB_Relativ offers
    // for a date field; none hides it.
    QStringList RelativeWords;

    static constexpr int kItemCount = 14;
    static const char* const ItemCaptions[kItemCount];
    static constexpr int kIndexBetween = 14;
    static constexpr int kIndexNotBetween = 15;
    static constexpr int kIndexOneOf = 16;
    static constexpr int kIndexNoneOf = 17;
    static constexpr int kIndexAnniversary = 18;
    static constexpr int kExtraItemCount = 5;
    static const char* const ExtraItemCaptions[kExtraItemCount];
    static constexpr int kAllItemCount = kItemCount + kExtraItemCount;

    // OK refuses a range without two values, an empty list and a day count outside
    // 0 to 366, saying why.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    QLabel* LA_Feldname;
    QLineEdit* ED_Fieldname;
    QGroupBox* RG_Vergleich;
    QCheckBox* CB_GROSS;
    QLineEdit* ED_Value;
    QToolButton* SpeedButton1;
    QCheckBox* CB_NICHT;
    QLabel* LA_Bis;
    QLineEdit* ED_Value2;
    QToolButton* SpeedButton2;
    QToolButton* SB_Relativ;
    QPushButton* BT_OK;
    QPushButton* BT_Cancel;

private:
    bool FilterValueKey(QLineEdit* edit, class QKeyEvent* key);
    void AcceptCheckedValue();
    void ShowRelativeWords();
    QLineEdit* NewValueEdit(const QString& name);
    QToolButton* NewButton(const QString& name, const QString& text);
    // Why OK cannot take the entry, and the text id of that message; empty when it can.
    QString EntryProblem(QString& id) const;

    QLineEdit* lastValueEdit_ = nullptr;
    bool pickingSecond_ = false;
    QButtonGroup* items_;
};
