#pragma once
// TUiSpeedButton: a push button with a multi-state glyph strip, an optional
// caption and drop-down menu, a flat hot-tracking look and auto-repeat.
// TUiButtonGlyph keeps the state images of one button; the images are shared
// per image size in TGlyphCache (one TGlyphList per size).
#include "base/Color.h"
#include "widgets/UiTypes.h"
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <set>
#include <vector>

class QMenu;
class QTimer;
class QPainter;

namespace bsv {

// Button states, in the order of the images of a glyph strip.
enum class TButtonState { Up, Disabled, Down, Exclusive, Inactive };
enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum class TUiDropDownMenuPos { dmpBottom, dmpRight };

// An image list of one image size with reusable slots.
class TGlyphList {
public:
    TGlyphList(int w, int h) : m_w(w), m_h(h) {}
    int Width() const { return m_w; }
    int Height() const { return m_h; }
    // Takes the first free slot (growing by one when all are used).
    int Add(const QImage &img);
    void Delete(int index);
    const QImage &Image(int index) const { return m_images[size_t(index)]; }
    int Count() const { return m_count; }

private:
    int m_w, m_h;
    int m_count = 0;
    std::vector<QImage> m_images;
    std::vector<bool> m_used;
};

// One glyph list per image size, shared by every glyph object.
class TGlyphCache {
public:
    ~TGlyphCache();
    // The existing list of that size (newest first) or a new one.
    TGlyphList *GetList(int w, int h);
    // A list whose used count fell to 0 is removed and freed.
    void ReturnList(TGlyphList *list);
    bool Empty() const { return m_lists.empty(); }
    int ListCount() const { return int(m_lists.size()); }

private:
    std::vector<TGlyphList *> m_lists;
};

// The shared cache; nullptr after a glyph object went while it was empty
// (the next state image makes it again).
TGlyphCache *GlyphCache();

class TUiButtonGlyph {
public:
    TUiButtonGlyph();
    ~TUiButtonGlyph();
    TUiButtonGlyph(const TUiButtonGlyph &) = delete;
    TUiButtonGlyph &operator=(const TUiButtonGlyph &) = delete;

    const QImage &Glyph() const { return m_glyph; }
    // Copies the strip; takes the transparent colour from its bottom-left pixel and,
    // when the width is a whole multiple of the height, the image count (below 6).
    void SetGlyph(const QImage &img);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int n);
    TColor TransparentColor() const { return m_transparent; }
    TAlignment Alignment = TAlignment::taCenter;
    bool WordWrap = false;
    std::function<void()> OnChange;

    // Size of one state image; 0 x 0 without a glyph.
    QSize ImageSize() const;
    // The image of a state (made on first use, with transparency as alpha).
    QImage StateImage(TButtonState state);
    // Drops every state image (glyph change, system colours).
    void Invalidate();

private:
    QImage MakeStateImage(TButtonState state) const;
    QImage m_glyph;
    TColor m_transparent = TColor(0xFF00FF);
    int m_numGlyphs = 1;
    int m_index[5] = {-1, -1, -1, -1, -1};
    TGlyphList *m_list = nullptr;
};

class TUiSpeedButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit TUiSpeedButton(QWidget *parent = nullptr);
    ~TUiSpeedButton() override;

    TAlignment Alignment() const { return m_glyph.Alignment; }
    void SetAlignment(TAlignment a);
    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool v);
    bool AllowTimer() const { return m_allowTimer; }
    void SetAllowTimer(bool v);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int v);
    bool Down() const { return m_down; }
    void SetDown(bool v);
    QMenu *DropDownMenu() const { return m_menu; }
    void SetDropDownMenu(QMenu *m);
    TUiDropDownMenuPos MenuPosition = TUiDropDownMenuPos::dmpBottom;
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &s);
    bool Flat() const { return m_flat; }
    void SetFlat(bool v);
    const QImage &Glyph() const { return m_glyph.Glyph(); }
    void SetGlyph(const QImage &img);
    bool GrayedInactive() const { return m_grayedInactive; }
    void SetGrayedInactive(bool v);
    int InitPause = 500;
    TButtonLayout Layout() const { return m_layout; }
    void SetLayout(TButtonLayout l);
    int Margin() const { return m_margin; }
    void SetMargin(int v);
    bool MarkDropDown() const { return m_markDropDown; }
    void SetMarkDropDown(bool v);
    int ModalResult = 0;
    int NumGlyphs() const { return m_glyph.NumGlyphs(); }
    void SetNumGlyphs(int n);
    int RepeatInterval = 100;
    int Spacing() const { return m_spacing; }
    void SetSpacing(int v);
    TButtonStyle Style() const { return m_style; }
    void SetStyle(TButtonStyle s);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool v);
    bool WordWrap() const { return m_glyph.WordWrap; }
    void SetWordWrap(bool v);

    // The state shown (Up, Disabled, Down, Exclusive) and whether the pointer counts as inside.
    TButtonState State() const { return m_state; }
    bool MouseInside() const { return m_mouseInside; }
    // Fires the click: the window's modal result first, then clicked().
    virtual void Click();
    // Live buttons of this class (all kinds).
    static int LiveCount();
    // Draws the button as it would appear (tests and the off-screen copy).
    QImage Render();

signals:
    void clicked();
    void dblClicked();
    void mouseEnter();
    void mouseLeave();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool event(QEvent *e) override;
    // Drawn after the button's own painting (the edit button adds its lines).
    virtual void PaintOver(QPainter &, TButtonState) {}
    // The state the glyph and frame are drawn in.
    TButtonState DrawState() const;

private:
    void paintButton(QPainter &p);
    void updateInside();
    void groupChanged(); // tells the other buttons of the group
    void groupNotice(TUiSpeedButton *sender);
    void timerTick();
    void stopTimer();
    void showMenu();
    bool isNewLook() const;

    TUiButtonGlyph m_glyph;
    QString m_caption;
    bool m_allowAllUp = false, m_allowTimer = false, m_down = false, m_flat = false;
    bool m_grayedInactive = true, m_markDropDown = true, m_transparent = false;
    int m_groupIndex = 0, m_margin = -1, m_spacing = 1;
    TButtonLayout m_layout = TButtonLayout::blGlyphTop;
    TButtonStyle m_style = TButtonStyle::bsAutoDetect;
    TButtonState m_state = TButtonState::Up;
    bool m_mouseInside = false, m_pressing = false, m_menuTracking = false;
    QPointer<QMenu> m_menu;
    QTimer *m_timer = nullptr;
    int m_shortcutId = 0;
};

} // namespace bsv
