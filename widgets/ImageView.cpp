#include "widgets/ImageView.h"
#include "widgets/Canvas.h"
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

namespace bsv {

ImageView::ImageView(QWidget *parent) : QWidget(parent)
{
    // We paint every pixel from our image: no background erase needed.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage &ImageView::image()
{
    ensureImage();
    return m_image;
}

void ImageView::Invalidate()
{
    m_valid = false;
    update();
}

void ImageView::ensureImage()
{
    if (m_image.size() != size() || m_image.isNull()) {
        m_image = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        m_image.fill(Qt::white);
        m_valid = false;
        imageResized();
    }
    if (!m_valid) {
        m_valid = true; // set first: a Redraw may call Invalidate again
        Canvas c(&m_image);
        Redraw(c);
    }
}

void ImageView::paintEvent(QPaintEvent *e)
{
    ensureImage();
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(e->rect(), m_image, e->rect());
}

void ImageView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The image follows the size on the next paint; a resize to the size it
    // already has (a posted event after show) needs no redraw.
    if (m_image.size() != size())
        m_valid = false;
}

} // namespace bsv
