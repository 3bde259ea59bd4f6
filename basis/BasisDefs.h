#pragma once
// The process-wide settings registry. Created when the library loads
// (BasisInitialize) and freed when it unloads (BasisFinalize).

#include "basis/Color.h"
#include "basis/DateTime.h"
#include "basis/NameValueList.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>

namespace ds { class DataSet; }
namespace fb { class Database; }

struct ServiceRequest {
    QObject* component = nullptr;
    QObject* persistent = nullptr;
    ds::DataSet* dataSet = nullptr;
    QString name;
    bool flag = false;
    QString start, defaultValue, returnValue, filter, zusatz;
};

class TBasisDefs {
public:
    TBasisDefs();
    ~TBasisDefs();
    TBasisDefs(const TBasisDefs&) = delete;
    TBasisDefs& operator=(const TBasisDefs&) = delete;

    // Focus colouring state; QPointer clears itself when the control is freed.
    QPointer<QObject> HighlightedControl;
    QPointer<QObject> HighlightedForm;
    NameValueList SettingList;
    std::function<void(const ServiceRequest&, QString& result)> OnService;
    std::function<void(QObject* form, QObject* control)> OnControlFocus;
    fb::Database* CurrentDatabase = nullptr; // not owned; whoever frees it clears the slot
    TColor SavedColor = 0;

    QString GetValue(const QString& name) const;
    void SetValue(const QString& name, const QString& value);
    int GetInt(const QString& name) const;
    void SetInt(const QString& name, int value);
    TDateTime GetDate(const QString& name) const;
    void SetDate(const QString& name, TDateTime value);

    // Created empty on first request; the registry owns it.
    NameValueList& NamedList(const QString& name);
    QString ListValue(const QString& listName, const QVariant& key, int index);
    QString RequestService(const ServiceRequest& request, QString& result);

private:
    void writeCreationFacts();
    std::map<QString, std::unique_ptr<NameValueList>> namedLists_; // keyed by upper-case name
};

// The registry of the loaded library; valid between BasisInitialize and BasisFinalize.
extern TBasisDefs* BasisDefs;

// Sets the library date formats and creates the registry (idempotent).
void BasisInitialize();
void BasisFinalize();
