/*
 * Draws one frame of a strip image, chosen by m_frame, and can step through the frames on a
 * QTimer. SetBitMap decides from the strip's shape whether frames run across or down, and sizes
 * the control to one frame. paintEvent cuts the current frame out of the strip and replaces the
 * key colour with the background. SetPlay and SetInterval together own the timer: it exists only
 * while playing with a positive interval, and each timeout runs TimerTick. The two static
 * functions build the program's own strips on a filled background.
 */
#include "widgets/FrameAnim.h"
#include "widgets/QtColor.h"
#include <QPainter>
#include <QTimer>

namespace bsv {

namespace {
constexpr int kDefaultSize = 30;
}

TAnimated::TAnimated(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kDefaultSize, kDefaultSize);
}

void TAnimated::SetBitMap(const QImage &strip)
{
    // Converting to RGB32 makes every scan line an array of QRgb, which the keying loop in
    // paintEvent relies on.
    m_bitmap = strip.isNull() ? QImage() : strip.convertToFormat(QImage::Format_RGB32);
    // Example: a 64 x 16 strip runs horizontally and the height becomes 16; a 16 x 48 strip runs
    // vertically and the width becomes 16. A square strip counts as horizontal. The other side is
    // left as it is, because it is one frame's length along the strip.
    if (m_bitmap.width() < m_bitmap.height()) {
        m_orientation = TAnimatedOrientation::aoVERTICAL;
        resize(m_bitmap.width() > 0 ? m_bitmap.width() : kDefaultSize, height());
    } else {
        m_orientation = TAnimatedOrientation::aoHORIZONTAL;
        resize(width(), m_bitmap.height() > 0 ? m_bitmap.height() : kDefaultSize);
    }
    update();
}

// The floor of 1 keeps the modulo in SetFrame from dividing by zero.
void TAnimated::SetFrameCount(int n) { m_frameCount = std::max(n, 1); }

void TAnimated::SetFrame(int v)
{
    // With 4 frames, 5 becomes 1 and -1 becomes 3, so stepping back from frame 0 lands on the last
    // frame, which the reverse branch of TimerTick relies on.
    v = v < 0 ? m_frameCount - 1 : v % m_frameCount;
    if (v == m_frame)
        return;
    m_frame = v;
    emit OnChangeFrame();
    update();
}

void TAnimated::StartTimer()
{
    // Every call makes a new timer owned by the widget; SetInterval stops the old one first and
    // SetPlay checks m_timer, so only one runs.
    m_timer = new QTimer(this);
    m_timer->setInterval(m_interval);
    connect(m_timer, &QTimer::timeout, this, &TAnimated::TimerTick);
    m_timer->start();
}

void TAnimated::StopTimer()
{
    // Deleted later: the tick that stops the animation runs inside the timer's signal.
    if (m_timer)
        m_timer->deleteLater();
    // Clearing the pointer at once lets TimerRunning report false and SetPlay start a fresh timer
    // before the old one is gone.
    m_timer = nullptr;
}

void TAnimated::SetInterval(int ms)
{
    if (ms == m_interval)
        return;
    // The timer is replaced rather than retimed; a zero or negative interval leaves no timer even
    // while Play stays true.
    StopTimer();
    m_interval = ms;
    if (m_play && ms > 0)
        StartTimer();
}

void TAnimated::SetPlay(bool on)
{
    if (on == m_play)
        return;
    m_play = on;
    if (on && m_interval > 0 && !m_timer)
        StartTimer();
    else if (!on)
        StopTimer();
}

void TAnimated::SetTransparentColor(TColor c)
{
    if (c == m_transparentColor)
        return;
    m_transparentColor = c;
    update();
}

