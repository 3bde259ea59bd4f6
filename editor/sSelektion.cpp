#include "editor/sSelektion.h"

#include "basis/sBasis.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

TForm1::TForm1(QWidget* parent) : QDialog(parent), model_(std::make_unique<TSelectionModel>())
{
    setObjectName(QStringLiteral("Form1"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    BT_OK = new QPushButton(QStringLiteral("&OK"), this);
    BT_OK->setObjectName(QStringLiteral("BT_OK"));
    BT_OK->setDefault(true);
    BT_Cancel = new QPushButton(QStringLiteral("&Abbruch"), this);
    BT_Cancel->setObjectName(QStringLiteral("BT_Cancel"));
    buttons->addWidget(BT_OK);
    buttons->addWidget(BT_Cancel);
    layout->addLayout(buttons);
    connect(BT_OK, &QPushButton::clicked, this, &TForm1::BT_OKClick);
    connect(BT_Cancel, &QPushButton::clicked, this, &TForm1::BT_CancelClick);
    resize(735, 471);
}

void TForm1::BT_OKClick()
{
    try {
        model_->HostParams = HostParams;
        ReturnValue = model_->ConfirmedResult();
        accept();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowError(QStringLiteral("!O"), QString(), e);
    }
}

void TForm1::BT_CancelClick()
{
    ReturnValue = QStringLiteral("ModalResult=False");
    done(QDialog::Rejected);
}

// Escape presses the cancel button, unless the focused control takes the key itself.
void TForm1::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        BT_Cancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The close box and any other way out leave ReturnValue as it was ("False").
void TForm1::reject() { done(QDialog::Rejected); }
