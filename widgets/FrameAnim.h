#pragma once
// TAnimated shows one frame of a bitmap strip and can step through the
// frames on a timer: the chart window's download lamp (4 frames, 300 ms) and
// the GPS window's activity indicator (2 frames, stepped by the window).
// The control's Width and Height are the size of one frame.
#include "base/Color.h"
#include <QImage>
#include <QWidget>

class QTimer;

namespace bsv {

enum class TAnimatedOrientation { aoHORIZONTAL, aoVERTICAL };

class TAnimated : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Frame READ Frame WRITE SetFrame NOTIFY OnChangeFrame)
    Q_PROPERTY(int FrameCount READ FrameCount WRITE SetFrameCount)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(bool Play READ Play WRITE SetPlay)

public:
    explicit TAnimated(QWidget *parent = nullptr);

    QImage BitMap() const { return m_bitmap; }
    // A strip narrower than high runs vertically and sets the control's
    // width to its own (30 when empty); otherwise it runs horizontally and
    // sets the height.
    void SetBitMap(const QImage &strip);
    // At least 1: smaller values are stored as 1.
    int FrameCount() const { return m_frameCount; }
    void SetFrameCount(int n);
    int Frame() const { return m_frame; }
    // -1 (any negative) selects the last frame; others wrap modulo FrameCount.
    void SetFrame(int v);
    int Interval() const { return m_interval; }
    void SetInterval(int ms);
    bool Play() const { return m_play; }
    void SetPlay(bool on);
    bool Reverse() const { return m_reverse; }
    void SetReverse(bool on) { m_reverse = on; }
    bool Loop() const { return m_loop; }
    void SetLoop(bool on) { m_loop = on; }
    // -1 (clNone-like, any negative value): the frame is copied as it is.
    TColor TransparentColor() const { return m_transparentColor; }
    void SetTransparentColor(TColor c);
    TAnimatedOrientation Orientation() const { return m_orientation; }

    void Assign(const TAnimated &other);

    // The frame timer, which exists only while playing with an interval.
    bool TimerRunning() const { return m_timer != nullptr; }
    // One step of the frame timer.
    void TimerTick();

    // The program's strips, drawn on the $008080 key colour: the download
    // lamp (4 frames of 16 x 16) and the GPS activity indicator (2 of 12 x 12).
    static QImage DownloadLampStrip();
    static QImage GpsIndicatorStrip();

signals:
    void OnChangeFrame();

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void StartTimer();
    void StopTimer();

    QImage m_bitmap;
    int m_frameCount = 1;
    int m_frame = 0;
    int m_interval = 0;
    bool m_play = false;
    bool m_reverse = false;
    bool m_loop = true;
    TColor m_transparentColor = -1;
    TAnimatedOrientation m_orientation = TAnimatedOrientation::aoHORIZONTAL;
    QTimer *m_timer = nullptr;
};

} // namespace bsv
