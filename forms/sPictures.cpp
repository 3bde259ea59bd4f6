#include "forms/sPictures.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

// The pictures live in the library's own resources; a static library has to
// register them explicitly.
static void InitPictureResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(navbar);
        return true;
    }();
    (void)done;
}

namespace {

// How much of a greyed picture shows.
constexpr double kGreyedOpacity = 0.45;

} // namespace

// Drawn from the SVG at `size` logical pixels times the screen's pixel ratio;
// transparent around the drawing.
QPixmap LibraryPicture(const QString& name, QSize size, bool greyed)
{
    InitPictureResources();
    QSvgRenderer renderer(QStringLiteral(":/navbar/") + name);
    if (!renderer.isValid() || size.isEmpty())
        return {};
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        if (greyed)
            painter.setOpacity(kGreyedOpacity);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    }
    if (greyed) {
        // Grey, keeping each pixel's coverage.
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int grey = qGray(line[x]);
                line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
            }
        }
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QIcon LibraryIcon(const QString& name, int size)
{
    QIcon icon;
    icon.addPixmap(LibraryPicture(name, QSize(size, size)), QIcon::Normal);
    icon.addPixmap(LibraryPicture(name, QSize(size, size), true), QIcon::Disabled);
    return icon;
}
