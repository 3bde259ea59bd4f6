#include "basis/BasisDefs.h"

#include "basis/Codec.h"
#include "basis/Names.h"
#include "basis/TextHelpers.h"
#include "basis/TextIds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <filesystem>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <dlfcn.h>
#endif

TBasisDefs* BasisDefs = nullptr;

namespace {

// The translation of an id from the list "SprachDatei" while a language is set: id,
// A6, anything, A6, the text, optionally FF and anything. Only the first line of the
// id counts.
QString translationOf(const QString& id)
{
    if (BasisDefs == nullptr || BasisDefs->GetValue(QStringLiteral("Sprache")).isEmpty())
        return {};
    const NameValueList& list = BasisDefs->NamedList(QStringLiteral("SprachDatei"));
    for (const QString& line : list.lines()) {
        if (!SameName(TextBefore(line, FieldMark), id))
            continue;
        return TextBefore(FieldAt(line, 2, FieldMark, false), RecordMark);
    }
    return {};
}

// The executable of the host process, not this library.
QString hostExecutablePath()
{
#if defined(__linux__)
    std::error_code error;
    // The overload with an error code does not throw, so a failed read falls through to Qt. This
    // path also works while no application object exists yet, which applicationFilePath() needs.
    const std::filesystem::path target = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        return QString::fromStdString(target.string());
#endif
    return QCoreApplication::applicationFilePath();
}

// The file this code was linked into: the shared library in the host, the test
// executable in tests. Asked of the loader by the address of one of our functions.
QString libraryFilePath()
{
#if defined(__unix__) || defined(__APPLE__)
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&hostExecutablePath), &info) != 0 && info.dli_fname != nullptr)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
#endif
    return {};
}

QString withTrailingSeparator(const QString& dir)
{
    return dir.endsWith(QDir::separator()) ? dir : dir + QDir::separator();
}

} // namespace

TBasisDefs::TBasisDefs() { writeCreationFacts(); }

TBasisDefs::~TBasisDefs() = default;

void TBasisDefs::writeCreationFacts()
{
    SetValue(QStringLiteral("StdHighColor"), ColorToText(clLime));
    // A fallback that the project version overwrites further down when ZADU_VERSION is defined.
    SetValue(QStringLiteral("PROGVERSION"), QStringLiteral("1.0"));
    const QFileInfo exe(hostExecutablePath());
    if (!exe.fileName().isEmpty()) {
        SetValue(QStringLiteral("ProgName"), exe.completeBaseName().toUpper());
        SetValue(QStringLiteral("ExePath"), withTrailingSeparator(QDir::toNativeSeparators(exe.absolutePath())));
        SetValue(QStringLiteral("ExeName"), exe.fileName());
    }
    SetValue(QStringLiteral("Sprache"), QStringLiteral("DEU"));
    SetValue(QStringLiteral("RechnerName"), QSysInfo::machineHostName());
    const QFileInfo library(libraryFilePath());
    if (!library.filePath().isEmpty() && library.exists())
        SetValue(QStringLiteral("ProgDatum"),
                 FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), FromQDateTime(library.lastModified())));
    // The version block of the Windows file is stood in for by the project version.
#ifdef ZADU_VERSION
    SetValue(QStringLiteral("PROGVERSION"), QStringLiteral(ZADU_VERSION));
    SetValue(QStringLiteral("ProductVersion"), QStringLiteral(ZADU_VERSION));
#endif
}

QString TBasisDefs::GetValue(const QString& name) const { return SettingList.value(name); }

void TBasisDefs::SetValue(const QString& name, const QString& value) { SettingList.setValue(name, value); }

int TBasisDefs::GetInt(const QString& name) const { return TextToInt(GetValue(name)); }

void TBasisDefs::SetInt(const QString& name, int value) { SetValue(name, QString::number(value)); }

TDateTime TBasisDefs::GetDate(const QString& name) const { return TextToDateTime(GetValue(name)); }

void TBasisDefs::SetDate(const QString& name, TDateTime value) { SetValue(name, DateTimeToStr(value)); }

NameValueList& TBasisDefs::NamedList(const QString& name)
{
    // Upper-casing the key makes "Orders" and "ORDERS" the same list. operator[] leaves a null
    // slot for a new name, which is filled before it is dereferenced.
    std::unique_ptr<NameValueList>& list = namedLists_[name.toUpper()];
    if (!list)
        list = std::make_unique<NameValueList>();
    return *list;
}

QString TBasisDefs::ListValue(const QString& listName, const QVariant& key, int index)
{
    // An unknown list name creates an empty list here, which is why the method is not const. A
    // negative index asks for the whole value, any other for one of its comma-separated fields.
    const QString value = NamedList(listName).value(VarToStr(key));
    if (index < 0)
        return value;
    return FieldAt(value, index, QLatin1Char(','), true);
}

QString TBasisDefs::RequestService(const ServiceRequest& request, QString& result)
{
    // Clearing first means that a request without a handler, or one the handler leaves alone,
    // answers with an empty text and not with the caller's old one.
    result.clear();
    if (OnService)
        OnService(request, result);
    return result;
}

void BasisInitialize()
{
    if (BasisDefs == nullptr)
        BasisDefs = new TBasisDefs();
    SetTranslationLookup(&translationOf);
}

void BasisFinalize()
{
    SetTranslationLookup(nullptr);
    delete BasisDefs;
    BasisDefs = nullptr;
}
