#pragma once
// TExplorerButton: the flat, hot-tracking command button of the main windows.
// No face until the pointer is over it, then a one-pixel raised bevel; pressed
// bevel while pressed or down; the coloured bitmap when hot and a generated
// grey version when not; an embossed look when disabled. It can drop down a
// menu or a TExplorerPopup panel, which can be torn off into a floating
// TExplorerPopupForm.
#include "base/Color.h"
#include "widgets/UiTypes.h"
#include <QFrame>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>

class QMenu;

namespace bsv {

class TExplorerPopup;
class TExplorerPopupForm;

enum class TBevelStyle { bsLowered, bsRaised };
enum class TExplorerButtonDropDownStyle { ddsIExplorer, ddsOffice };
enum class TExplorerButtonLayout { blBitmapTop, blBitmapBottom, blBitmapLeft, blBitmapRight };
enum class TExplorerButtonShadingType { stLight, stMedium, stDark };
enum class TExplorerButtonButtonSize { bsCustom, bsSmall, bsLarge };
enum TExplorerButtonOption : unsigned {
    boMonoDisplay = 1u << 0,
    boIconOnly = 1u << 1,
    boPopupMark = 1u << 2,
    boShowBevel = 1u << 3,
    boShowDownPattern = 1u << 4,
    boTransparent = 1u << 5,
    boWordWrap = 1u << 6,
    boNoDepress = 1u << 7,
};
using TExplorerButtonOptions = unsigned;

// The grey bitmap of a shading type: by R + G + B against three thresholds;
// pixels of the colour of (0, 0) stay as they are.
QImage MakeGreyBitmap(const QImage &bmp, TExplorerButtonShadingType shading);
// A caption without its accelerator marks ("&&" gives "&", a final "&" stays).
QString StripAccelerators(const QString &s);

class TExplorerButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
public:
    explicit TExplorerButton(QWidget *parent = nullptr);
    ~TExplorerButton() override;

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment a);
    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool v);
    TBevelStyle BevelStyle() const { return m_bevelStyle; }
    void SetBevelStyle(TBevelStyle s);
    const QImage &Bitmap() const { return m_bitmap; }
    void SetBitmap(const QImage &img);
    const QImage &NoFocusBitmap() const { return m_noFocus; }
    void SetNoFocusBitmap(const QImage &img);
    const QImage &DisabledBitmap() const { return m_disabled; }
    void SetDisabledBitmap(const QImage &img);
    // The grey bitmap ("IBitmap"): made from the bitmap, or given with
    // SetIBitmap.
    const QImage &IBitmap() const { return m_grey; }
    void SetIBitmap(const QImage &img);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &s);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int v);
    bool Down() const { return m_down; }
    void SetDown(bool v);
    QMenu *DropDownMenu() const { return m_menu; }
    void SetDropDownMenu(QMenu *m);
    TExplorerButtonDropDownStyle DropDownStyle() const { return m_ddStyle; }
    void SetDropDownStyle(TExplorerButtonDropDownStyle s);
    // The button's own enabled state: a disabled button still gets the pointer
    // (hints, mouseEnter/mouseLeave) but ignores presses and draws disabled.
    // QWidget::setEnabled(false) disables it the same way.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v);
    TExplorerPopup *ExplorerPopup() const { return m_popup; }
    void SetExplorerPopup(TExplorerPopup *p);
    TExplorerButtonLayout Layout() const { return m_layout; }
    void SetLayout(TExplorerButtonLayout l);
    TExplorerButtonOptions Options() const { return m_options; }
    void SetOptions(TExplorerButtonOptions o);
    TExplorerButtonShadingType ShadingType() const { return m_shading; }
    void SetShadingType(TExplorerButtonShadingType s);
    TColor UnselectedFontColor() const { return m_unselectedFontColor; }
    void SetUnselectedFontColor(TColor c);
    // The current size kind always follows the control's size.
    int SmallWidth() const { return sizeOf(1).width(); }
    int SmallHeight() const { return sizeOf(1).height(); }
    int LargeWidth() const { return sizeOf(2).width(); }
    int LargeHeight() const { return sizeOf(2).height(); }
    int CustomWidth() const { return sizeOf(0).width(); }
    int CustomHeight() const { return sizeOf(0).height(); }
    void SetSmallWidth(int v) { setSizePart(1, v, true); }
    void SetSmallHeight(int v) { setSizePart(1, v, false); }
    void SetLargeWidth(int v) { setSizePart(2, v, true); }
    void SetLargeHeight(int v) { setSizePart(2, v, false); }
    void SetCustomWidth(int v) { setSizePart(0, v, true); }
    void SetCustomHeight(int v) { setSizePart(0, v, false); }
    TExplorerButtonButtonSize ButtonSize() const { return m_buttonSize; }
    void SetButtonSize(TExplorerButtonButtonSize s);

    // State, for the windows and tests.
    bool IsHot() const { return m_hot; }
    bool IsPressed() const { return m_pressed; }
    bool IsArrowPressed() const { return m_arrowPressed; }
    bool IsPopupOpen() const { return m_popupOpen; }
    // The pop-up open anywhere and the button that opened it (none: nullptr).
    static TExplorerPopup *OpenPopup();
    static TExplorerButton *OpenPopupButton();
    // Renders the button as it would be painted.
    QImage Render();
    // The size that shows the whole caption and bitmap in the button's layout
    // (custom size); the small and large sizes are their remembered sizes.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();
    void dblClicked();
    void mouseEnter(); // OnEnter: the pointer, not the keyboard focus
    void mouseLeave(); // OnExit
    void dropDownClick();
    void mouseDown(QMouseEvent *e);
    void mouseUp(QMouseEvent *e);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool event(QEvent *e) override;

