#pragma once
// TDataEdit: the designer of a property grid's rows. The upper grid (PN_Orginal)
// holds the rows being designed; the property grid below (PN_Eintragung) is bound to
// them (DS_Mem) and edits the current row's fields; the page "Tabelle" shows all
// fields as a table. OK hands the rows back as a text image; cancel leaves the
// grid that opened the designer as it was.

#include <QDialog>
#include <QFont>

#include <functional>
#include <memory>

class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTabWidget;
class TsDatagrid;
namespace ds { class DataSource; class DataSetTableModel; }

class TDataEdit : public QDialog {
    Q_OBJECT

public:
    explicit TDataEdit(QWidget* owner = nullptr);
    ~TDataEdit() override;

    // The rows, the bound field names and the font of the grid being designed.
    void TakeGrid(TsDatagrid& grid);

    TsDatagrid* Rows() const { return rows_; }             // PN_Orginal
    TsDatagrid* Properties() const { return properties_; } // PN_Eintragung
    ds::DataSource* Source() const { return source_.get(); } // DS_Mem

    // The property rows: one per node field the designer edits.
    static QString PropertyRowsText();

    // --- commands ----------------------------------------------------------------------
    void NewEntry();       // "Neuer Eintrag"
    void NewSubEntry();    // "Untereintrag"
    void OpenRows();       // "Öffnen"
    void SaveRows();       // "Speichern"
    void ExpandRows();     // "Expand"
    void ChooseRowsFont(); // "Font"
    void Confirm();        // OK
    // A text file of rows; false when it cannot be read.
    bool OpenFile(const QString& path);
    // Writes the rows' text export; false when the file cannot be written.
    bool SaveFile(const QString& path);

    // File and font choices; empty results cancel. Default: the standard dialogs.
    std::function<QString()> ChooseOpenFile;
    std::function<QString()> ChooseSaveFile;
    std::function<bool(QFont& font)> ChooseFont;

private:
    void BuildLayout();
    void ConnectCommands();
    void PostPending();
    void AddRow(int parent, bool sub);
    void ShowMemos();
    void MemoEdited(const QString& fieldName, QPlainTextEdit* memo);

    TsDatagrid* rows_ = nullptr;
    TsDatagrid* properties_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QTableView* table_ = nullptr;
    QPlainTextEdit* liste_ = nullptr;
    QPlainTextEdit* anzeige_ = nullptr;
    std::unique_ptr<ds::DataSource> source_;
    ds::DataSetTableModel* tableModel_ = nullptr;
    bool showingMemos_ = false;
};
