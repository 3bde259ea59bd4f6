/*
 * Gives the selection dialog live answers from the database server: hit counts for the condition,
 * a check before OK and a check of the stored selections. Notices from the model start a timer,
 * CountIfChanged() turns the condition into requests to the counter, and Show() takes the answers
 * by request number. Both checks run on worker lanes of their own: ConfirmOk() waits for its
 * answer in a nested event loop, while CheckStoredSelections() returns at once and ends in
 * selectionCheckEnded(). Counts and checks share one label, composed by ShowLabel(), with note_ as
 * its last part. After Stop() late answers are ignored.
 */
#include "editor/sSelektionLive.h"

#include "editor/sSelektion.h"
#include "selection/HealthCheck.h"
#include "selection/NodeTable.h"
#include "selection/ServerCheck.h"

#include "platform/fbclient/Database.h"
#include "platform/fbclient/FbTexts.h"
#include "platform/fbclient/ServerMessages.h"
#include "platform/fbclient/Worker.h"

#include "basis/BasisDefs.h"
#include "basis/Exceptions.h"
#include "basis/FlagScope.h"
#include "basis/MsgBox.h"
#include "basis/Names.h"
#include "basis/TextHelpers.h"
#include "basis/TextIds.h"
#include "basis/CallbackGuard.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

namespace {

// A count starts when the event loop is next free after the model's first notice of a
// change: the notices of one edit (several posts, a cursor move) start one count.
constexpr int kGatherNoticesMilliseconds = 0;
// How long the counts wait before asking a server again that could not be reached.
constexpr int kCountAgainAfterLostMilliseconds = 3000;

QString text(const char16_t* defaultText, const char* id, const QStringList& args = {})
{
    return TextByIdArgs(QString::fromUtf16(defaultText), QString::fromLatin1(id), args);
}

} // namespace

TSelektionLive::TSelektionLive(TForm1& form) : QObject(&form), form_(form)
{
    LA_Treffer = new QLabel(form.Panel1);
    LA_Treffer->setObjectName(QStringLiteral("LA_Treffer"));
    LA_Treffer->setFont(form.LA_Aenderung->font());
    LA_Treffer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LA_Treffer->setMinimumWidth(form.ZoomedPixels(240)); // made after the zoom scaling
    // Places the label directly before the OK button. With another kind of layout it remains a
    // plain child of Panel1.
    if (auto* row = qobject_cast<QHBoxLayout*>(form.Panel1->layout()))
        row->insertWidget(row->indexOf(form.BT_OK), LA_Treffer);
    changed_ = new QTimer(this);
    changed_->setSingleShot(true);
    changed_->setInterval(kGatherNoticesMilliseconds);
    connect(changed_, &QTimer::timeout, this, [this] { RunUserCommand([this] { CountIfChanged(); }); });
    // Queued, so that Start() runs only when control is back in the event loop and not while the
    // caller is still constructing the form.
    QMetaObject::invokeMethod(this, [this] { RunUserCommand([this] { Start(); }); }, Qt::QueuedConnection);
}

TSelektionLive::~TSelektionLive() { Stop(); }

QString TSelektionLive::Setting(const QString& name, const QString& fallback) const
{
    return form_.Setting(name, fallback);
}

