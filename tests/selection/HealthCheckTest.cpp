// The health check of stored selections against a database whose schema moved on:
// a renamed column, a changed type, a value that is no date; and a healthy file.
// The check writes neither the file nor the database.

#include "selection/HealthCheck.h"
#include "basis/Exceptions.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/selection/SelectionDbTestUtil.h"
#include "tests/support/SettingsGuard.h"
#include "basis/TextIds.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

using namespace seltest;

namespace {

// Today's schema: ORT was renamed, TELEFON became a number (the fill procedure and
// the index that name them go first).
const char* const kMovedOn = R"(
drop procedure DEMO_FILL_KUNDEN;
drop index KUNDEN_ORT_UPPER;
alter table KUNDEN alter column ORT to WOHNORT;
alter table KUNDEN drop TELEFON;
alter table KUNDEN add TELEFON integer;
)";

using Builder = std::function<void(TSelectionModel&)>;

// A selection file with one stored selection per builder, over the demo field list
// and a telephone field.
QString writeFile(const QString& path, const QList<QPair<QString, Builder>>& selections)
{
    // Each selection is built in a tree model of its own, and only its definition goes to the
    // writer, so node numbers of one selection do not depend on the others.
    QStringList fields = demoKundenFields();
    // Listed as Char, which fits the demo schema but not the changed one, where TELEFON is an
    // integer.
    fields << u("Telefon=KUNDEN.TELEFON Char");
    TSelectionModel writer;
    writer.FieldList.SetLines(fields);
    for (const auto& [name, build] : selections) {
        TSelectionModel tree;
        tree.FieldList.SetLines(fields);
        // The builders hang their nodes under ConditionGroupId, so the tree must exist before they
        // run.
        tree.NewTree();
        build(tree);
        appendSelection(writer, name, definitionOf(tree));
    }
    writer.SaveSelectionsXml(path, u("Selektion"), writer.SelectionList());
    return path;
}

QByteArray digest(const QString& path)
{
    QFile file(path);
    // EXPECT and not ASSERT, because ASSERT returns without a value and is limited to void
    // functions.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

TEST(HealthCheck, ProblemsAreListedPerSelectionWithTheirNode)
{
    TestDatabase movedOn(QString::fromLatin1(kMovedOn));
    QTemporaryDir dir;
    // Filled by the builders while writeFile runs, so they hold the node numbers before the report
    // is compared.
    int ortNode = 0, telefonNode = 0, dateNode = 0;
    const QString file = writeFile(
        dir.filePath(u("kunden.sel")),
        {{u("Nach Ort"), [&](TSelectionModel& m) { ortNode = addCondition(m, m.ConditionGroupId, u("Ort ="), u("Berlin")); }},
         {u("Telefon"), [&](TSelectionModel& m) {
              telefonNode = addCondition(m, m.ConditionGroupId, u("Telefon BEGINNT"), u("030"));
          }},
         {u("Geburtstag"), [&](TSelectionModel& m) {
              const int nr = addCondition(m, m.ConditionGroupId, u("Nr >"), u("10"));
              // There is no 31 February. The node is a child of the sound Nr condition, so the
              // report must name the child and not its parent.
              dateNode = addCondition(m, nr, u("UND Geburtstag ="), u("31.02.1970"));
          }},
         {u("Gesund"), [](TSelectionModel& m) {
              addCondition(m, m.ConditionGroupId, u("Name BEGINNT"), u("m"));
              addSort(m, u("Nr"), u("fallend"));
          }}});
    // Taken after writing and before the check, so that a difference at the end can only come from
    // the check.
    const QByteArray before = digest(file);

    const HealthReport report = CheckSelectionHealth(movedOn.Db(), file);
    EXPECT_EQ(report.selections, 4);
    QStringList lines;
    for (const HealthProblem& p : report.problems)
        lines << p.Line();
    // Four selections but three problems: Gesund uses only untouched columns. The telephone field
    // is reported with the condition that uses it and not a second time under the field list. The
    // loop below reads three entries, hence ASSERT.
    ASSERT_EQ(report.problems.size(), 3u) << lines.join(u("\n")).toStdString();

    struct Expected {
        const char* selection;
        int node;
        const char* part;
    };
    // The order is that of the selections in the file.
    const Expected expected[] = {{"Nach Ort", ortNode, "Die Spalte ORT gibt es in der Tabelle KUNDEN nicht"},
                                 {"Telefon", telefonNode, "ist vom Typ Zahl"},
                                 {"Geburtstag", dateNode, "31.02.1970"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(report.problems[i].selection, u(expected[i].selection));
        EXPECT_EQ(report.problems[i].nodeId, expected[i].node);
        EXPECT_TRUE(report.problems[i].message.contains(u(expected[i].part))) << lines[int(i)].toStdString();
    }
    // A line carries the selection, the node number and the node's label, so a user can find the
    // place in the tree.
    EXPECT_TRUE(lines[0].startsWith(u("Selektion \"Nach Ort\", Knoten %1 (Ort =): ").arg(ortNode)))
        << lines[0].toStdString();
    EXPECT_EQ(digest(file), before);
}

TEST(HealthCheck, HealthyFileAndUnusedBrokenField)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath(u("gut.sel")),
                                   {{u("Alle"), [](TSelectionModel&) {}},
                                    {u("Berlin"), [](TSelectionModel& m) {
                                         const int a = addCondition(m, m.ConditionGroupId, u("Ort ="), u("Berlin"));
                                         addCondition(m, a, u("UND Geburtstag >"), u("1.1.1960"));
                                         addCondition(m, m.ConditionGroupId, u("ODER Umsatz >="), u("100,5"));
                                     }}});
    // The shared database has the unchanged demo schema, where TELEFON is still text and ORT
    // exists.
    const HealthReport healthy = CheckSelectionHealth(TestDatabase::Shared().Db(), file);
    // The first problem is read only if there is one; streaming problems[0] of an empty list would
    // be undefined.
    EXPECT_TRUE(healthy.Healthy()) << (healthy.problems.empty() ? "" : healthy.problems[0].Line().toStdString());
    EXPECT_EQ(healthy.selections, 2);

    // Against today's schema the file's telephone field is broken although no
    // selection uses it: it is listed once, under the field list.
    TestDatabase movedOn(QString::fromLatin1(kMovedOn));
    const HealthReport report = CheckSelectionHealth(movedOn.Db(), file);
    QStringList lines;
    for (const HealthProblem& p : report.problems)
        lines << p.Line();
    // One line is the unused telephone field. The other comes from the Berlin selection, whose Ort
    // condition names the renamed column; the selection without conditions adds nothing.
    EXPECT_EQ(lines.size(), 2) << lines.join(u("\n")).toStdString();
    EXPECT_TRUE(lines.contains(u("Feldliste, Feld \"Telefon\": Die Spalte KUNDEN.TELEFON ist vom Typ Zahl, die "
                                 "Feldliste nennt CHAR")))
        << lines.join(u("\n")).toStdString();
}

