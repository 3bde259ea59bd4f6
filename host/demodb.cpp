// demodb: builds the embedded demo database from the db/ scripts and, when asked,
// a demo selection file with a few stored selections over its tables and, beside
// it, the lookup dialog's definition file Grids/Kunden.GBTN that one of them uses.
//   demodb PATH [SELECTIONS]   creates each file unless it exists already

#include "basis/BasisDefs.h"
#include "basis/DateTime.h"
#include "basis/Exceptions.h"
#include "basis/TextIds.h"
#include "controls/sGridBtn.h"
#include "data/sTable.h"
#include "db/DbScripts.h"
#include "forms/sGrid.h"
#include "forms/sGridColumns.h"
#include "platform/fbclient/DatabaseBuilder.h"
#include "selection/NodeTable.h"
#include "selection/SelectionModel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>

#include <cstdio>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

const QStringList demoFieldList = {
    u("Kundennr=KUNDEN.KDNR Integer"), u("Name=KUNDEN.NAME Char"),     u("Vorname=KUNDEN.VORNAME Char"),
    u("PLZ=KUNDEN.PLZ Char"),          u("Ort=KUNDEN.ORT Char"),       u("Land=KUNDEN.LAND Char"),
    u("Umsatz=KUNDEN.UMSATZ Float"),   u("Bonität=KUNDEN.BONITAET Integer"), u("Telefon=KUNDEN.TELEFON Char"),
};

// Builds trees the way the editor's commands do and stores them in the list.
class DemoSelections {
public:
    DemoSelections() { model_.FieldList.SetLines(demoFieldList); }

    void Begin()
    {
        model_.NewTree();
        model_.AddNode(0, model_.SettingsGroupId, u("Etiketten je Adresse"), u("Etiketten"), u("1"), u("NEIN"));
    }
    int Condition(int parent, const QString& label, const QString& value)
    {
        model_.AddNode(model_.NextConditionKey, parent, label, QString::number(model_.NextConditionKey), value, u("NEIN"));
        ++model_.NextConditionKey;
        model_.ApplyPrefixes();
        return model_.NodeTable().FieldByName(NodeFields::ID)->AsInteger();
    }
    void Sort(const QString& alias, const QString& direction)
    {
        model_.AddNode(model_.NextSortKey, model_.SortGroupId, alias, QString::number(model_.NextSortKey), direction,
                       u("NEIN"));
        ds::MemTable& nodes = model_.NodeTable();
        nodes.Edit();
        nodes.FieldByName(NodeFields::Button)->SetAsString(u("2"));
        nodes.FieldByName(NodeFields::Liste)->SetAsString(u("steigend\r\nfallend"));
        nodes.Post();
        ++model_.NextSortKey;
    }
    void Store(const QString& name, double daysAgo)
    {
        ds::MemTable& list = model_.SelectionList();
        model_.SavingQuietly = true;
        list.Append();
        list.FieldByName(SelectionFields::Bezeichnung)->SetAsString(name);
        model_.SaveCurrentSelection();
        list.FieldByName(SelectionFields::AendDatum)->SetAsDateTime(int(Now()) - daysAgo + 0.4);
        list.FieldByName(SelectionFields::AendBed)->SetAsString(u("Demo"));
        list.Post();
        model_.SavingQuietly = false;
    }
    // A setting whose value is picked in the lookup dialog of a definition file.
    void LookupSetting(const QString& label, const QString& field, const QString& value, const QString& dialog)
    {
        model_.AddNode(0, model_.SettingsGroupId, label, field, value, u("NEIN"));
        ds::MemTable& nodes = model_.NodeTable();
        nodes.Edit();
        nodes.FieldByName(NodeFields::Button)->SetAsString(u("5"));
        nodes.FieldByName(NodeFields::Liste)->SetAsString(u("Dialog=") + dialog + u("\r\nStart=") + field
                                                          + u("=\r\nReturn=") + field + u("=") + field);
        nodes.Post();
    }
    int Conditions() const { return model_.ConditionGroupId; }
    void Write(const QString& path) { model_.SaveSelectionsXml(path, u("Selektion"), model_.SelectionList()); }

private:
    TSelectionModel model_;
};