// Example with 3 frames, forward, Loop off: ticks move 0 to 1 to 2, and on reaching 2 play stops.
// In reverse play stops on reaching frame 0.
void TAnimated::TimerTick()
{
    if (!m_reverse) {
        SetFrame(m_frame + 1);
        if (m_frame == m_frameCount - 1 && !m_loop)
            SetPlay(false);
    } else {
        SetFrame(m_frame - 1);
        if (m_frame == 0 && !m_loop)
            SetPlay(false);
    }
}

void TAnimated::Assign(const TAnimated &other)
{
    // The bitmap goes first because SetBitMap resizes, and resize then overrides that with the
    // other control's size. The frame count precedes the frame so the frame is wrapped by the
    // copied count, and the interval precedes Play so a started timer uses the copied interval.
    SetBitMap(other.m_bitmap);
    SetInterval(other.m_interval);
    resize(other.size());
    SetFrameCount(other.m_frameCount);
    SetFrame(other.m_frame);
    SetPlay(other.m_play);
    m_reverse = other.m_reverse;
    m_loop = other.m_loop;
    SetTransparentColor(other.m_transparentColor);
}

void TAnimated::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_bitmap.isNull()) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    // Frame n starts n frame sizes along the strip: with a 16-pixel-wide control, frame 2 of a
    // horizontal strip is the block at x = 32.
    const QPoint origin = m_orientation == TAnimatedOrientation::aoHORIZONTAL ? QPoint(width() * m_frame, 0)
                                                                              : QPoint(0, height() * m_frame);
    QImage frame = m_bitmap.copy(QRect(origin, size()));
    // A negative colour turns keying off; whole QRgb values are compared, so only exact matches
    // are replaced.
    if (m_transparentColor >= 0) {
        // The key colour shows the control's colour.
        const QRgb key = ToQColor(m_transparentColor).rgb();
        const QRgb back = palette().color(backgroundRole()).rgb();
        for (int y = 0; y < frame.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
            for (int x = 0; x < frame.width(); ++x)
                if (line[x] == key)
                    line[x] = back;
        }
    }
    p.drawImage(0, 0, frame);
}

namespace {

// Frames sit side by side, each frameSize square, on a clOlive fill that paintEvent replaces when
// TransparentColor is set to that colour.
QImage KeyedStrip(int frameSize, int frames)
{
    QImage img(frameSize * frames, frameSize, QImage::Format_RGB32);
    img.fill(ToQColor(clOlive));
    return img;
}

} // namespace

QImage TAnimated::DownloadLampStrip()
{
    // A round lamp whose light runs round its rim: frame n lights quarter n.
    constexpr int size = 16;
    QImage img = KeyedStrip(size, 4);
    QPainter p(&img);
    for (int f = 0; f < 4; ++f) {
        // Frame f starts at x = f x 16; the lamp is an 11 x 11 ellipse set 2 pixels in, drawn dark
        // before one quarter is lit.
        const QRect lamp(f * size + 2, 2, size - 5, size - 5);
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(QColor(0x00, 0x60, 0x00));
        p.drawEllipse(lamp);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x40, 0xFF, 0x40));
        // Angles are in sixteenths of a degree, counted anticlockwise from three o'clock; the
        // negative span runs clockwise. Frame 0 lights 90 down to 0 degrees, frame 1 0 down to
        // -90, and so on round the rim.
        p.drawPie(lamp, (90 - 90 * f) * 16, -90 * 16);
    }
    return img;
}

QImage TAnimated::GpsIndicatorStrip()
{
    // Frame 0 dark, frame 1 lit: the GPS window flips it on every position.
    constexpr int size = 12;
    QImage img = KeyedStrip(size, 2);
    QPainter p(&img);
    // The first fill is the dark frame 0, the second the lit frame 1.
    const QColor fills[2] = {QColor(0x60, 0x00, 0x00), QColor(0xFF, 0x30, 0x30)};
    for (int f = 0; f < 2; ++f) {
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(fills[f]);
        p.drawEllipse(QRect(f * size + 1, 1, size - 3, size - 3));
    }
    return img;
}

} // namespace bsv
