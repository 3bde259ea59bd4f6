#pragma once
// The library's button pictures: SVG drawings in its resources (":/navbar/S_..."),
// drawn at the size a button needs and at the screen's pixel ratio, so they stay
// sharp at every zoom.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// The picture `name` (for example "S_SAVE") at `size` logical pixels; greyed: the
// colourless, faint form for a button that cannot be used. Null for an unknown name.
QPixmap LibraryPicture(const QString& name, QSize size, bool greyed = false);
// Both forms as an icon (normal and disabled).
QIcon LibraryIcon(const QString& name, int size);
