#pragma once
// The host's zoom for the windows that are no scaled form: message boxes, the small
// dialogs, popup menus, tooltips and file dialogs. Fonts follow the zoom through
// ZoomedFont; the style's fixed sizes (check and radio glyphs, icons, scroll bars,
// the tree's expand arrows) through the zoom style that UseZoomStyle gives a window
// and everything in it.

#include <QFont>

class QStyle;
class QWidget;

// The zoom setting in percent; 100 when none is set.
int HostZoom();
// A length in pixels at 100 % as the zoom shows it.
int ZoomPixels(int pixels);
// The font at the zoom: a pixel or point size multiplied by it.
QFont ZoomedFont(QFont font);
// The application's style with its fixed sizes at the zoom (null at 100 %); one per zoom.
QStyle* ZoomStyle();
// Gives the window and every widget in it the zoom style, and the window's font the
// zoom when `scaleFont` is set (a form that scales itself keeps its own).
void UseZoomStyle(QWidget& window, bool scaleFont = false);
