#include "controls/SelOperator.h"

#include "basis/Exceptions.h"
#include "basis/MsgBox.h"
#include "basis/TextIds.h"
#include "basis/widgets/ZoomLook.h"
#include "controls/DialogLook.h"
#include "controls/FSelGrid.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/SqlText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

const char* const TFOperation::ItemCaptions[kItemCount] = {
    "gleich",   "größer",  "größer gleich",  "enthält",       "beginnt mit", "wie",       "leer",
    "ungleich", "kleiner", "kleiner gleich", "enthält nicht", "beginnt nicht mit", "nicht wie", "nicht leer",
};

namespace {

constexpr int kIndexEmpty = 6;
constexpr int kIndexNotEmpty = 13;

bool IsPatternIndex(int index) { return index == 4 || index == 5 || index == 11 || index == 12; }

} // namespace

QString FormatForFieldType(QStringView fieldType)
{
    if (fieldType.isEmpty())
        return {};
    const QChar letter = fieldType[0].toUpper();
    if (letter == QLatin1Char('F'))
        return QStringLiteral("N15.2");
    if (letter == QLatin1Char('I'))
        return QStringLiteral("N9.0");
    return {};
}

namespace {

// "A" + length + allowed characters: a character passes as it is or as its upper case.
bool CheckAllowedCharacter(QChar& key, QStringView allowed)
{
    if (allowed.contains(key))
        return true;
    const char16_t c = key.unicode();
    if (c >= u'a' && c <= u'z' && allowed.contains(QChar(char16_t(c - u'a' + u'A')))) {
        key = QChar(char16_t(c - u'a' + u'A'));
        return true;
    }
    return false;
}

} // namespace

bool CheckKey(QChar& key, QStringView format)
{
    if (format.startsWith(QLatin1Char('A')))
        return CheckAllowedCharacter(key, format.mid(qMin<qsizetype>(2, format.size())));
    if (!format.startsWith(QLatin1Char('N'), Qt::CaseInsensitive) && !format.startsWith(QLatin1Char('D')))
        return true;
    const QString decimal = QLocale().decimalPoint();
    if (key == QLatin1Char('.')) {
        key = decimal.isEmpty() ? QLatin1Char('.') : decimal[0];
        return true;
    }
    const char16_t c = key.unicode();
    if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == 8 || c == 3 || c == 22 || c == 24)
        return true;
    return decimal.size() == 1 && key == decimal[0];
}

QString PickListStatement(const QString& tableName, const QString& fieldName, int sqlDialect)
{
    const SqlText field = SqlText::Identifier(fieldName, sqlDialect);
    const SqlText table = SqlText::Identifier(tableName, sqlDialect);
    return (SqlText::Keyword("SELECT ") + field + SqlText::Keyword(" FROM ") + table + SqlText::Keyword(" GROUP BY ")
            + field)
        .str();
}

