#pragma once
// The row preview of the selection dialog: SB_Vorschau (and F9) shows GR_Vorschau
// below the tree with the first rows of the field list's table that the current
// selection matches, in its sort order, as the host would read them after OK.
//
// The rows are read on the dialog's background worker (TPreviewRows); a change notice
// of the model starts a new read soon, and the read before is stopped. The rules of the live
// counts hold: one table only (several tables give a note), Trefferzahl=NEIN turns
// the preview off too, and a condition the server refuses shows why in its place.
//
// Settings (the host's parameter text first, then the settings registry):
//   VorschauZeilen=100   rows shown at most
// The height the user gives the preview is kept in the settings registry
// (VorschauHoehe, in the form's design pixels) for the next dialog.

#include "platform/dataset/Event.h"

#include <QObject>
#include <QString>

#include <memory>

class QLabel;
class QSplitter;
class QStackedWidget;
class QTableView;
class QTimer;
class QToolButton;
class QFrame;
class TForm1;
class TPreviewRows;

class TSelektionPreview : public QObject {
    Q_OBJECT

public:
    // Builds the button and the hidden preview into the form's navigator and tree
    // panel; call while the form builds its layout, so that the zoom scales them too.
    explicit TSelektionPreview(TForm1& form);
    ~TSelektionPreview() override;

    // The dialog is connected: the button can be used (unless the counts are off).
    void Start();
    // Stops the reads (the dialog closes).
    void Stop();
    // SB_Vorschau and F9.
    void Toggle();
    bool Shown() const;

    // What the preview's place shows instead of rows (empty while it shows rows).
    QString NoteText() const;
    // A read runs.
    bool Busy() const;
    // The model of GR_Vorschau (for tests); null until the preview was first shown.
    TPreviewRows* Rows() const { return rows_.get(); }

    QToolButton* SB_Vorschau = nullptr;
    QSplitter* spli_Vorschau = nullptr;
    QFrame* pan_Vorschau = nullptr;
    QLabel* LA_Vorschau = nullptr;
    QLabel* LA_VorschauLaeuft = nullptr;
    QStackedWidget* PG_Vorschau = nullptr;
    QTableView* GR_Vorschau = nullptr;
    QLabel* LA_VorschauHinweis = nullptr;

private:
    void SetShown(bool shown);
    // Follows the model's change notices while the preview shows.
    void Watch();
    void Unwatch();
    void Noticed();
    // Reads the rows anew when the statement differs from the one shown.
    void ShowIfChanged();
    void ShowNote(const QString& note);
    void ShowBusy(bool busy);
    void KeepHeight();
    void RestoreHeight();
    QString Setting(const QString& name, const QString& fallback) const;

    TForm1& form_;
    QTimer* changed_ = nullptr; // runs from a change notice to its read
    ds::HandlerId noticeId_ = 0;
    bool readingModel_ = false;
    std::unique_ptr<TPreviewRows> rows_;
    QString requested_; // the statement or note last shown
    int limit_ = 100;
    bool started_ = false;
    bool enabled_ = false;
};