// A range or a list converts when each of its values does; a relative date always
// does; a range without two values or a day count out of bounds is a problem too.
TEST(HealthCheck, RangesListsAndRelativeDatesConvertPartByPart)
{
    QTemporaryDir dir;
    struct Case {
        const char* label;
        const char* value;
        const char* problemPart; // nullptr: healthy
        const char* stored = nullptr; // the value the file holds, when saving refuses `value`
    };
    const Case cases[] = {
        {"Geburtstag zwischen", "heute-3;Monatsanfang+1M", nullptr},
        {"Geburtstag >=", "Quartalsanfang-1J", nullptr},
        {"Geburtstag jahrestag_in", "14", nullptr},
        {"NICHT Nr eine_von", "1;2;3", nullptr},
        {"Ort keine_von", "Berlin;\"Bad; Tölz\"", nullptr},
        // The field is named, the value once.
        {"Geburtstag zwischen", "1.1.1960;kein Datum", "passt nicht zum Feld Geburtstag: Der Wert \"kein Datum\" lässt sich nicht"},
        {"Nr eine_von", "1;x", "passt nicht zum Feld Nr: Der Wert \"x\" lässt sich nicht"},
        // Saving refuses these values, so the file is edited the way another program would.
        {"Nr zwischen", "4711;4712", "zwei Werte", "4711"},
        {"Geburtstag jahrestag_in", "333", "zwischen 0 und 366", "3333"},
    };
    for (const Case& c : cases) {
        const QString file = writeFile(dir.filePath(u("wort.sel")), {{u("Wort"), [&](TSelectionModel& m) {
                                                                         addCondition(m, m.ConditionGroupId, u(c.label),
                                                                                      u(c.value));
                                                                     }}});
        if (c.stored) {
            QFile edited(file);
            ASSERT_TRUE(edited.open(QIODevice::ReadWrite));
            const QByteArray text = edited.readAll().replace(c.value, c.stored);
            edited.resize(0);
            edited.write(text);
        }
        const HealthReport report = CheckSelectionHealth(TestDatabase::Shared().Db(), file);
        if (!c.problemPart) {
            EXPECT_TRUE(report.Healthy()) << c.label << " " << c.value << ": " << report.problems[0].Line().toStdString();
            continue;
        }
        ASSERT_EQ(report.problems.size(), 1u) << c.label << " " << c.value;
        EXPECT_TRUE(report.problems[0].message.contains(u(c.problemPart)))
            << c.label << " " << c.value << ": " << report.problems[0].Line().toStdString();
    }
}

std::atomic<int> lookupsOffTheWindowsThread{0};

