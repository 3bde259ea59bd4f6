#pragma once
// Shared pieces of the form tests.

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

// Grabs the widget and, when ZADU_SCREENSHOT_DIR names a directory, keeps the
// picture there for a look at the form.
inline QImage SaveScreenshot(QWidget* widget, const QString& fileName)
{
    const QImage image = widget->grab().toImage();
    EXPECT_FALSE(image.isNull());
    const QString directory = qEnvironmentVariable("ZADU_SCREENSHOT_DIR");
    if (!directory.isEmpty() && QDir().mkpath(directory)) {
        EXPECT_TRUE(image.save(QDir(directory).filePath(fileName)));
    }
    return image;
}
