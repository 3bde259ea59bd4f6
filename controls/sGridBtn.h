#pragma once
// TFGridButton: the modal lookup list over one SELECT. A grid definition file
// (".GBTN", a mask file of this form) gives the statement (TA_1's SQL), the columns,
// the caption and the size; the caller adds start values, a return template and an
// extra condition. Words typed into ED_Mask narrow the rows down, a click on a column
// title sorts by it, and picking a row fills the template from that row.
//
// TA_1 holds the statement; it runs through TsLookupQuery on an attachment of its own
// in a worker thread, and its rows fill TA_Rows, which GR_1 shows as they arrive.

#include "controls/sMaskColumn.h"
#include "forms/sForm.h"
#include "platform/fbclient/Statement.h"

#include <QStringList>

#include <memory>
#include <vector>

class QLabel;
class TsEdit;
class TsGrid;
class TsNavBar;
class TsTable;
class TsLookupQuery;
namespace ds {
class DataSource;
class MemTable;
} // namespace ds
namespace fb {
class Database;
}

// The statement with the start steps applied: the key fields as ORDER BY (replacing
// one the statement has) and the filter AND-ed to its WHERE condition, each of the
// two bracketed. A filter that is not one closed condition (brackets and quotes
// paired, no ";" or comment outside the literals) throws Exception.
QString ApplyStartToStatement(const QString& sql, const QStringList& keyFields, const QString& filter,
                              QString* baseWhere = nullptr);

// Puts form just below control, inside the work area (shortened where it must be).
void PlaceBelowControl(QWidget& form, const QWidget& control);
// The same arithmetic on rectangles: the form's new geometry.
QRect PlaceBelowRect(QRect form, QRect control, QRect workArea);

class TFGridButton : public TsForm {
    Q_OBJECT
    Q_PROPERTY(QString StartValue MEMBER StartValue)
    Q_PROPERTY(QString ReturnValue MEMBER ReturnValue)

public:
    explicit TFGridButton(QWidget* owner = nullptr);
    ~TFGridButton() override;

    // The connection TA_1 uses; the worker attaches with its settings.
    void SetDatabase(fb::Database* database);

    QString BaseWhere;
    // The statement of the last run, as sent to the server.
    const QString& RunningSql() const { return runningSql_; }
    // True while a statement runs or rows are read.
    bool Busy() const;
    // Rows that the last run has delivered so far (the grid shows the rows before
    // until the first ones of a new run arrive).
    int ReceivedRows() const { return receivedRows_; }
    // Applies the mask text now (what leaving ED_Mask does when its text changed).
    void ApplyMask();
    // A click on column col's title.
    void TitleClick(int col);
    // Picks the current row of TA_Rows: fills ReturnValue, ends with OK.
    void PickRow();

    TsNavBar* NavBar = nullptr;
    TsEdit* ED_Mask = nullptr;
    TsGrid* GR_1 = nullptr;
    ds::DataSource* DS_1 = nullptr;
    TsTable* TA_1 = nullptr;
    ds::MemTable* TA_Rows = nullptr;
    QLabel* LA_Status = nullptr;

    // Rows that make the first screen of a run.
    static constexpr int kScreenRows = 30;

signals:
    // A run ended (with its error text, empty on success).
    void RunFinished(const QString& error);
    // The rows of a run's first screen are in TA_Rows (fewer when the result is shorter).
    void FirstScreen();

protected:
    void BuildLayout() override;
    void Loaded() override;
    void AfterFirstShow() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void MarkSortedColumn(const QString& fieldName);
    void arrangeControls();
    struct StartProbe;
    void startSteps();
    void probeFinished(const QString& error);
    void startFailed(const QString& sql, const QString& error);
    void maskLeft();
    QStringList decodedLines(const QString& encoded) const;
    void runStatement(const QString& sql);
    void columnsArrived(int run, const std::vector<fb::ColumnInfo>& columns);
    void rowsArrived(int run, const std::vector<std::vector<QVariant>>& rows);
    void runFinished(int run, const QString& error, bool atEnd);
    void locateStartKeys();
    void askForMoreRows();
    void showBusy(bool busy);
    std::vector<TsMaskColumn> maskColumns() const;
    void cancelRun();

    std::unique_ptr<TsLookupQuery> query_;
    fb::Database* database_ = nullptr;
    QString statement_;    // the statement with start steps, without the mask condition
    QString runningSql_;
    int run_ = 0;
    int probeRun_ = 0;
    std::shared_ptr<StartProbe> startProbe_;
    int receivedRows_ = 0;
    bool replaceRows_ = false;
    bool firstScreenPending_ = false;
    bool atEnd_ = true;
    bool startFailed_ = false;
    QStringList keyFields_;
    QStringList keyValues_;
    bool keyPending_ = false;
};

// Registers the classes a grid definition file names (TsTable, TsEdit). Safe to call
// more than once.
void RegisterGridButtonClasses();