private slots:
    void openPopupNow(); // the queued "open the pop-up" message

private:
    friend class TExplorerPopup;
    void paintButton(QPainter &p);
    void drawBitmap(QPainter &p, const QImage &bmp, int x, int y);
    void drawDisabledBitmap(QPainter &p, int x, int y);
    void resetState();
    void regenerateGrey();
    QSize bitmapBox() const;
    void setSizePart(int which, int v, bool width);
    QSize sizeOf(int which) const { return which == int(m_buttonSize) ? size() : m_sizes[which]; }
    void press(const QPoint &pos);
    void release(const QPoint &pos, Qt::MouseButton button);
    void popupClosed();
    bool pointerOver() const;
    QList<TExplorerButton *> groupMates() const;

    TAlignment m_alignment = TAlignment::taCenter;
    bool m_allowAllUp = false;
    TBevelStyle m_bevelStyle = TBevelStyle::bsRaised;
    QImage m_bitmap, m_noFocus, m_disabled, m_grey;
    QString m_caption;
    int m_groupIndex = 0;
    bool m_down = false;
    QPointer<QMenu> m_menu;
    TExplorerButtonDropDownStyle m_ddStyle = TExplorerButtonDropDownStyle::ddsIExplorer;
    bool m_enabled = true;
    QPointer<TExplorerPopup> m_popup;
    TExplorerButtonLayout m_layout = TExplorerButtonLayout::blBitmapTop;
    TExplorerButtonOptions m_options = boPopupMark | boShowBevel | boShowDownPattern;
    TExplorerButtonShadingType m_shading = TExplorerButtonShadingType::stMedium;
    TColor m_unselectedFontColor = clWindowText;
    QSize m_sizes[3] = {QSize(0, 0), QSize(23, 22), QSize(39, 38)};
    TExplorerButtonButtonSize m_buttonSize = TExplorerButtonButtonSize::bsCustom;
    bool m_storingSize = false;

    bool m_pressed = false, m_hot = false, m_arrowPressed = false, m_popupOpen = false;
    bool m_swallowRelease = false;
    int m_shortcutId = 0;
};

// A panel that drops down under an explorer button and can be torn off.
class TExplorerPopup : public QFrame {
    Q_OBJECT
public:
    explicit TExplorerPopup(QWidget *parent = nullptr);
    ~TExplorerPopup() override;

    bool Undockable() const { return m_undockable; }
    void SetUndockable(bool v);
    int UndockThreshold = 10;
    bool Undocked() const { return m_undocked; }
    bool HideInactive = true;
    bool Redockable = true;
    QString Caption;

    // Shows the panel under the button. Returns at once; the button's open
    // state ends when the pop-up closes or is undocked.
    void PopupUnder(TExplorerButton *button);
    void ClosePopup();
    // Visible as a pop-up under its button (not undocked).
    bool IsPoppedUp() const { return m_host != nullptr; }
    QWidget *HostForm() const { return m_host; }
    TExplorerPopupForm *FloatingForm() const { return m_floating; }
    bool GripHot() const { return m_gripHot; }

signals:
    void opened();  // OnOpen
    void closed();  // OnClose
    void undocked(); // OnUndock

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *) override;

private:
    friend class TExplorerPopupForm;
    friend class TExplorerButton;
    void addGrip();
    void removeGrip();
    void showInHost(const QPoint &pos);
    void hostClosed();
    void undock(const QPoint &globalPos);
    void floatingClosed();
    void redock(const QPoint &pos);
    void restoreParent();

    bool m_undockable = true;
    bool m_undocked = false;
    bool m_gripShown = false, m_gripHot = false, m_dragging = false, m_closing = false;
    QPoint m_dragStart;
    QPointer<QWidget> m_oldParent;
    QPoint m_oldPos;
    QWidget *m_host = nullptr;
    TExplorerPopupForm *m_floating = nullptr;
    QPointer<TExplorerButton> m_button;
};

// The floating tool window of an undocked panel.
class TExplorerPopupForm : public QWidget {
    Q_OBJECT
public:
    TExplorerPopupForm(TExplorerPopup *panel, const QPoint &hostPos);
    // The caption drag that continues the tear-off (ends on release).
    void BeginDrag(const QPoint &globalPos);
    // A move of the window during the drag (the moving rectangle's top-left).
    void DragTo(const QPoint &topLeft);
    void EndDrag();
    bool MovedAway() const { return m_movedAway; }
    bool Redockable;
    bool HideInactive;

protected:
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    TExplorerPopup *m_panel;
    QPoint m_hostPos;
    bool m_movedAway = false, m_redock = false, m_dragging = false;
    QPoint m_grabOffset;
};

} // namespace bsv