// Without a connection or a worker no counter is created, and CountIfChanged() and TableIsLarge()
// then have nothing to work with and return at once. The test of stopped_ covers a Stop() that
// came before this queued call.
void TSelektionLive::Start()
{
    if (stopped_ || !form_.Database().Connected() || !form_.Worker())
        return;
    // Without counts the worker still learns the table sizes for the check before OK.
    counting_ = !SameName(Setting(QStringLiteral("Trefferzahl"), QString()), QLatin1String("NEIN"));
    largeTable_ = TextToInt(Setting(QStringLiteral("GrosseTabelle"), QStringLiteral("100000")));
    TLiveCounter::Options options;
    options.boundAfter = std::chrono::milliseconds(TextToInt(Setting(QStringLiteral("TrefferzahlZeit"), QStringLiteral("2000"))));
    options.bound = TextToInt(Setting(QStringLiteral("TrefferzahlGrenze"), QStringLiteral("10000")));
    // A bound of zero or less, as a faulty setting may give, falls back to the default.
    if (options.bound <= 0)
        options.bound = 10000;
    counter_ = std::make_unique<TLiveCounter>(*form_.Worker(), options, [this](const LiveCountResult& result) {
        RunUserCommand([this, &result] { Show(result); });
    });
    TSelectionModel& model = form_.Model();
    const auto notice = [this] { Noticed(); };
    noticeId_ = model.Changed.connect(notice);
    // The first count does not wait for an edit.
    CountIfChanged();
}

// May be called more than once; the destructor calls it again. The form's model must still exist
// as long as a notice is connected, because the disconnect goes through it.
void TSelektionLive::Stop()
{
    stopped_ = true;
    if (checkRun_ != 0) {
        // The dialog closes: the check ends with it, and nothing is shown any more.
        checkRun_ = 0;
        storedCheck_.reset();
        if (checkWorker_)
            checkWorker_->Cancel(checkLane_);
    }
    changed_->stop();
    if (noticeId_) {
        form_.Model().Changed.disconnect(noticeId_);
        noticeId_ = 0;
    }
    // Without the counter, a timer or answer that still comes in finds nothing to do.
    counter_.reset();
}

// A running timer is not restarted, so a steady stream of notices cannot put the count off.
void TSelektionLive::Noticed()
{
    // The model's own notices while the condition is read back are no changes.
    if (!readingModel_ && !changed_->isActive())
        changed_->start();
}

// Compares the SQL text of the current condition with the text last counted and sends requests
// only for the part that differs. The whole condition goes first; the count for the current node's
// group follows from Show().
void TSelektionLive::CountIfChanged()
{
    if (!counter_)
        return;
    // Held to the end of the method. Otherwise the notices raised by reading the model would start
    // the timer again, and each count would lead to the next.
    const FlagScope reading(readingModel_);
    TSelectionModel& model = form_.Model();
    for (const QString& table : model.FieldList.Tables())
        counter_->LearnTableSize(table, largeTable_);
    if (!counting_)
        return;
    const QString table = model.FieldList.SingleTable();
    if (table.isEmpty() || !SqlText::IsFieldReference(table)) {
        // Several tables and no join known: no count, and no error either.
        table_ = SqlText();
        wholeWhere_.clear();
        wholeText_.clear();
        groupText_.clear();
        ShowLabel();
        return;
    }
    SqlText whole, group;
    try {
        whole = model.ReturnedWhereSql();
        const ds::Field* id = model.NodeTable().FindField(NodeFields::ID);
        // With a host filter in use no separate group count is made, and group stays empty.
        if (id && !model.UsesHostFilter())
            group = model.BuildGroupWhereSql(int(id->AsInteger()));
    } catch (const Exception& error) {
        // The question mark makes ShowLabel() add the first line of failure_; the tooltip holds
        // the full text.
        wholeText_ = QStringLiteral("?");
        failure_ = error.message();
        LA_Treffer->setToolTip(failure_);
        ShowLabel();
        return; // OK says why too
    }
    failure_.clear();
    const SqlText tableName = SqlText::TableName(table);
    const bool tableChanged = tableName.str() != table_.str();
    table_ = tableName;
    // A group that equals the whole condition would only repeat the same number, so its part of
    // the label stays empty and the second request is saved.
    const bool groupIsWhole = group.isEmpty() || group.str() == whole.str();
    // A request number of 0 forces a count although the text is unchanged. It is 0 before the
    // first count, and Show() sets it to 0 again to repeat a count after a lost connection.
    if (tableChanged || whole.str() != wholeWhere_ || wholeRequest_ == 0) {
        wholeWhere_ = whole.str();
        groupWhere_ = groupIsWhole ? QString() : group.str();
        wholeText_ = QStringLiteral("…");
        groupText_ = groupIsWhole ? QString() : QStringLiteral("…");
        // The group is only stored here; Show() requests it when the answer for the whole has
        // come.
        pendingGroup_ = group;
        groupPending_ = !groupIsWhole;
        wholeRequest_ = counter_->Request(table_, whole);
        ShowLabel();
    } else if ((groupIsWhole ? QString() : group.str()) != groupWhere_) {
        groupWhere_ = groupIsWhole ? QString() : group.str();
        groupText_ = groupIsWhole ? QString() : QStringLiteral("…");
        // The group is requested right here, so Show() must not send the older pendingGroup_
        // afterwards.
        groupPending_ = false;
        if (!groupIsWhole)
            groupRequest_ = counter_->Request(table_, group);
        ShowLabel();
    }
}