TFOperation::TFOperation(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FOperation"));
    setWindowTitle(QStringLiteral("Operation"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(ArialPixels(ZoomPixels(12)));
    resize(ZoomPixels(350), ZoomPixels(347));

    LA_Feldname = new QLabel(QStringLiteral("Feldname"), this);
    LA_Feldname->setObjectName(QStringLiteral("LA_Feldname"));
    ED_Fieldname = new QLineEdit(this);
    ED_Fieldname->setObjectName(QStringLiteral("ED_Fieldname"));
    ED_Fieldname->setReadOnly(true);
    ED_Fieldname->setBackgroundRole(QPalette::Window);
    ED_Fieldname->setStyleSheet(QStringLiteral("QLineEdit { background: palette(window); }"));

    RG_Vergleich = new QGroupBox(QStringLiteral("Vergleich"), this);
    RG_Vergleich->setObjectName(QStringLiteral("RG_Vergleich"));
    items_ = new QButtonGroup(this);
    auto* grid = new QGridLayout(RG_Vergleich);
    for (int i = 0; i < kItemCount; ++i) {
        auto* item = new QRadioButton(QString::fromUtf8(ItemCaptions[i]), RG_Vergleich);
        item->setObjectName(QStringLiteral("RG_Vergleich_%1").arg(i));
        items_->addButton(item, i);
        grid->addWidget(item, i % 7, i / 7);
    }
    connect(items_, &QButtonGroup::idClicked, this, [this] { ApplyVisibility(); });

    CB_GROSS = new QCheckBox(QStringLiteral("&GROSSBUCHSTABEN verwenden."), this);
    CB_GROSS->setObjectName(QStringLiteral("CB_GROSS"));
    CB_GROSS->hide();
    ED_Value = new QLineEdit(this);
    ED_Value->setObjectName(QStringLiteral("ED_Value"));
    ED_Value->installEventFilter(this);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFOperation::PickValue);

    BT_OK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&OK"), this);
    BT_OK->setObjectName(QStringLiteral("BT_OK"));
    BT_OK->setAutoDefault(false);
    BT_OK->setDefault(true);
    connect(BT_OK, &QPushButton::clicked, this, &TFOperation::AcceptCheckedValue);
    BT_Cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Abbrechen"), this);
    BT_Cancel->setObjectName(QStringLiteral("BT_Cancel"));
    BT_Cancel->setAutoDefault(false);
    connect(BT_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* value = new QHBoxLayout;
    value->addWidget(ED_Value, 1);
    value->addWidget(SpeedButton1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BT_OK);
    buttons->addWidget(BT_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LA_Feldname);
    layout->addWidget(ED_Fieldname);
    layout->addWidget(RG_Vergleich, 1);
    layout->addWidget(CB_GROSS);
    layout->addLayout(value);
    layout->addLayout(buttons);

    setTabOrder(RG_Vergleich, CB_GROSS);
    setTabOrder(CB_GROSS, ED_Value);
    setTabOrder(ED_Value, BT_OK);
    setTabOrder(BT_OK, BT_Cancel);
    setTabOrder(BT_Cancel, ED_Fieldname);
    // Whatever item is chosen, the dialog keeps one layout: hidden parts keep their room.
    for (QWidget* part : {static_cast<QWidget*>(CB_GROSS), static_cast<QWidget*>(ED_Value),
                          static_cast<QWidget*>(SpeedButton1)}) {
        QSizePolicy policy = part->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        part->setSizePolicy(policy);
    }
    UseZoomStyle(*this);
    SetItemIndex(0);
}

void TFOperation::AcceptCheckedValue()
{
    const QString reason = CheckValue && ED_Value->isVisible() ? CheckValue(ItemIndex(), ED_Value->text()) : QString();
    if (reason.isEmpty()) {
        accept();
        return;
    }
    MsgBox(QStringLiteral("!O"), windowTitle(), reason, QStringLiteral("SelOperator_2"));
    ED_Value->setFocus(Qt::OtherFocusReason);
}

int TFOperation::ItemIndex() const { return items_->checkedId(); }

void TFOperation::SetItemIndex(int index)
{
    if (QAbstractButton* item = items_->button(index))
        item->setChecked(true);
    ApplyVisibility();
}

void TFOperation::ApplyVisibility()
{
    const int index = ItemIndex();
    ED_Value->setVisible(index != kIndexEmpty && index != kIndexNotEmpty);
    const bool textType = FieldType.isEmpty() || FieldType.startsWith(QLatin1Char('C'), Qt::CaseInsensitive);
    CB_GROSS->setVisible(IsPatternIndex(index) && textType);
}

void TFOperation::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(*this);
    ApplyVisibility();
    if (ED_Value->isVisible() && !ED_Value->text().isEmpty())
        ED_Value->setFocus();
    else if (QAbstractButton* checked = items_->checkedButton())
        checked->setFocus();
}

void TFOperation::PickValue()
{
    QString table, field;
    try {
        if (!Database)
            return;
        table = SqlText::Identifier(TableName, Database->SqlDialect()).str();
        field = SqlText::Identifier(FieldName, Database->SqlDialect()).str();
    } catch (const Exception& e) {
        MsgBox(QStringLiteral("!O"), windowTitle(),
               TextById(QStringLiteral("Für dieses Feld gibt es keine Auswahlliste."), QStringLiteral("SelOperator_1"))
                   + QStringLiteral("\n") + e.message(),
               QStringLiteral("SelOperator_1"));
        return;
    }
    QString value = ED_Value->text();
    if (SelectColumnValue(QStringLiteral("Auswahl für ") + FieldName, table, field, value, Database, this))
        ED_Value->setText(value);
}

bool TFOperation::FilterValueKey(QKeyEvent* key)
{
    const QString text = key->text();
    if (text.size() != 1)
        return false;
    QChar c = text[0];
    const bool control = c.unicode() < 32 || c.unicode() == 127;
    // Keys that are commands rather than characters pass (Enter, Escape, Tab, Delete,
    // and Ctrl+A and the other editing shortcuts, whatever text the platform gives them).
    if ((control && !(key->modifiers() & Qt::ControlModifier)) || key->matches(QKeySequence::SelectAll)
        || key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo))
        return false;
    if (!CheckKey(c, FormatForFieldType(FieldType))) {
        QApplication::beep();
        return true;
    }
    if (c != text[0]) {
        ED_Value->insert(QString(c));
        return true;
    }
    return false;
}

bool TFOperation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ED_Value && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier) {
            PickValue();
            return true;
        }
        if (FilterValueKey(key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
