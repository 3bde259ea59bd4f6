#pragma once
// TFFelder: the dialog in which the user keeps the editor's field list. The left
// grid holds the chosen fields (alias, TABLE.COLUMN reference, type word); the right
// side lists the database's tables and the columns of the chosen one, which are added
// by dragging, double click or Enter. EditFieldList runs it over a field-list text.
//
// A field-list line reads alias=TABLE.COLUMN Type ("Kunde=KUNDEN.NAME Char"); an
// entry without alias is written as TABLE.COLUMN Type.

#include "forms/sForm.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QToolButton;
class TsGrid;
namespace ds {
class DataSource;
class MemTable;
} // namespace ds
namespace fb {
class Database;
class Worker;
struct ColumnInfo;
struct RunEnd;
} // namespace fb

class TFFelder : public TsForm {
    Q_OBJECT

public:
    explicit TFFelder(QWidget* owner = nullptr);
    ~TFFelder() override;

    // Nothing is listed without a connected database.
    fb::Database* Database = nullptr;
    // The direction of the next sort of the column list.
    bool SortDescending = true;
    // Why an alias the user gives cannot be used (empty when it can); asked before an
    // entry is posted, except for the entries LoadFieldList reads.
    std::function<QString(const QString& alias)> AliasProblem;

    // Appends one entry per line of a field-list text.
    void LoadFieldList(const QString& text);
    // The chosen fields as a field-list text, each line followed by CR LF.
    QString FieldListText() const;

    // The database's user tables into LB_Tabellen (once), then the first table's columns.
    // Both are read on the dialog's worker: the dialog stays usable meanwhile, a newer
    // table replaces the read of the one before, and closing stops it.
    void FillTableList();
    // The columns of the selected table into TA_Felder (when they have been read).
    void LoadColumns();
    // True while the table list or a table's columns are being read.
    bool Busy() const { return tablesRun_ != 0 || columnsRun_ != 0; }
    // Adds the selected (else the current) rows of GR_Felder that are not chosen yet.
    void AddSelectedColumns();
    void MoveCurrentUp();
    void MoveCurrentDown();
    // Sorts the column list by the field of that grid column; the direction alternates.
    void SortColumnsBy(int gridColumn);
    // The column name capitalised (Kundennr), with the first number suffix that no
    // chosen alias has yet (Name, Name1, Name2 ...).
    QString InventAlias(const QString& reference) const;
    QString SelectedTable() const;

    QFrame* Panel1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    TsGrid* GR_Auswahl = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* LA_Tabellen = nullptr;
    QListWidget* LB_Tabellen = nullptr;
    QSplitter* Splitter2 = nullptr;
    TsGrid* GR_Felder = nullptr;
    QFrame* Panel3 = nullptr;
    QToolButton* SB_Top = nullptr;
    QToolButton* SB_Bottom = nullptr;
    QPushButton* BT_OK = nullptr;
    QPushButton* BT_Cancel = nullptr;
    ds::MemTable* TA_Auswahl = nullptr;
    ds::DataSource* DS_Auswahl = nullptr;
    ds::MemTable* TA_Felder = nullptr;
    ds::DataSource* DS_Felder = nullptr;

    // The mime type of rows dragged out of GR_Felder; GR_Auswahl accepts only it.
    static const QString DragMimeType;

signals:
    // A read of the table list or of a table's columns has ended (the error text, or
    // empty when it went through).
    void ReadEnded(const QString& error);

public:
    void done(int result) override;

protected:
    void BuildLayout() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTables();
    void buildChosenGrid();
    void buildTablePanel();
    void buildButtonStrip();
    bool handleColumnGridEvent(QEvent* event);
    bool handleChosenGridEvent(QEvent* event);
    void startColumnDrag();
    void appendChosen(const QString& alias, const QString& reference, const QString& type);
    bool IsChosen(const QString& reference) const;
    fb::Worker& worker();
    void columnsOpened(int run, const std::vector<fb::ColumnInfo>& columns);
    void readEnded(int run, const fb::RunEnd& end);
    void cancelReads();
    void showBusy();

    bool loadingList_ = false;
    std::unique_ptr<fb::Worker> ownWorker_;
    fb::Worker* worker_ = nullptr;
    int lane_ = 0;
    int tablesRun_ = 0;
    int columnsRun_ = 0;
    QStringList tableNames_;
    QPoint dragStart_;
    bool dragArmed_ = false;
};

// Runs TFFelder over the field-list text and returns the edited text; empty after
// Cancel, for an empty list, and without a database (then nothing is shown).
QString EditFieldList(fb::Database* database, const QString& fieldList,
                      const std::function<QString(const QString& alias)>& aliasProblem = {});