// Only the latest requests for the whole and for the group are accepted. An answer to an older
// request matches neither number and is dropped, so it cannot overwrite the count of a newer
// condition.
void TSelektionLive::Show(const LiveCountResult& result)
{
    if (!counter_)
        return; // stopped: the dialog is closing
    if (result.request == wholeRequest_) {
        wholeText_ = result.Text();
        failure_ = result.message;
        LA_Treffer->setToolTip(result.message);
        // A server out of reach is asked again after a while, so that the counts come
        // back with the server and not only with the next edit.
        if (result.connectionLost)
            QTimer::singleShot(kCountAgainAfterLostMilliseconds, this, [this, request = wholeRequest_] {
                // If a newer request has gone out during the wait, this repeat is dropped.
                // Otherwise the 0 makes CountIfChanged() ask again for the unchanged condition.
                if (counter_ && wholeRequest_ == request) {
                    wholeRequest_ = 0;
                    RunUserCommand([this] { CountIfChanged(); });
                }
            });
        // The stored group goes out now, whether the whole was counted or failed.
        if (groupPending_) {
            groupPending_ = false;
            groupRequest_ = counter_->Request(table_, pendingGroup_);
        }
    } else if (result.request == groupRequest_) {
        groupText_ = result.Text();
    } else {
        return;
    }
    ShowLabel();
}

// Builds the label from the stored parts, leaving out empty ones. With the default texts, 120 and
// 45 give "Treffer: 120   Gruppe: 45"; a note follows on a line of its own, or stands alone if
// there are no counts.
void TSelektionLive::ShowLabel()
{
    QString line;
    if (!wholeText_.isEmpty())
        line = text(u"Treffer: %1", "selektion_1901", {wholeText_});
    if (wholeText_ == QLatin1String("?") && !failure_.isEmpty()) {
        // The reason in one short line beside the mark; the tooltip keeps all of it.
        const QString reason = failure_.section(QLatin1Char('\n'), 0, 0).simplified();
        line += QStringLiteral(" – ")
            + LA_Treffer->fontMetrics().elidedText(reason, Qt::ElideRight, std::max(LA_Treffer->minimumWidth(), 120));
    }
    if (!groupText_.isEmpty())
        line += QStringLiteral("   ") + text(u"Gruppe: %1", "selektion_1902", {groupText_});
    if (!note_.isEmpty())
        line += (line.isEmpty() ? QString() : QStringLiteral("\n")) + note_;
    LA_Treffer->setText(line);
}

// No value means that the size is unknown, which is not the same as a small table.
std::optional<bool> TSelektionLive::TableIsLarge(const QString& table) const
{
    return counter_ ? counter_->TableIsLarge(table) : std::nullopt;
}

