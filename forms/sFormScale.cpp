// TsForm: zoom scaling. Forms here use absolute geometry like the layouts they
// come from, so positions, sizes, fonts and size limits all scale by one ratio.

#include "forms/sForm.h"

#include "basis/BasisDefs.h"
#include "forms/sGrid.h"

#include <QDataStream>
#include <QHeaderView>
#include <QIODevice>
#include <QLayout>
#include <QList>
#include <QPointer>
#include <QSplitter>
#include <QWidget>

#include <cmath>
#include <vector>

namespace {

// The walk keeps at most this many controls.
constexpr int kMaxScaledControls = 9999;

struct ScaledControl {
    QPointer<QWidget> widget;
    QSize minimum;
    QSize maximum;
    QFont font;
    bool ownFont = false;
};

// Integer multiply-then-divide, rounded like the platform's MulDiv.
int mulDiv(int value, int numerator, int denominator)
{
    return int(std::lround(double(value) * numerator / denominator));
}

// A limit of 0 and "no limit" stay what they are.
int scaledLimit(int value, int numerator, int denominator)
{
    if (value <= 0 || value >= QWIDGETSIZE_MAX)
        return value;
    return std::min(mulDiv(value, numerator, denominator), QWIDGETSIZE_MAX);
}

// Depth first, each parent before its children, in the order the children were made.
void collectControls(QWidget* widget, std::vector<ScaledControl>& controls)
{
    if (int(controls.size()) >= kMaxScaledControls)
        return;
    // A control that keeps its own scale (CanScale false) stays out of the zoom with all it holds.
    const QVariant canScale = widget->property("CanScale");
    if (canScale.isValid() && !canScale.toBool())
        return;
    controls.push_back({widget, widget->minimumSize(), widget->maximumSize(), widget->font(),
                        widget->testAttribute(Qt::WA_SetFont)});
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        if (childWidget && !childWidget->isWindow())
            collectControls(childWidget, controls);
    }
}

void sendScaleRequest(TsForm* form, const QString& name, int newZoom, int oldZoom)
{
    ServiceRequest request;
    request.component = form;
    request.name = name;
    request.flag = true;
    request.start = QString::number(newZoom);
    request.defaultValue = QString::number(oldZoom);
    QString result;
    BasisDefs->RequestService(request, result);
}

QFont scaledFont(QFont font, int numerator, int denominator)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, mulDiv(font.pixelSize(), numerator, denominator)));
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * numerator / denominator);
    return font;
}

// Layouts are the alignment of this platform: held while the geometry changes so
// that they do not move controls half-way, then run once with the new sizes.
QList<QPointer<QLayout>> suspendLayouts(const std::vector<ScaledControl>& controls)
{
    QList<QPointer<QLayout>> suspended;
    for (const ScaledControl& control : controls) {
        QLayout* layout = control.widget ? control.widget->layout() : nullptr;
        if (layout && layout->isEnabled()) {
            layout->setEnabled(false);
            suspended.append(layout);
        }
    }
    return suspended;
}

void resumeLayouts(const QList<QPointer<QLayout>>& suspended)
{
    for (auto it = suspended.rbegin(); it != suspended.rend(); ++it) {
        if (*it) {
            (*it)->setEnabled(true);
            (*it)->activate();
        }
    }
}

// The sizes a splitter gives its panes, hidden ones included (sizes() reports those
// as 0 and, before the first show, what the default size leaves). The saved state
// holds them: magic, version, then the list.
QList<int> designedPaneSizes(const QSplitter* splitter)
{
    QByteArray state = splitter->saveState();
    QDataStream stream(&state, QIODevice::ReadOnly);
    qint32 magic = 0;
    qint32 version = 0;
    QList<int> sizes;
    stream >> magic >> version >> sizes;
    if (stream.status() != QDataStream::Ok || sizes.size() != splitter->count())
        return splitter->sizes();
    return sizes;
}

// Docked panes keep their widths in their splitter, not in their geometry.
struct ScaledSplitter {
    QPointer<QSplitter> splitter;
    QList<int> sizes;
};

std::vector<ScaledSplitter> collectSplitters(const std::vector<ScaledControl>& controls)
{
    std::vector<ScaledSplitter> splitters;
    for (const ScaledControl& control : controls) {
        if (auto* splitter = qobject_cast<QSplitter*>(control.widget.data()))
            splitters.push_back({splitter, designedPaneSizes(splitter)});
    }
    return splitters;
}

