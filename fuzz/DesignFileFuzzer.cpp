// The design-file reader of the selection editor on arbitrary bytes: the bytes up
// to the first NUL are the host's design file, the bytes after it the skin that
// the file names (written only when the name is a plain file name in the skin
// directory). The skin is applied to a small dialog, which must still lay out,
// paint and take the skin off again.

#include "fuzz/FormFuzzSupport.h"

#include "basis/BasisDefs.h"
#include "editor/sSelektion.h"
#include "editor/sSelektionSkin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<QDialog> smallDialog()
{
    auto dialog = std::make_unique<QDialog>();
    dialog->resize(320, 240);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(new QLabel(QStringLiteral("Name:")));
    layout->addWidget(new QLineEdit(QStringLiteral("Albers")));
    auto* box = new QComboBox;
    box->addItems({QStringLiteral("steigend"), QStringLiteral("fallend")});
    layout->addWidget(box);
    layout->addWidget(new QCheckBox(QStringLiteral("Aktiv")));
    auto* tree = new QTreeWidget;
    tree->setHeaderLabels({QStringLiteral("Bezeichnung"), QStringLiteral("Wert")});
    new QTreeWidgetItem(tree, {QStringLiteral("Bedingungen"), QString()});
    layout->addWidget(tree);
    layout->addWidget(new QPushButton(QStringLiteral("OK")));
    return dialog;
}

// The skin the design file names, when it is a plain name inside the skin directory.
void writeNamedSkin(const QString& skinFile, const uint8_t* data, size_t size)
{
    const QString skinDir = FuzzDirectory() + QStringLiteral("Design/Skin");
    const QFileInfo info(skinFile);
    if (info.absolutePath() != skinDir || info.fileName().isEmpty() || info.fileName().startsWith(QLatin1Char('.')))
        return;
    WriteFuzzFile(QStringLiteral("Design/Skin/") + info.fileName(), data, size);
}

void paint(QDialog& dialog)
{
    dialog.ensurePolished();
    (void)dialog.sizeHint();
    QImage image(dialog.size(), QImage::Format_ARGB32);
    dialog.render(&image);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFormFuzzing();
    // Every broken skin is a warning of the style sheet parser; they would bury the fuzzer's own output.
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    QDir().mkpath(FuzzDirectory() + QStringLiteral("Design/Skin"));
    BasisDefs->SetValue(QStringLiteral("ProgName"), QStringLiteral("FUZZ"));
    BasisDefs->SetValue(QStringLiteral("Design"), QString());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t designSize = nul ? size_t(nul - data) : size;
    WriteFuzzFile(QStringLiteral("Design/FUZZ_Design.txt"), data, designSize);
    const QString skinFile = TForm1::SkinFileFor(QString());
    if (nul)
        writeNamedSkin(skinFile, nul + 1, size - designSize - 1);
    {
        FuzzAnswers answers(true);
        auto dialog = smallDialog();
        auto* skin = new TSkinData(dialog.get());
        skin->SetSkinFile(skinFile);
        skin->SetActive(true);
        paint(*dialog);
        skin->SetActive(false);
        paint(*dialog);
    }
    QDir(FuzzDirectory() + QStringLiteral("Design/Skin")).removeRecursively();
    QDir().mkpath(FuzzDirectory() + QStringLiteral("Design/Skin"));
    SettleEvents();
    return 0;
}
