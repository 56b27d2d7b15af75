#pragma once
// TKvCheckBox: a focusable, self-drawn check box whose mark is one of three
// frames of a bitmap strip (0 unchecked, 1 checked, 2 disabled) and whose
// caption follows the state: CheckedCaption or UncheckedCaption.
//
// Unlike a Qt check box it toggles on the release of any mouse button that
// was pressed on it (wherever the release happens) and on any character key,
// and OnClick fires on every change of Checked, also one made in code.
#include "base/Color.h"
#include <QImage>
#include <QWidget>

namespace bsv {

class TKvCheckBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked NOTIFY OnClick)
    Q_PROPERTY(QString CheckedCaption READ CheckedCaption WRITE SetCheckedCaption)
    Q_PROPERTY(QString UncheckedCaption READ UncheckedCaption WRITE SetUncheckedCaption)

public:
    explicit TKvCheckBox(QWidget *parent = nullptr);

    bool Checked() const { return m_checked; }
    void SetChecked(bool on);
    QString CheckedCaption() const { return m_checkedCaption; }
    void SetCheckedCaption(const QString &s);
    QString UncheckedCaption() const { return m_uncheckedCaption; }
    void SetUncheckedCaption(const QString &s);
    // Three frames of equal width side by side; an empty image draws "X".
    QImage BitMap() const { return m_bitmap; }
    void SetBitMap(const QImage &strip);
    // Pixels of this colour show the control's colour; a system colour
    // (negative) draws the frame as it is.
    TColor TransparentColor() const { return m_transparentColor; }
    void SetTransparentColor(TColor c);
    // The control's own text (kept by Assign; not drawn).
    QString Text() const { return m_text; }
    void SetText(const QString &s) { m_text = s; }

    // Copies the bitmap, size, text and transparent colour (not the
    // captions or the state).
    void Assign(const TKvCheckBox &other);

    // The width taken by the mark: a third of the strip, or 10 for "X".
    int MarkWidth() const;

    // The program's strip: three 13 x 13 frames (empty, ticked, greyed) on
    // the $008080 key colour.
    static QImage StandardStrip();

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    QImage Frame(int index) const;

    bool m_checked = false;
    bool m_pressed = false;
    QString m_checkedCaption = QStringLiteral("Checked");
    QString m_uncheckedCaption = QStringLiteral("Unchecked");
    QString m_text;
    QImage m_bitmap;
    TColor m_transparentColor = clOlive; // $008080
};

} // namespace bsv