void WriteDemoSelections(const QString& path)
{
    DemoSelections demo;
    demo.Begin();
    demo.Sort(u("Name"), u("steigend"));
    demo.Store(u("Alle Adressen"), 30);

    demo.Begin();
    demo.Condition(demo.Conditions(), u("Ort ="), u("Köln"));
    demo.Condition(demo.Conditions(), u("Ort ="), u("Bonn"));
    demo.Sort(u("PLZ"), u("steigend"));
    demo.Sort(u("Name"), u("steigend"));
    demo.Store(u("Köln und Bonn"), 12);

    demo.Begin();
    const int umsatz = demo.Condition(demo.Conditions(), u("Umsatz >="), u("5000"));
    demo.Condition(umsatz, u("Bonität <="), u("2"));
    demo.Sort(u("Umsatz"), u("fallend"));
    demo.Store(u("Gute Kunden"), 3);

    demo.Begin();
    demo.Condition(demo.Conditions(), u("Land <>"), u("D"));
    demo.Condition(demo.Conditions(), u("PLZ beginnt"), u("5"));
    demo.Sort(u("Land"), u("steigend"));
    demo.Sort(u("Ort"), u("steigend"));
    demo.Store(u("Ausland und PLZ 5"), 1);

    // Every kind of value dialog: the lookup grid for the customer, the pick list of
    // a column's values for the conditions.
    demo.Begin();
    demo.LookupSetting(u("Kunde"), u("KDNR"), u("29"), u("Kunden"));
    demo.Condition(demo.Conditions(), u("Name beginnt"), u("Mei"));
    demo.Condition(demo.Conditions(), u("Ort ="), u("Köln"));
    demo.Sort(u("Name"), u("steigend"));
    demo.Store(u("Kunde aus der Liste"), 0);
    demo.Write(path);
}

// The customer lookup, written by the lookup dialog itself so that it always reads
// what it finds.
void WriteCustomerLookup(const QString& path)
{
    auto form = TsForm::Create<TFGridButton>(nullptr);
    form->setWindowTitle(u("Kunden"));
    form->TA_1->SetSQLText(u("select KDNR, NAME, VORNAME, PLZ, ORT from KUNDEN"));
    form->GR_1->Columns()->clear();
    const struct {
        const char* field;
        const char* title;
    } columns[] = {{"KDNR", "Kundennr"}, {"NAME", "Name"}, {"VORNAME", "Vorname"}, {"PLZ", "PLZ"}, {"ORT", "Ort"}};
    for (const auto& column : columns) {
        TsGridColumn* added = form->GR_1->Columns()->Add();
        added->SetFieldName(u(column.field));
        added->Title()->SetCaption(u(column.title));
    }
    form->resize(600, 420);
    // The controls' places as they show (the form itself is never shown).
    if (QLayout* arrangement = form->layout())
        arrangement->activate();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!form->SaveMask(path))
        throw ErrorById(u("Die Datei %1 kann nicht geschrieben werden."), u("demodb_1"), {path});
}

} // namespace

int main(int argc, char** argv)
{
    // The definition file is written by a form that is never shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: demodb PATH [SELECTIONS]\n");
        return 2;
    }
    BasisInitialize();
    const QString path = QString::fromLocal8Bit(argv[1]);
    try {
        if (!QFileInfo::exists(path)) {
            fb::DatabaseBuilder builder(path);
            for (const QString& script : DemoDatabaseScripts())
                builder.AddScriptFile(script);
            builder.Build();
            std::printf("demodb: created %s\n", qPrintable(path));
        }
        if (argc == 3 && !QFileInfo::exists(QString::fromLocal8Bit(argv[2]))) {
            WriteDemoSelections(QString::fromLocal8Bit(argv[2]));
            std::printf("demodb: created %s\n", argv[2]);
        }
        // The client directory of the demo is the selection file's.
        const QString lookup =
            argc == 3 ? QFileInfo(QString::fromLocal8Bit(argv[2])).dir().filePath(u("Grids/Kunden.GBTN")) : QString();
        if (!lookup.isEmpty() && !QFileInfo::exists(lookup)) {
            WriteCustomerLookup(lookup);
            std::printf("demodb: created %s\n", qPrintable(lookup));
        }
    } catch (const Exception& e) {
        // The message and the server's own text below it.
        std::fprintf(stderr, "demodb: %s\n", e.what());
        return 1;
    }
    return 0;
}
