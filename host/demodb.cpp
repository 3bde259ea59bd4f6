// demodb: builds the embedded demo database from the db/ scripts and, when asked,
// a demo selection file with a few stored selections over its tables.
//   demodb PATH [SELECTIONS]   creates each file unless it exists already

#include "basis/BasisDefs.h"
#include "basis/DateTime.h"
#include "basis/Exceptions.h"
#include "db/DbScripts.h"
#include "platform/fbclient/DatabaseBuilder.h"
#include "selection/NodeTable.h"
#include "selection/SelectionModel.h"

#include <QCoreApplication>
#include <QFileInfo>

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
    demo.Write(path);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
    } catch (const Exception& e) {
        // The message and the server's own text below it.
        std::fprintf(stderr, "demodb: %s\n", e.what());
        return 1;
    }
    return 0;
}