// One translated text, and a count of every lookup made on another thread.
QString countingLookup(const QString& id)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        ++lookupsOffTheWindowsThread;
    return id == u("selektion_1911") ? u("Column %1 missing in %2") : QString();
}

// The server's part gets the questions and an attachment only: run on a thread of
// its own while this thread writes the registry, it reads no setting and no
// translation, even where the server refuses a value (a date in a form only the
// server reads); the texts are composed here
// afterwards, translated, and are otherwise those of the check in one call.
TEST(HealthCheck, TheServerPartRunsOnAnotherThreadWithoutTheRegistry)
{
    TestDatabase movedOn(QString::fromLatin1(kMovedOn));
    QTemporaryDir dir;
    const QString file = writeFile(
        dir.filePath(u("kunden.sel")),
        {{u("Nach Ort"), [](TSelectionModel& m) { addCondition(m, m.ConditionGroupId, u("Ort ="), u("Berlin")); }},
         {u("Geburtstag"), [](TSelectionModel& m) {
              addCondition(m, m.ConditionGroupId, u("Geburtstag ="), u("1970-02-31"));
          }},
         {u("Gesund"), [](TSelectionModel& m) {
              addCondition(m, m.ConditionGroupId, u("Name BEGINNT"), u("m"));
              addSort(m, u("Nr"), u("fallend"));
          }}});
    const HealthReport together = CheckSelectionHealth(movedOn.Db(), file);
    ASSERT_EQ(together.problems.size(), 3u); // Ort, the date, and the unused telephone field

    struct RegistryLookupBack {
        ~RegistryLookupBack() { BasisInitialize(); }
    } lookupBack;
    SetTranslationLookup(&countingLookup);
    lookupsOffTheWindowsThread = 0;
    const HealthQuestions questions = ReadHealthQuestions(file);
    HealthAnswers answers;
    std::exception_ptr failure;
    std::atomic<bool> asked{false};
    std::thread server([&] {
        try {
            answers = AskServerAboutSelections(movedOn.Db(), questions);
        } catch (...) {
            failure = std::current_exception();
        }
        asked = true;
    });
    SettingsGuard written{{u("HealthCheckTestSetting")}};
    for (int i = 0; !asked; ++i)
        BasisDefs->SetValue(u("HealthCheckTestSetting"), QString::number(i));
    server.join();
    ASSERT_FALSE(failure);
    EXPECT_EQ(lookupsOffTheWindowsThread.load(), 0);

    const HealthReport split = ComposeHealthReport(questions, answers);
    EXPECT_EQ(split.selections, together.selections);
    ASSERT_EQ(split.problems.size(), together.problems.size());
    EXPECT_TRUE(split.problems[0].message.startsWith(u("Column ORT missing in KUNDEN")))
        << split.problems[0].Line().toStdString();
    for (std::size_t i = 1; i < split.problems.size(); ++i)
        EXPECT_EQ(split.problems[i].Line(), together.problems[i].Line());
    EXPECT_TRUE(split.problems[1].message.contains(u("1970-02-31"))) << split.problems[1].Line().toStdString();
}

TEST(HealthCheck, AMissingOrForeignFileIsAnErrorWithItsTextId)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString foreign = dir.filePath(u("anders.sel"));
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<ANDERS>\r\n</ANDERS>");
    file.close();
    struct Case {
        QString path;
        const char* id;
        const char* contains;
    };
    const Case cases[] = {
        {u("/nonexistent/x.sel"), "selektion_2660", "Selektionsdatei '/nonexistent/x.sel' nicht gefunden"},
        {foreign, "selektion_236", "unbekanntes Format"},
    };
    for (const Case& c : cases) {
        try {
            CheckSelectionHealth(TestDatabase::Shared().Db(), c.path);
            ADD_FAILURE() << "no error for " << c.path.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.id(), u(c.id)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(u(c.contains))) << e.message().toStdString();
        }
    }
}

TEST(HealthCheck, TheHeadingCountsInGerman)
{
    struct Case {
        int problems, selections;
        const char* heading;
    };
    const Case cases[] = {
        {1, 1, "1 Problem in 1 Selektion"},
        {2, 1, "2 Probleme in 1 Selektion"},
        {1, 3, "1 Problem in 3 Selektionen"},
        {5, 2, "5 Probleme in 2 Selektionen"},
    };
    for (const Case& c : cases) {
        HealthReport report;
        report.selections = c.selections;
        report.problems.resize(size_t(c.problems));
        EXPECT_EQ(HealthReportHeading(report), u(c.heading));
    }
    // A node is named by its label.
    const HealthProblem problem{u("Kunden"), 9, u("Ort ="), u("kaputt")};
    EXPECT_EQ(problem.Text(), u("Selektion \"Kunden\", \"Ort =\": kaputt"));
}

} // namespace
