/*
 * Checks that nested BusyScope objects keep one wait cursor up until the outermost ends, even when
 * the indicator is uninstalled in between. The indicator must be installed before the first scope,
 * because a scope works with the one current when it begins.
 */
#include "basis/BusyIndicator.h"
#include "basis/widgets/QtBusyCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

TEST(QtBusyCursor, TheWaitCursorLastsAsLongAsTheOutermostScope)
{
    InstallQtBusyCursor();
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        BusyScope outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            BusyScope inner;
        }
        // The end of the inner scope must not take the cursor away from the outer one.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        // Taken away meanwhile: the scope still ends at the indicator it began with.
        UninstallQtBusyCursor();
        EXPECT_EQ(CurrentBusyIndicator(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        // A scope begun without an indicator leaves the cursor alone.
        BusyScope none;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

} // namespace