// Returns true if the dialog may accept the selection. The server is asked through AskOnWorker(),
// whose event loop keeps the dialog usable, so the condition may be different when the answer
// arrives. If the check fails or cannot be made, the user decides.
bool TSelektionLive::ConfirmOk()
{
    if (okChecking_)
        return false; // the OK that started the running check goes on with its answer
    OkCheckQuestion question;
    try {
        question = OkCheckQuestionOf(form_.Model());
    } catch (const Exception& e) {
        // A condition that cannot even be turned into a question is treated like a refusal by the
        // server: the user may still take it over.
        return askRefused(e.message());
    }
    if (question.Empty())
        return true;
    const ServerAnswer asked = AskOnWorker(question);
    switch (asked.kind) {
    case ServerAnswer::Kind::Closed:
        return false;
    case ServerAnswer::Kind::NoAnswer:
        return askUnchecked(text(u"Der Datenbankserver antwortet nicht, die Selektion kann nicht geprüft werden.\n\n"
                                 u"Soll sie ungeprüft übernommen werden?",
                                 "selektion_1920"),
                            "selektion_1920");
    case ServerAnswer::Kind::Lost:
        return askUnchecked(text(u"Die Verbindung zum Datenbankserver ist unterbrochen, die Selektion kann nicht "
                                 u"geprüft werden:\n%1\n\nSoll sie ungeprüft übernommen werden?",
                                 "selektion_1918", {asked.message}),
                            "selektion_1918");
    case ServerAnswer::Kind::Failed:
        return askRefused(asked.message);
    case ServerAnswer::Kind::Answered:
        break;
    }
    // An edit made while the server was asked is not what it said yes to: OK again.
    try {
        // Filter, order and tables must all be the same as in the question that was sent. If the
        // question can no longer be built, that counts as a change too.
        const OkCheckQuestion now = OkCheckQuestionOf(form_.Model());
        if (now.where.str() != question.where.str() || now.order.str() != question.order.str()
            || now.from.str() != question.from.str())
            return false;
    } catch (const Exception&) {
        return false;
    }
    const OkCheck check = OkCheckOf(asked.answer, [this](const QString& table) { return TableIsLarge(table); });
    if (check.refused)
        return askRefused(check.message);
    if (check.fullScanNote.isEmpty())
        return true;
    // Said once for this condition; the next OK returns it.
    QString where;
    // The zero character keeps the two texts apart: "ab" with "c" and "a" with "bc" would
    // otherwise give the same key. If the model throws, the key stays empty.
    try {
        where = form_.Model().ReturnedWhereSql().str() + QChar(0) + form_.Model().ReturnedOrderSql().str();
    } catch (const Exception&) {
    }
    // The same condition and order as at the last note: the user has seen it and pressed OK again,
    // so it goes through.
    if (where == noteShownFor_)
        return true;
    noteShownFor_ = where;
    note_ = check.fullScanNote;
    ShowLabel();
    return false;
}

bool TSelektionLive::askRefused(const QString& why)
{
    return askUnchecked(text(u"Der Datenbankserver lehnt die Selektion ab:\n%1\n\nSoll sie trotzdem übernommen werden?",
                             "selektion_1903", {why}),
                        "selektion_1903");
}

// Only a yes gives true; closing the message in another way keeps the dialog open.
bool TSelektionLive::askUnchecked(const QString& question, const char* id)
{
    return ShowError(QStringLiteral("?J_N"), QStringLiteral("Selektion"), Exception(question, QString::fromLatin1(id)))
        == mrYes;
}

