// TsForm: printing the form's image on one page.

#include "forms/sForm.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>

namespace {

// The hourglass for as long as the form is busy, back to normal on every path.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each object must push and pop exactly once; a copy
    // would pop a second time, hence the deleted copy operations.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QPointF screenDpiOf(const QWidget* widget)
{
    // 96 dpi stands in when there is no screen at all, so PrintSizeOnPage still gets a usable
    // divisor.
    const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {96, 96};
    return {screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()};
}

} // namespace

// Keeps the form's physical size and shrinks it in proportion where the page is too small. 800 x
// 600 pixels at 96 dpi become 5000 x 3750 at 600 dpi; on a page 4800 wide and 6600 high that is
// cut to 4800 x 3600. An empty image or a screen resolution of 0 gives an empty size.
QSize TsForm::PrintSizeOnPage(QSize screenSize, QPointF screenDpi, QPointF printerDpi, QSize page)
{
    if (screenSize.isEmpty() || screenDpi.x() <= 0 || screenDpi.y() <= 0)
        return {};
    double width = screenSize.width() * printerDpi.x() / screenDpi.x();
    double height = screenSize.height() * printerDpi.y() / screenDpi.y();
    if (page.width() > 0 && width > page.width()) {
        // The height is computed first because it needs the width before the cut. The second check
        // can only shrink the width further, so the first limit still holds after it.
        height = height * page.width() / width;
        width = page.width();
    }
    if (page.height() > 0 && height > page.height()) {
        width = width * page.height() / height;
        height = page.height();
    }
    return {int(width), int(height)};
}

void TsForm::PrintImage(QPrinter& printer, const QImage& image, QPointF screenDpi)
{
    const QSize page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    const QSize size = PrintSizeOnPage(image.size(), screenDpi, {double(printer.logicalDpiX()), double(printer.logicalDpiY())}, page);
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    painter.end();
}

QImage TsForm::CaptureWindow()
{
    repaint();
    // The whole window with its frame, where the platform can read the screen;
    // otherwise what the form itself paints.
    if (QScreen* screen = this->screen()) {
        const QRect frame = frameGeometry();
        const QPixmap shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        // The frame is in logical pixels, the shot in device pixels: 400 x 300 at ratio 1.5 must
        // give 600 x 450. A shot of another size is discarded.
        if (!shot.isNull() && shot.size() == frame.size() * shot.devicePixelRatio())
            return shot.toImage();
    }
    return grab().toImage();
}

// The picture is taken before the print dialog opens, so the dialog cannot cover the form in it.
// It reaches the clipboard even if printing is then cancelled.
void TsForm::PrintForm()
{
    QImage image;
    {
        WaitCursor wait;
        image = CaptureWindow();
        QGuiApplication::clipboard()->setImage(image);
    }

    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    WaitCursor wait;
    PrintImage(printer, image, screenDpiOf(this));
}
