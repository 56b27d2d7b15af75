#pragma once
// A container of bands with tabs: a click on a band's tab collapses it into a
// small labelled tab at the bottom, a click there restores it, dragging a tab
// moves the band, and dragging it out floats it in a tool window of its own,
// which docks back when closed. The chart window's tool bar area is one.
#include "base/Color.h"
#include "widgets/UiTypes.h"
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QRubberBand;

namespace bsv {

enum TPanelKind { pkNetScape, pkMicroSoft, pkMensand };
// Actions asked of the owner before they happen (only these two are asked).
enum pnlAction { paNone0, paNone1, paNone2, paNone3, paFloat = 4, paNone5, paDock = 6 };

class TPanelManager;
class TFloatForm;

class TMPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString TabCaption READ TabCaption WRITE SetTabCaption)
    Q_PROPERTY(bool Floatable MEMBER Floatable)
    Q_PROPERTY(bool FloatStayOnTop MEMBER FloatStayOnTop)
    Q_PROPERTY(bool FloatSizeable MEMBER FloatSizeable)
    Q_PROPERTY(bool Flipped READ Flipped WRITE SetFlipped)
    Q_PROPERTY(bool Maximize READ Maximize WRITE SetMaximize)
    Q_PROPERTY(int MinWidth READ MinWidth WRITE SetMinWidth)
public:
    explicit TMPanel(TPanelManager *manager);

    QString TabCaption() const { return m_tabCaption; }
    void SetTabCaption(const QString &s);
    TColor TabColor = 0xFF0000, TabHighColor = 0xFFC0C0;
    bool ParentTabColor = true;
    bool Floatable = true;
    bool FloatSizeable = false;
    bool FloatStayOnTop = true;
    TFormBorderStyle FloatBorderStyle = TFormBorderStyle::bsSizeable; // the floating window's border
    bool Flipped() const { return m_flipped; }
    void SetFlipped(bool f);
    bool Maximize() const { return m_maximize; }
    void SetMaximize(bool m);
    int MinWidth() const { return m_minWidth; }
    void SetMinWidth(int w)
    {
        if (w > 5)
            m_minWidth = w;
    }

    std::function<void(TMPanel *)> OnResizeToolWindow;
    std::function<void(TMPanel *)> OnEndFloat;

    bool IsFloating() const { return m_floatForm != nullptr; }
    QWidget *FloatForm() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    friend class TPanelManager;
    TPanelManager *m_manager;
    QString m_tabCaption;
    bool m_flipped = false, m_maximize = false;
    int m_minWidth = 100;
    QPointer<QWidget> m_floatForm; // the tool window while floating
    bool m_inResize = false;
    // Docked place saved while floating.
    QRect m_savedGeometry;
    bool m_savedVisible = true;
};

// The window flags of a band's floating window: its border style, the border
// icons of a sizeable band and the stay-on-top choice.
Qt::WindowFlags FloatWindowFlags(const TMPanel &band);

class TPanelManager : public QWidget {
    Q_OBJECT
public:
    explicit TPanelManager(QWidget *parent = nullptr);
    ~TPanelManager() override;

    TPanelKind PanelKind() const { return m_kind; }
    void SetPanelKind(TPanelKind k);
    int ButtonHeight() const { return m_buttonHeight; }
    void SetButtonHeight(int h);
    int CheckColor() const { return 256; }
    void SetCheckColor(int) {}
    int TabWidth() const { return m_tabWidth; }
    void SetTabWidth(int w);
    int TabHeight() const { return m_tabHeight; }
    void SetTabHeight(int h);
    TColor TabColor() const { return m_tabColor; }
    void SetTabColor(TColor c);
    TColor TabHighColor() const { return m_tabHighColor; }
    void SetTabHighColor(TColor c);
    bool TabHighLight = false;
    bool TabText3D = false;
    bool BlackTabLine = false;

    // Raised after a band was collapsed, restored, moved, floated or docked.
    std::function<void(TMPanel *)> OnPanelChange;
    // Asked before floating (paFloat) and before docking back (paDock).
    std::function<void(TMPanel *, pnlAction, bool &)> OnPanelAction;
    std::function<void(TMPanel *)> OnPanelAfterCreateFloatForm;

    std::vector<TMPanel *> Bands() const;
    // Collapsed tabs as laid out: rectangle and band.
    struct Tab {
        QRect rect;
        TMPanel *band;
    };
    const std::vector<Tab> &CollapsedTabs() const { return m_tabs; }
    // The band's tab strip, in manager coordinates.
    QRect TabStripRect(TMPanel *band) const;
    // Re-reads the bands and lays them out.
    void Relayout();

    void FloatPanel(TMPanel *band, const QPoint &screenTopLeft);
    // Returns false when the owner refused docking.
    bool DockPanel(TMPanel *band);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    struct Record {
        int top, left, height, width, index, firstRow, lastRow;
    };
    void Rebuild();
    void Arrange();
    void Layout();
    void shiftDown(std::size_t from, int rows);
    // Index into children of the band under (x, y), or -1.
    int HitTest(const QPoint &p) const;
    TMPanel *bandAt(int index) const;
    void drawOutline(const QPoint &pos);
    void firePanelChange(TMPanel *band);
    static bool bandShown(const TMPanel *b) { return !b->isHidden(); }

    TPanelKind m_kind = pkNetScape;
    int m_buttonHeight = 1;
    int m_tabWidth = 10, m_tabHeight = 10;
    TColor m_tabColor = 0xFF0000, m_tabHighColor = 0xFFC0C0;
    std::vector<Record> m_records;
    std::vector<Tab> m_tabs;
    int m_pressed = -1, m_highlighted = -1;
    QPoint m_pressPoint;
    bool m_isPressed = false, m_dragging = false, m_outside = false, m_busy = false;
    QPoint m_dropPoint;
    QRubberBand *m_outline = nullptr;
    int m_wantedHeight = 0;
};

} // namespace bsv
