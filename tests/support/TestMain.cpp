// Test main: the Qt application on the offscreen platform, the settings registry,
// and a presenter that keeps an unscripted message box from blocking a test.

#include "basis/BasisDefs.h"
#include "basis/MsgBox.h"
#include "tests/support/WhenModalShown.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

class UnscriptedMsgBox : public MsgBoxPresenter {
public:
    int present(const MsgBoxRequest& request) override
    {
        std::fprintf(stderr, "unscripted message box %s: %s\n", qPrintable(request.id), qPrintable(request.text));
        ADD_FAILURE() << "unscripted message box " << request.id.toStdString() << ": " << request.text.toStdString();
        return request.defaultButton;
    }
};

// Ends the modal-dialog watches of a finished test.
class ModalWatchEnder : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override { ++ModalWatchGeneration(); }
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ModalWatchEnder); // gtest owns it
    BasisInitialize();
    // Logged in as a host logs its operator in, so that edits take their locks.
    BasisDefs->SetValue(QStringLiteral("BED_PROG"), QStringLiteral("TEST"));
    BasisDefs->SetValue(QStringLiteral("RechnerName"), QStringLiteral("TESTPC"));
    UnscriptedMsgBox unscripted;
    SetMsgBoxPresenter(&unscripted);
    const int rc = RUN_ALL_TESTS();
    SetMsgBoxPresenter(nullptr);
    BasisFinalize();
    return rc;
}
