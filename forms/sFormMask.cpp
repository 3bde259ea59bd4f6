// TsForm: mask files and the form's language file.

#include "forms/sForm.h"
#include "forms/sProper.h"

#include "basis/BasisDefs.h"
#include "basis/Exceptions.h"
#include "basis/FlagScope.h"
#include "basis/MsgBox.h"
#include "basis/Names.h"
#include "basis/WholeFile.h"
#include "platform/stream/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString setting(const char* name) { return BasisDefs->GetValue(QString::fromLatin1(name)); }

QString underMaskDirectory(const QString& base, const QString& name)
{
    return QDir(QDir(base).filePath(QStringLiteral("Masken"))).filePath(name);
}

bool hasDirectory(const QString& name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || QDir::isAbsolutePath(name);
}

// The value of the first "Version = ..." line, apostrophes removed; empty when none.
QString versionOfMask(const QString& text)
{
    for (const QString& line : stream::SplitLines(text)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0 && SameName(line.left(equals).trimmed(), QLatin1String("Version")))
            return line.mid(equals + 1).remove(QLatin1Char('\'')).trimmed();
    }
    return {};
}

// The mask is written whole at the end; this finds out first whether the file
// can be made at all, so that nothing is written beside it when it cannot.
void checkCanCreate(const QString& fileName)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    CheckWholeFileWritable(fileName);
}

// The language file that goes with a mask file: its name with "." + Sprache
// before the extension, under ExePath + "Sprachen".
QString languageFileOfMask(const QString& maskFile)
{
    const QFileInfo mask(maskFile);
    QString name = mask.completeBaseName() + QLatin1Char('.') + setting("Sprache");
    if (!mask.suffix().isEmpty())
        name += QLatin1Char('.') + mask.suffix();
    return QDir(QDir(setting("ExePath")).filePath(QStringLiteral("Sprachen"))).filePath(name);
}

} // namespace

bool TsReader::error(const stream::ReadProblem& problem)
{
    // Yes (abort) makes the read fail; any other answer steps over the item.
    return MsgBox(QStringLiteral("!JN"), QStringLiteral("READER"), QStringLiteral("%s.\\n\\nAbbrechen?"),
                  QStringLiteral("sform_99"), {problem.message}, 0)
        != mrYes;
}

QString TsForm::findMaskFile(const QString& maskName) const
{
    QString name = maskName;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".txt");
    if (hasDirectory(name))
        return name;
    const QString clientMask = underMaskDirectory(setting("MandPfad"), name);
    if (QFileInfo::exists(clientMask))
        return clientMask;
    return underMaskDirectory(setting("ExePath"), name);
}

bool TsForm::LoadMask(QWidget* /*owner: the form's parent, given at construction*/, const QString& maskName)
{
    const QString path = findMaskFile(maskName);
    if (!QFileInfo(path).isFile()) {
        MsgBox(QStringLiteral("!"), setting("ProgTitle"), QStringLiteral("Maskendatei \"%s\" wurde nicht gefunden."),
               QStringLiteral("sform_365"), {path}, 0);
        return false;
    }
    LoadingMask = true;
    MaskName = QFileInfo(path).absoluteFilePath();
    return readMask(MaskName);
}

bool TsForm::readMask(const QString& path)
{
    try {
        const QString text = stream::ReadAnsiTextFile(path);
        Version = versionOfMask(text);
        TsReader reader(this);
        reader.read(text);
    } catch (const Exception& error) {
        return giveUpMask(path, error.message());
    } catch (const std::exception& error) {
        return giveUpMask(path, QString::fromLocal8Bit(error.what()));
    }
    // A mask keeps the form's size; where it opens is left to the dialog (centred).
    setAttribute(Qt::WA_Moved, false);
    // Loaded belongs to the reading: it still sees the mask being loaded.
    LoadingMask = false;
    {
        const FlagScope loading(LoadingMask);
        Loaded();
    }
    hide();
    return true;
}

bool TsForm::giveUpMask(const QString& path, const QString& why)
{
    LoadingMask = false;
    const int answer = MsgBox(
        QStringLiteral("?JN"), setting("ProgTitle"),
        QStringLiteral("Maskendatei \"%s\" kann nicht geladen werden!\\nFehlerText : %s\\nStandardmaske starten?"),
        QStringLiteral("sform_440"), {path, why}, 1);
    // Both answers end in the built-in layout, so what was read of the mask goes
    // first: no component may exist twice. MaskName keeps the failed path.
    freeOwnedComponents();
    if (answer == mrYes)
        hide();
    Zoom = 100;
    Version.clear();
    return false;
}

bool TsForm::SaveMask(const QString& fileName)
{
    checkCanCreate(fileName);
    freeOwnedForms();
    if (setting("CanLoadSprache") != QLatin1String("0")) {
        // The language file keeps the texts as they are on screen, the mask the layout's own.
        SaveLanguage(languageFileOfMask(fileName), false, false);
        restoreLayoutTexts();
    }
    stream::WriteAnsiTextFile(fileName, stream::WriteComponent(this));

    MaskName = QFileInfo(fileName).absoluteFilePath();
    LoadLanguage(MaskName);
    BuildSystemMenu();
    if (OnMaskChanged)
        OnMaskChanged(this);
    return true;
}

void TsForm::restoreLayoutTexts()
{
    for (const QString& line : std::as_const(LayoutTexts)) {
        const QString layoutText = LineLayoutText(line);
        if (!layoutText.isEmpty())
            SetPropertyPath(this, LinePath(line), layoutText, true);
    }
}

void TsForm::LoadLanguage(const QString& maskName)
{
    // An unreadable language file leaves the form in its layout's language.
    try {
        LoadFormLanguage(this, LayoutTexts, maskName, FormClassName);
    } catch (const Exception& error) {
        ShowError(QStringLiteral("!O"), setting("ProgTitle"), error);
    }
}

void TsForm::SaveLanguage(const QString& fileName, bool ask, bool merge)
{
    SaveFormLanguage(this, LayoutTexts, fileName, ask, merge);
}