// Sends the question to the worker and waits in a local event loop until the run ends, the dialog
// is closed or the time is up. The result says which of these it was, so the caller can choose its
// message.
TSelektionLive::ServerAnswer TSelektionLive::AskOnWorker(const OkCheckQuestion& question)
{
    fb::Worker* worker = form_.Worker();
    if (!worker)
        return {ServerAnswer::Kind::Lost, {}, TextOf(fb::texts::NotConnected)};
    // The lane is created once and kept for later checks. Cancel() on it leaves the lane of the
    // stored-selection check alone.
    if (okLane_ == 0)
        okLane_ = worker->NewLane();
    // While the loop below runs, the user can press OK again; the flag makes that second
    // ConfirmOk() return false.
    const FlagScope busy(okChecking_);
    const QString previousNote = note_;
    note_ = text(u"Die Selektion wird beim Datenbankserver geprüft …", "selektion_1921");
    ShowLabel();
    // Puts the earlier note back on every way out, including the early returns inside the loop.
    const auto restoreNote = qScopeGuard([this, previousNote] {
        note_ = previousNote;
        ShowLabel();
    });
    // The dialog stays responsive meanwhile; a server that does not answer within the
    // bound the host set for its answers is said to be silent.
    const int seconds = TextToInt(Setting(QStringLiteral("VerbindungsZeit"), QStringLiteral("15")));
    // One deadline covers both attempts. With 15 seconds, a connection lost after 10 leaves 5 for
    // the second try. Zero or a negative setting counts as 15.
    const QDeadlineTimer bound(std::chrono::seconds(seconds > 0 ? seconds : 15));
    ServerAnswer lost{ServerAnswer::Kind::Lost, {}, {}};
    // A lost connection is asked once more: the worker attaches again for it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Shared with the job, because the job may still be running when this method has returned
        // after a timeout or a close. The question is copied into the job for the same reason.
        auto answer = std::make_shared<OkCheckAnswer>();
        const int run = worker->Submit(okLane_, [question, answer](fb::WorkerRun& on) { *answer = AskServer(on.Db(), question); });
        std::optional<fb::RunEnd> end;
        bool closed = false;
        QEventLoop wait;
        const QMetaObject::Connection finished =
            connect(worker, &fb::Worker::Finished, &wait, [&end, &wait, run](int done, const fb::RunEnd& e) {
                // The worker reports the end of other runs too, such as counts, so only this run's
                // number may end the wait.
                if (done == run) {
                    end = e;
                    wait.quit();
                }
            });
        connect(&form_, &QDialog::finished, &wait, [&closed, &wait] {
            closed = true;
            wait.quit();
        });
        // The timer is bound to this loop object, so one left over from the first attempt cannot
        // end the second wait. An expired deadline gives 0 and ends the wait at once.
        QTimer::singleShot(int(bound.remainingTime()), &wait, &QEventLoop::quit);
        wait.exec();
        disconnect(finished);
        // Closing is looked at first, so a dialog closed during the wait counts as closed even if
        // an answer has come in as well.
        if (closed || !end) {
            worker->Cancel(okLane_);
            return {closed ? ServerAnswer::Kind::Closed : ServerAnswer::Kind::NoAnswer, {}, {}};
        }
        const QString why = end->serverMessage.isEmpty() ? end->message : GermanServerMessage(end->serverMessage);
        switch (end->outcome) {
        case fb::RunOutcome::Done: return {ServerAnswer::Kind::Answered, *answer, {}};
        case fb::RunOutcome::Failed: return {ServerAnswer::Kind::Failed, {}, why};
        // Leaves the switch and not the method, so the loop makes its second attempt. After that,
        // lost carries the latest reason out.
        case fb::RunOutcome::ConnectionLost: lost.message = why; break;
        }
    }
    return lost;
}

// What the health check asks the server, and its answers once the run has ended.
struct StoredSelectionCheck {
    HealthQuestions questions;
    HealthAnswers answers;
};

