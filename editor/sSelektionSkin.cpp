/*
 * Finds the style sheet file for the form and switches it on or off. A design passed in is used
 * directly as the path; otherwise the name comes from the registry or the host's design file and
 * is looked up below the program's directory. The path has to be set before activation, because
 * the file is read at that moment.
 */
#include "editor/sSelektionSkin.h"

#include "editor/sSelektion.h"

#include "basis/BasisDefs.h"
#include "basis/Codec.h"
#include "basis/NameValueList.h"
#include "basis/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWidget>

TSkinData::TSkinData(QWidget* form) : QObject(form), form_(form) {}

void TSkinData::SetActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    if (!active) {
        form_->setStyleSheet(QString());
        return;
    }
    QFile file(skinFile_);
    if (!QFileInfo(skinFile_).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    form_->setStyleSheet(QString::fromUtf8(file.readAll()));
}

namespace {

// The name=value lines of the host's design file; empty when it does not exist.
bool ReadDesignFile(const QString& path, NameValueList& lines)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    lines = NameValueList(AnsiToString(file.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))));
    return true;
}

} // namespace

QString TForm1::SkinFileFor(const QString& design)
{
    if (!design.isEmpty())
        return design;
    const QString exePath = BasisDefs->GetValue(QStringLiteral("ExePath"));
    const QString designFile = PathJoin(
        exePath, QStringLiteral("Design") + QDir::separator() + BasisDefs->GetValue(QStringLiteral("ProgName")) + QStringLiteral("_Design.txt"));
    NameValueList lines;
    // Without a readable design file there is no skin, even if the registry names one.
    if (!ReadDesignFile(designFile, lines))
        return QString();
    // The registry wins over the design file. A name of Dark.qss leads to Design, Skin, Dark.qss
    // below ExePath.
    QString skin = BasisDefs->NamedList(QStringLiteral("Design")).value(QStringLiteral("Design"));
    if (skin.isEmpty())
        skin = lines.value(QStringLiteral("Design"));
    const QString skinDir = QStringLiteral("Design") + QDir::separator() + QStringLiteral("Skin") + QDir::separator();
    return PathJoin(exePath, skinDir + skin);
}

void TForm1::ApplySkin(const QString& design)
{
    const QString file = SkinFileFor(design);
    // An active skin is kept; another design takes effect only after SetActive(false).
    if (file.isEmpty() || SK_Design->Active())
        return;
    SK_Design->SetSkinFile(file);
    SK_Design->SetActive(true);
}
