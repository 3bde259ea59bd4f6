#include "basis/widgets/ZoomLook.h"

#include "basis/BasisDefs.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

#include <cmath>
#include <map>

namespace {

// The application's style with its fixed sizes multiplied by the zoom.
class ZoomProxyStyle : public QProxyStyle {
public:
    explicit ZoomProxyStyle(int zoom) : QProxyStyle(QApplication::style()->name()), zoom_(zoom) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
        case PM_SmallIconSize:
        case PM_ButtonIconSize:
        case PM_ToolBarIconSize:
        case PM_MessageBoxIconSize:
        case PM_ListViewIconSize:
        case PM_ScrollBarExtent:
        case PM_MenuButtonIndicator:
        case PM_SliderThickness:
            return scaled(base);
        default:
            return base;
        }
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_IndicatorBranch && option && option->state.testFlag(State_Children)) {
            drawBranchArrow(*option, *painter);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    int scaled(int value) const { return int(std::lround(double(value) * zoom_ / 100)); }

    // The expand arrow of a tree row, in the middle of its branch area, at the zoom.
    void drawBranchArrow(const QStyleOption& option, QPainter& painter) const
    {
        const int size = scaled(8);
        const QPointF centre = QRectF(option.rect).center();
        const double half = size / 2.0;
        QPolygonF arrow;
        if (option.state.testFlag(State_Open))
            arrow << QPointF(centre.x() - half, centre.y() - half / 2) << QPointF(centre.x() + half, centre.y() - half / 2)
                  << QPointF(centre.x(), centre.y() + half / 2 + 1);
        else
            arrow << QPointF(centre.x() - half / 2, centre.y() - half) << QPointF(centre.x() - half / 2, centre.y() + half)
                  << QPointF(centre.x() + half / 2 + 1, centre.y());
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(option.palette.color(QPalette::WindowText));
        painter.drawPolygon(arrow);
        painter.restore();
    }

    int zoom_;
};

} // namespace

int HostZoom()
{
    const int zoom = BasisDefs ? BasisDefs->GetInt(QStringLiteral("Zoom")) : 0;
    return zoom > 0 ? zoom : 100;
}

int ZoomPixels(int pixels)
{
    return int(std::lround(double(pixels) * HostZoom() / 100));
}

QFont ZoomedFont(QFont font)
{
    const int zoom = HostZoom();
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(double(font.pixelSize()) * zoom / 100))));
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * zoom / 100);
    return font;
}

QStyle* ZoomStyle()
{
    const int zoom = HostZoom();
    if (zoom == 100 || !qApp)
        return nullptr;
    // The styles live as long as the application; a new application makes new ones.
    static std::map<int, QPointer<QStyle>> styles;
    QPointer<QStyle>& style = styles[zoom];
    if (!style) {
        style = new ZoomProxyStyle(zoom);
        style->setParent(qApp);
    }
    return style;
}

void UseZoomStyle(QWidget& window, bool scaleFont)
{
    if (scaleFont)
        window.setFont(ZoomedFont(window.font()));
    QStyle* style = ZoomStyle();
    if (!style)
        return;
    window.setStyle(style);
    for (QWidget* child : window.findChildren<QWidget*>())
        child->setStyle(style);
}
