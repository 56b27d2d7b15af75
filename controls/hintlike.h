#pragma once
// Window-less labels that float over a host's persistent image: the chart
// view's read-outs and the star finder's body information. A label keeps a
// copy of the pixels it covers (save-under), so it can move or disappear
// without the host repainting; every change reaches the host in one copy of
// the union of the old and new rectangles.
#include "base/Color.h"
#include <QFont>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QStringList>

class QWidget;

namespace bsv {

class TBaseHint : public QObject {
    Q_OBJECT
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(int ForeColor READ ForeColor WRITE SetForeColor)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool Frame READ Frame WRITE SetFrame)
    Q_PROPERTY(bool Shadow READ Shadow WRITE SetShadow)
    Q_PROPERTY(int ShadowColor READ ShadowColor WRITE SetShadowColor)
    Q_PROPERTY(int ShadowSize READ ShadowSize WRITE SetShadowSize)

public:
    explicit TBaseHint(QObject *parent = nullptr);
    ~TBaseHint() override;

    // The host: the persistent image the label draws on (not owned; nullptr
    // draws nothing) and the widget that shows it, which is asked to update
    // the rectangles that changed.
    void SetCanvas(QImage *canvas, QWidget *host = nullptr);
    QImage *Canvas() const { return m_canvas; }

    // A host that has repainted the area under a visible label clears this
    // before Repaint, so the fresh pixels are saved.
    bool BackgroundSaved = false;

    const QFont &Font() const { return m_font; }
    void SetFont(const QFont &f);
    bool Visible() const { return m_visible; }
    void SetVisible(bool v);
    int Width() const { return m_width; }
    void SetWidth(int w) { m_width = w; }
    int Height() const { return m_height; }
    void SetHeight(int h) { m_height = h; }
    int Left() const { return m_left; }
    void SetLeft(int x)
    {
        if (x != m_left)
            MoveTo(x, m_top);
    }
    int Top() const { return m_top; }
    void SetTop(int y)
    {
        if (y != m_top)
            MoveTo(m_left, y);
    }
    TColor BackColor() const { return m_backColor; }
    void SetBackColor(TColor c);
    TColor ForeColor() const { return m_foreColor; }
    void SetForeColor(TColor c);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool v);
    bool Frame() const { return m_frame; }
    void SetFrame(bool v);
    bool Shadow() const { return m_shadow; }
    void SetShadow(bool v);
    TColor ShadowColor() const { return m_shadowColor; }
    void SetShadowColor(TColor c);
    int ShadowSize() const { return m_shadowSize; }
    void SetShadowSize(int s);

    void MoveTo(int x, int y);
    void BeginUpdate();
    void EndUpdate();
    // For a host that has just repainted itself.
    void Repaint();
    // Copies the appearance (colours, font, frame, shadow, transparency).
    virtual void Assign(const TBaseHint &src);

    // The rendered label and its mask (for tests and previews).
    const QImage &Image() const { return m_image; }
    const QImage &Mask() const { return m_mask; }
    QRect Bounds() const { return QRect(m_left, m_top, m_width, m_height); }

protected:
    // Builds the image and mask and sets Width and Height.
    virtual void Render() = 0;
    // Shared rendering of text lines: the box, the frame, the text, the shadow.
    void RenderLines(const QStringList &lines, bool singleLine);
    bool Updating() const { return m_updating; }
    void RememberBounds();
    void RedrawMoved();
    // Applies a change of appearance: remember, store, render, redraw.
    template <typename T> void change(T &field, const T &value)
    {
        RememberBounds();
        field = value;
        Render();
        RedrawMoved();
    }

private:
    void AddShadow();
    void DrawAt(int x, int y, QImage &target) const;
    void SaveBackground();
    void ShowOnCanvas();
    void HideFromCanvas();
    void updateHost(const QRect &r);

    QImage *m_canvas = nullptr;
    QWidget *m_host = nullptr;
    QImage m_image, m_mask, m_background;
    QRect m_oldBounds;
    bool m_updating = false;

    QFont m_font;
    bool m_visible = false;
    int m_width = 30, m_height = 10, m_left = 10, m_top = 10;
    TColor m_backColor = 0xFFFFFF, m_foreColor = 0;
    bool m_transparent = false, m_frame = true, m_shadow = false;
    TColor m_shadowColor = 0x808080;
    int m_shadowSize = 4;
};

// One line of text.
class TStringHint : public TBaseHint {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit TStringHint(QObject *parent = nullptr) : TBaseHint(parent) {}
    const QString &Caption() const { return m_caption; }
    void SetCaption(const QString &s);
    void Assign(const TBaseHint &src) override;

protected:
    void Render() override;

private:
    QString m_caption = QStringLiteral(" ");
};

// The label the chart view and the chart window create.
class THintLike : public TStringHint {
    Q_OBJECT
public:
    using TStringHint::TStringHint;
};

// Several lines of text.
class TStringListHint : public TBaseHint {
    Q_OBJECT
public:
    explicit TStringListHint(QObject *parent = nullptr) : TBaseHint(parent) {}
    const QStringList &Text() const { return m_lines; }
    void SetText(const QStringList &lines);
    void ClearLines();
    void AddLine(const QString &s);
    void Assign(const TBaseHint &src) override;

protected:
    void Render() override;

private:
    QStringList m_lines;
};

} // namespace bsv
