#pragma once
// The look the small dialogs of this folder share: Arial at a pixel height, and a
// place in the middle of the screen.

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

inline QFont ArialPixels(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    return font;
}

inline void CentreOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}