// Works as a switch: called while a check is running, it stops that check instead of starting a
// second one.
void TSelektionLive::CheckStoredSelections()
{
    if (checkRun_ != 0) {
        StopSelectionCheck();
        return;
    }
    fb::Database& db = form_.Database();
    fb::Worker* worker = form_.Worker();
    if (!db.Connected() || !worker)
        return;
    // The signals are connected once for each new worker. Connecting them at every check would
    // deliver each progress step and each end several times.
    if (checkWorker_ != worker) {
        checkWorker_ = worker;
        checkLane_ = worker->NewLane();
        connect(worker, &fb::Worker::Counted, this, &TSelektionLive::selectionCheckProgress);
        connect(worker, &fb::Worker::Finished, this, &TSelektionLive::selectionCheckEnded);
    }
    // The file is read and the texts are composed here; only the questions to the
    // server go to the worker, which touches no settings and no texts.
    auto check = std::make_shared<StoredSelectionCheck>();
    try {
        check->questions = ReadHealthQuestions(form_.SelectionFile());
    } catch (const Exception& e) {
        ShowError(QStringLiteral("!O"), QStringLiteral("Selektionen prüfen"), e);
        return;
    }
    // The job holds the same object, so dropping storedCheck_ on a stop does not take the data
    // away from a run that is still working.
    storedCheck_ = check;
    noteBeforeCheck_ = note_;
    checkRun_ = worker->Submit(checkLane_, [check](fb::WorkerRun& run) {
        // The callback passes the progress on as a pair of done and total, which
        // selectionCheckProgress() shows, and its return value tells the questioning whether it
        // may go on.
        check->answers = AskServerAboutSelections(run.Db(), check->questions, [&run](int done, int total) {
            run.CountValues({done, total});
            return !run.Stopped();
        });
    });
    note_ = text(u"Prüfe Selektionen …", "selektion_2665") + QLatin1Char(' ') + text(u"(Esc bricht ab)", "selektion_2666");
    ShowLabel();
}

void TSelektionLive::StopSelectionCheck()
{
    if (checkRun_ == 0)
        return;
    // Cleared before the cancel, so that an end or progress signal still on its way no longer
    // matches and is ignored.
    checkRun_ = 0;
    storedCheck_.reset();
    if (checkWorker_)
        checkWorker_->Cancel(checkLane_);
    // Brings back the note from before the check, which may be the one ConfirmOk() left there.
    note_ = noteBeforeCheck_;
    ShowLabel();
}

void TSelektionLive::selectionCheckProgress(int run, const fb::Counts& values)
{
    // Since 0 stands for no running check, a run number of 0 must not match it. The two values
    // read below have to be present.
    if (run == 0 || run != checkRun_ || values.size() < 2)
        return;
    note_ = text(u"Prüfe Selektion %1 von %2 …", "selektion_1904", {QString::number(values[0]), QString::number(values[1])})
        + QLatin1Char(' ') + text(u"(Esc bricht ab)", "selektion_2666");
    ShowLabel();
}

// Takes the result over from the worker's run. Ends of other runs, and of a check already stopped,
// are ignored.
void TSelektionLive::selectionCheckEnded(int run, const fb::RunEnd& end)
{
    if (run == 0 || run != checkRun_)
        return;
    // Moved into a local pointer, and the members are reset before any message appears, so a new
    // check can start with clear state while this report still holds its own data.
    const std::shared_ptr<StoredSelectionCheck> check = std::move(storedCheck_);
    checkRun_ = 0;
    note_ = noteBeforeCheck_;
    ShowLabel();
    if (end.outcome != fb::RunOutcome::Done) {
        // The server failed or went away.
        ShowError(QStringLiteral("!O"), QStringLiteral("Selektionen prüfen"),
                  Exception(fb::RunEndMessage(end)));
        return;
    }
    // The answers are read only here, after the run has reported its end, when the worker no
    // longer writes to them.
    const HealthReport report = ComposeHealthReport(check->questions, check->answers);
    if (report.Healthy()) {
        ShowError(QStringLiteral("*O"), QStringLiteral("Selektionen prüfen"),
                  Exception(text(u"Alle %1 Selektionen passen zur Datenbank.", "selektion_1905",
                                 {QString::number(report.selections)}),
                            QStringLiteral("selektion_1905")));
        return;
    }
    QStringList lines;
    for (const HealthProblem& problem : report.problems)
        lines << problem.Text();
    ShowError(QStringLiteral("!O"), QStringLiteral("Selektionen prüfen"),
              Exception(HealthReportHeading(report) + QStringLiteral(":\n\n") + lines.join(QLatin1Char('\n')),
                        QStringLiteral("selektion_1906")));
}
