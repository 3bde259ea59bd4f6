#pragma once
// TfrmSelect: the pick list. It runs one SELECT statement after it has painted, shows
// the rows in GR_Sel as they arrive (the statement runs in a worker thread on an
// attachment of its own, see PickListLoader.h), keeps the busy bar Animate1 going
// until the last row, and positions the list on the first row whose first column
// begins with the text of ED_Suche. Enter or a double click in the list picks a row;
// Escape, closing or any failure backs out and cancels what still runs.
//
// SelectValue runs the dialog for one use: true only when a row was picked, value
// then holds its first column; otherwise value stays as it was and nothing is shown.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QTableView;
class QWidget;
class TPickListLoader;
class TPickListModel;
struct PickListColumn;
namespace fb {
class Database;
} // namespace fb

class TfrmSelect : public QDialog {
    Q_OBJECT

public:
    explicit TfrmSelect(QWidget* owner = nullptr);
    ~TfrmSelect() override;

    // The start value on entry, the chosen value on exit.
    QString SelectedValue;

    // The statement runs on database's settings when the form has been shown.
    void SetStatement(const fb::Database& database, const QString& statement);
    // The list is the distinct values of a column, in GROUP BY order (see
    // PickListLoader.h); table and column are checked identifiers as written in SQL.
    void SetColumnValues(const fb::Database& database, const QString& table, const QString& column);

    // Several values are picked: Space or a click on its box ticks a row, Enter takes
    // the ticked values (the current row's when none is ticked). `ticked` are ticked
    // from the start.
    void SetTicking(const QStringList& ticked);
    QStringList TickedValues() const;
    void ToggleCurrentTick();

    // The list loads (the statement runs or rows are still coming).
    bool Loading() const;
    int RowCount() const;
    // The first column of the current row; empty without one.
    QString CurrentValue() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadList();
    void ListOpened(const QList<PickListColumn>& columns);
    void RowsArrived(const QList<QStringList>& rows);
    void LoadEnded();
    void FitColumns(const QList<PickListColumn>& columns);
    void Search(const QString& text);
    void SearchFrom(int firstRow);
    void Pick();
    void StopLoading();

    QWidget* PN_Kopf;
    QLabel* Label1;
    QLineEdit* ED_Suche;
    QTableView* GR_Sel;
    QProgressBar* Animate1;
    TPickListModel* model_;
    std::unique_ptr<TPickListLoader> loader_;
    const fb::Database* database_ = nullptr;
    QString statement_;
    QString table_, column_;
    // The search text not found yet while rows are still coming.
    QString pendingSearch_;
    bool searchConnected_ = false;
    bool ticking_ = false;
    bool loading_ = false;
};

// The pick list captioned caption over statement on database; value is the start
// value and, when the result is true, the first column of the picked row.
bool SelectValue(const QString& caption, const QString& statement, QString& value, const fb::Database* database,
                 QWidget* owner = nullptr);
// The same over the distinct values of one column (TfrmSelect::SetColumnValues).
bool SelectColumnValue(const QString& caption, const QString& table, const QString& column, QString& value,
                       const fb::Database* database, QWidget* owner = nullptr);
// The column's values with ticks: values are ticked on entry and, when the result is
// true, the ticked ones in the order they were ticked.
bool SelectColumnValues(const QString& caption, const QString& table, const QString& column, QStringList& values,
                        const fb::Database* database, QWidget* owner = nullptr);