void scaleSplitters(const std::vector<ScaledSplitter>& splitters, int numerator, int denominator)
{
    for (const ScaledSplitter& entry : splitters) {
        if (!entry.splitter)
            continue;
        QList<int> sizes = entry.sizes;
        for (int& size : sizes)
            size = mulDiv(size, numerator, denominator);
        entry.splitter->setSizes(sizes);
    }
}

// Column widths of list and tree views live in their headers. A TsGrid's header
// is left to the grid, which scales its column layout itself.
void scaleHeaderSections(QHeaderView* header, int numerator, int denominator)
{
    if (header->orientation() != Qt::Horizontal || qobject_cast<TsGrid*>(header->parentWidget()))
        return;
    // A new default size resizes every section: the old sizes are read first.
    QList<int> sizes;
    for (int section = 0; section < header->count(); ++section)
        sizes.append(header->sectionSize(section));
    header->setDefaultSectionSize(mulDiv(header->defaultSectionSize(), numerator, denominator));
    for (int section = 0; section < header->count(); ++section) {
        const QHeaderView::ResizeMode mode = header->sectionResizeMode(section);
        if (mode == QHeaderView::Interactive || mode == QHeaderView::Fixed)
            header->resizeSection(section, mulDiv(sizes[section], numerator, denominator));
    }
}

} // namespace

int TsForm::ZoomedPixels(int designPixels) const { return int(std::lround(designPixels * pixelScale_)); }

void TsForm::ScaleForm(int newZoom, int oldZoom)
{
    if (newZoom <= 0 || oldZoom <= 0)
        return; // no ratio to scale by
    sendScaleRequest(this, QStringLiteral("BeforeScaleForm"), newZoom, oldZoom);

    std::vector<ScaledControl> controls;
    collectControls(this, controls);
    const std::vector<ScaledSplitter> splitters = collectSplitters(controls);
    const QList<QPointer<QLayout>> suspended = suspendLayouts(controls);

    // Limits off first, so that no old limit clips a new size.
    for (const ScaledControl& control : controls) {
        control.widget->setMinimumSize(0, 0);
        control.widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }

    // Fonts were read before any change: an explicit font takes its own old size
    // times the ratio, the others follow their parents, so none is scaled twice.
    for (const ScaledControl& control : controls) {
        if (control.widget == this || control.ownFont)
            control.widget->setFont(scaledFont(control.font, newZoom, oldZoom));
    }
    // The platform does not always carry a parent's new font down to an inherited one
    // (a grid's header in a nested splitter kept its old size): resolve those again.
    for (const ScaledControl& control : controls) {
        QWidget* widget = control.widget;
        if (widget != this && !control.ownFont && widget->parentWidget()
            && widget->font() != widget->parentWidget()->font())
            widget->setFont(QFont());
    }

    for (const ScaledControl& control : controls) {
        QWidget* widget = control.widget;
        if (widget == this) {
            resize(mulDiv(width(), newZoom, oldZoom), mulDiv(height(), newZoom, oldZoom));
            continue;
        }
        const QRect old = widget->geometry();
        widget->setGeometry(mulDiv(old.x(), newZoom, oldZoom), mulDiv(old.y(), newZoom, oldZoom),
                            mulDiv(old.width(), newZoom, oldZoom), mulDiv(old.height(), newZoom, oldZoom));
    }

    for (const ScaledControl& control : controls) {
        if (!control.widget)
            continue;
        control.widget->setMinimumSize(scaledLimit(control.minimum.width(), newZoom, oldZoom),
                                       scaledLimit(control.minimum.height(), newZoom, oldZoom));
        control.widget->setMaximumSize(scaledLimit(control.maximum.width(), newZoom, oldZoom),
                                       scaledLimit(control.maximum.height(), newZoom, oldZoom));
    }

    // Grids scale their column widths themselves.
    for (const ScaledControl& control : controls) {
        if (auto* grid = qobject_cast<TsGrid*>(control.widget.data()))
            grid->ChangeScale(newZoom, oldZoom);
        else if (auto* header = qobject_cast<QHeaderView*>(control.widget.data()))
            scaleHeaderSections(header, newZoom, oldZoom);
    }

    resumeLayouts(suspended);
    scaleSplitters(splitters, newZoom, oldZoom);
    pixelScale_ = pixelScale_ * newZoom / oldZoom;
    sendScaleRequest(this, QStringLiteral("AfterScaleForm"), newZoom, oldZoom);
}
