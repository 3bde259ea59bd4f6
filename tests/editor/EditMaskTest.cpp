// The system's mask notation in Qt terms: a table of masks and what they become, and
// what an edit with each mask takes and stores.

#include "forms/sEditMask.h"

#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QValidator>

#include <gtest/gtest.h>

namespace {

struct MaskCase {
    QString mask;
    TEditMask::Kind kind;
    QString inputMask;
    bool saveLiterals;
};

TEST(EditMaskTest, MasksConvertToQtInputMasks)
{
    using Kind = TEditMask::Kind;
    const std::vector<MaskCase> cases = {
        // date, time and both, as the designer offers them
        {QStringLiteral("!09/09/0000;1;_"), Kind::InputMask, QStringLiteral("90.90.9999;_"), true},
        {QStringLiteral("!90:00;1;_"), Kind::InputMask, QStringLiteral("09:99;_"), true},
        {QStringLiteral("!09/09/0000\\ 90:00;1;_"), Kind::InputMask, QStringLiteral("90.90.9999 09:99;_"), true},
        // literals not saved, another blank, no second and third field
        {QStringLiteral("00000;0;*"), Kind::InputMask, QStringLiteral("99999;*"), false},
        {QStringLiteral("000-00"), Kind::InputMask, QStringLiteral("999-99;_"), true},
        // letters, alphanumerics, any characters and case
        {QStringLiteral(">LL<ll"), Kind::InputMask, QStringLiteral(">AA<aa;_"), true},
        {QStringLiteral("AAaa"), Kind::InputMask, QStringLiteral("NNnn;_"), true},
        {QStringLiteral("Cc<>C"), Kind::InputMask, QStringLiteral("Xx!X;_"), true},
        // literals that are Qt mask characters are escaped; "_" is a blank
        {QStringLiteral("D-000_X"), Kind::InputMask, QStringLiteral("\\D-999 \\X;_"), true},
        {QStringLiteral("\\0\\9-00"), Kind::InputMask, QStringLiteral("\\0\\9-99;_"), true},
        // number pictures
        {QStringLiteral("#,#.00"), Kind::Number, QString(), true},
        {QStringLiteral("0.000"), Kind::Number, QString(), true},
        // nothing a mask could hold: plain edits
        {QString(), Kind::Plain, QString(), true},
        {QStringLiteral("N12.2"), Kind::Plain, QString(), true},
        {QStringLiteral("Wert"), Kind::Plain, QString(), true},
        {QStringLiteral(";1;_"), Kind::Plain, QString(), true},
        {QStringLiteral("\\"), Kind::Plain, QString(), true},
    };
    for (const MaskCase& c : cases) {
        const TEditMask mask = ConvertEditMask(c.mask);
        EXPECT_EQ(mask.kind, c.kind) << c.mask.toStdString();
        EXPECT_EQ(mask.inputMask, c.inputMask) << c.mask.toStdString();
        if (c.kind == Kind::InputMask) {
            EXPECT_EQ(mask.saveLiterals, c.saveLiterals) << c.mask.toStdString();
        }
    }
}

TEST(EditMaskTest, NumberPicturesGiveDecimalsAndGroups)
{
    const TEditMask money = ConvertEditMask(QStringLiteral("#,#.00"));
    EXPECT_EQ(money.decimals, 2);
    EXPECT_TRUE(money.groups);
    const TEditMask whole = ConvertEditMask(QStringLiteral("#,##0"));
    EXPECT_EQ(whole.decimals, 0);
    EXPECT_TRUE(whole.groups);
}

struct TypingCase {
    QString mask;
    QString typed;
    QString stored;
};

// What an edit with the mask shows after typing, and what is stored from it.
TEST(EditMaskTest, AMaskedEditStoresWhatTheMaskKeeps)
{
    const std::vector<TypingCase> cases = {
        {QStringLiteral("!09/09/0000;1;_"), QStringLiteral("24122023"), QStringLiteral("24.12.2023")},
        {QStringLiteral("!90:00;1;_"), QStringLiteral("0830"), QStringLiteral("08:30")},
        {QStringLiteral("00/00/0000;0;_"), QStringLiteral("24122023"), QStringLiteral("24122023")},
        // letters refused where digits belong, and nothing typed stores nothing
        {QStringLiteral("000;1;_"), QStringLiteral("a1b2"), QStringLiteral("12")},
        {QStringLiteral("!90:00;1;_"), QString(), QString()},
        {QStringLiteral(">LLL"), QStringLiteral("abc"), QStringLiteral("ABC")},
    };
    for (const TypingCase& c : cases) {
        QLineEdit edit;
        const TEditMask mask = ConvertEditMask(c.mask);
        ApplyEditMask(edit, mask);
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(MaskedValue(mask, edit.displayText()), c.stored) << c.mask.toStdString();
    }
}

TEST(EditMaskTest, ANumberPictureValidatesWithTheLocalesSeparators)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const TEditMask mask = ConvertEditMask(QStringLiteral("#,#.00"));
    std::unique_ptr<QValidator> validator(CreateMaskValidator(mask, nullptr));
    ASSERT_NE(validator, nullptr);
    const auto accepts = [&](QString text) {
        int pos = 0;
        return validator->validate(text, pos) != QValidator::Invalid;
    };
    EXPECT_TRUE(accepts(QStringLiteral("1.234,50")));
    EXPECT_TRUE(accepts(QStringLiteral("-12,5")));
    EXPECT_FALSE(accepts(QStringLiteral("12,505")));
    EXPECT_FALSE(accepts(QStringLiteral("12a")));
    QLocale::setDefault(saved);

    // A plain edit loses an earlier mask and validator.
    QLineEdit edit;
    ApplyEditMask(edit, mask);
    EXPECT_NE(edit.validator(), nullptr);
    ApplyEditMask(edit, ConvertEditMask(QStringLiteral("xyz")));
    EXPECT_EQ(edit.validator(), nullptr);
    EXPECT_TRUE(edit.inputMask().isEmpty());
    EXPECT_EQ(CreateMaskValidator(ConvertEditMask(QStringLiteral("000")), nullptr), nullptr);
}

} // namespace
