#pragma once
// What the selection dialog learns from the server while the user edits: the live
// match counts of the whole selection and of the current node's group, the check of
// the returned texts before OK, and the health check of the stored selections.
//
// Settings (the host's parameter text first, then the settings registry):
//   Trefferzahl=NEIN          no live counts
//   TrefferzahlZeit=2000      milliseconds before a count turns bounded
//   TrefferzahlGrenze=10000   the bound: more matches show as "> 10000"
//   GrosseTabelle=100000      rows from which reading a whole table is noted (learnt
//                             once per table in the count worker)

#include "selection/LiveCount.h"
#include "selection/ServerCheck.h"

#include "platform/dataset/Event.h"

#include "platform/fbclient/Worker.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QTimer;
class TForm1;
struct StoredSelectionCheck;

class TSelektionLive : public QObject {
    Q_OBJECT

public:
    // Adds the count label LA_Treffer to the form's bottom panel; the worker starts
    // when the form's database is connected, and counts unless they are switched off.
    explicit TSelektionLive(TForm1& form);
    ~TSelektionLive() override;

    // The check before OK: true when the dialog may return its texts. The server is
    // asked on the worker while the dialog stays responsive. A refusal of the server,
    // a lost connection and a server that does not answer within VerbindungsZeit
    // seconds each ask whether to go back (the default) or to return them anyway; a
    // whole-table read of a large table is said once in the status line, and the
    // dialog stays open for that once. False as well when the dialog was closed
    // meanwhile or the texts were edited while the server was asked.
    bool ConfirmOk();
    // "Selektionen prüfen": every stored selection of the file against the database,
    // on the dialog's worker; the dialog stays usable and the report shows when the
    // check is done. Asked again while it runs, it stops the check, as Esc does.
    void CheckStoredSelections();
    bool CheckingSelections() const { return checkRun_ != 0; }
    void StopSelectionCheck();
    // Stops the counts (the dialog closes).
    void Stop();

    // Whether the worker has learnt that the table is large; nullopt while not known.
    std::optional<bool> TableIsLarge(const QString& table) const;
    // The setting's value as text, from the host's parameters or the registry.
    QString Setting(const QString& name, const QString& fallback) const;

private:
    friend struct TSelektionLivePeer; // the tests' view of the counting state

    struct ServerAnswer {
        enum class Kind { Answered, Failed, Lost, NoAnswer, Closed } kind;
        OkCheckAnswer answer;
        QString message; // Failed, Lost: why, in German words
    };
    ServerAnswer AskOnWorker(const OkCheckQuestion& question);
    bool askRefused(const QString& why);
    // Asks whether to return the texts all the same (Nein, the default, goes back).
    bool askUnchecked(const QString& question, const char* id);
    void Start();
    void Noticed();
    void CountIfChanged();
    void RequestNext();
    void Show(const LiveCountResult& result);
    void ShowLabel();
    void selectionCheckProgress(int run, const fb::Counts& values);
    void selectionCheckEnded(int run, const fb::RunEnd& end);

    TForm1& form_;
    QLabel* LA_Treffer = nullptr;
    QTimer* changed_ = nullptr; // runs from a change notice to its count
    ds::HandlerId noticeId_ = 0;
    bool readingModel_ = false;
    std::unique_ptr<TLiveCounter> counter_;
    SqlText table_;
    // The condition last asked for, whole and for the current node's group.
    QString wholeWhere_, groupWhere_;
    SqlText pendingGroup_;
    bool groupPending_ = false;
    quint64 wholeRequest_ = 0, groupRequest_ = 0;
    QString wholeText_, groupText_, note_;
    QString failure_; // why the count is "?": shown beside it, not only in the tooltip
    QString noteShownFor_; // the returned condition whose whole-table note OK showed
    QPointer<fb::Worker> checkWorker_;
    int checkLane_ = 0;
    int checkRun_ = 0;
    std::shared_ptr<StoredSelectionCheck> storedCheck_;
    QString noteBeforeCheck_;
    bool stopped_ = false;
    bool okChecking_ = false; // OK's check waits for the server
    int okLane_ = 0;
    bool counting_ = false;
    qint64 largeTable_ = 0;
};
