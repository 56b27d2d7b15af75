#pragma once
// A widget that draws into a persistent image outside paintEvent; paintEvent
// only copies the exposed part. Invalidate() asks for a full redraw before
// the next paint; resizeEvent recreates the image.
#include <QImage>
#include <QWidget>

namespace bsv {

class Canvas;

class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget *parent = nullptr);

    // The persistent image (Format_RGB32, the widget's size). Redrawn first if invalid.
    QImage &image();
    void Invalidate();
    bool isImageValid() const { return m_valid; }
    // Redraws the image now when it is invalid.
    void ensureImage();

protected:
    // Draw the whole view into the image.
    virtual void Redraw(Canvas &c) = 0;
    // Called after the image was recreated at a new size, before the redraw.
    virtual void imageResized() {}
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QImage m_image;
    bool m_valid = false;
};

} // namespace bsv
