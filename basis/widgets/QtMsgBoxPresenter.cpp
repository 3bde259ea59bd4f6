#include "basis/widgets/QtMsgBoxPresenter.h"
#include "basis/widgets/ZoomLook.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

#include <cmath>
#include <memory>

namespace {

constexpr char kResultProperty[] = "msgBoxResult";

QMessageBox::Icon iconOf(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Error: return QMessageBox::Critical;
    case MsgKind::Information: return QMessageBox::Information;
    case MsgKind::Confirmation: return QMessageBox::Question;
    case MsgKind::Warning: return QMessageBox::Warning;
    case MsgKind::Plain: break;
    }
    return QMessageBox::NoIcon;
}

// QMessageBox decides Escape and the window's close button by itself: a single
// button or a reject role answers both. Here Escape answers only the decoded
// escape button, and closing the window always answers Cancel.
class MsgBoxDialog : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    QAbstractButton* escapeTarget = nullptr;
    QLabel* idLabel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Cancel)) {
            if (escapeTarget != nullptr)
                escapeTarget->click();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override { QDialog::closeEvent(event); }

    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        placeIdLabel();
        if (QPushButton* button = defaultButton())
            button->setFocus();
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QMessageBox::resizeEvent(event);
        placeIdLabel();
    }

private:
    void placeIdLabel()
    {
        if (idLabel == nullptr)
            return;
        idLabel->adjustSize();
        idLabel->move(16, height() - 4 - idLabel->height());
        idLabel->raise();
    }
};

void addIdLabel(MsgBoxDialog& box, const QString& id)
{
    auto* label = new QLabel(id, &box);
    label->setObjectName(MsgBoxIdLabelName);
    QFont font = label->font();
    // The id is shown at 100/125 of the normal height.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * 100.0 / 125.0))));
    else
        font.setPointSize(std::max(1, int(std::lround(font.pointSizeF() * 100.0 / 125.0))));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(78, 118, 158));
    label->setPalette(palette);
    label->adjustSize();
    // The box grows by two thirds of the label so the label finds room below the text.
    if (QLayout* layout = box.layout()) {
        QMargins margins = layout->contentsMargins();
        margins.setBottom(margins.bottom() + int(std::lround(label->height() * 2.0 / 3.0)));
        layout->setContentsMargins(margins);
    }
    box.idLabel = label;
}

} // namespace

QString MsgBoxButtonCaption(int result)
{
    switch (result) {
    case mrYes: return QStringLiteral("&Ja");
    case mrNo: return QStringLiteral("&Nein");
    case mrOk: return QStringLiteral("OK");
    case mrCancel: return QStringLiteral("Abbrechen");
    case mrRetry: return QStringLiteral("&Wiederholen");
    case mrIgnore: return QStringLiteral("&Ignorieren");
    case mrAll: return QStringLiteral("&Alle");
    default: return {};
    }
}

QMessageBox* CreateMsgBoxDialog(const MsgBoxRequest& request, QWidget* parent)
{
    auto box = std::make_unique<MsgBoxDialog>(parent);
    box->setFont(ZoomedFont(box->font()));
    box->setIcon(iconOf(request.kind));
    box->setWindowTitle(request.title);
    // The texts carry CR LF line breaks; a label breaks at LF alone and would show the CR.
    box->setTextFormat(Qt::PlainText);
    box->setText(QString(request.text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    if (!request.detail.isEmpty()) {
        box->setInformativeText(QString(request.detail).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        // A server's message may hold "<" and must not be read as markup.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    for (const int result : request.buttons) {
        // One role for all keeps the buttons in the order they were added.
        QPushButton* button = box->addButton(MsgBoxButtonCaption(result), QMessageBox::ActionRole);
        button->setObjectName(MsgBoxButtonPrefix + QString::number(result));
        button->setProperty(kResultProperty, result);
        if (result == request.defaultButton)
            box->setDefaultButton(button);
        if (result == request.escapeButton) {
            box->setEscapeButton(button);
            box->escapeTarget = button;
        }
    }
    if (!request.id.isEmpty())
        addIdLabel(*box, request.id);
    UseZoomStyle(*box);
    return box.release();
}

int QtMsgBoxPresenter::present(const MsgBoxRequest& request)
{
    std::unique_ptr<QMessageBox> box(CreateMsgBoxDialog(request));
    box->exec();
    const QAbstractButton* clicked = box->clickedButton();
    if (clicked == nullptr)
        return mrCancel;
    return clicked->property(kResultProperty).toInt();
}

namespace {

QtMsgBoxPresenter& programPresenter()
{
    static QtMsgBoxPresenter presenter;
    return presenter;
}

} // namespace

void InstallQtMsgBoxPresenter() { SetMsgBoxPresenter(&programPresenter()); }

void UninstallQtMsgBoxPresenter()
{
    if (CurrentMsgBoxPresenter() == &programPresenter())
        SetMsgBoxPresenter(nullptr);
}
