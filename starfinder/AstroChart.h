#pragma once
// The sky above an observer as a disc: the horizon is the rim, the zenith
// the centre (azimuthal equidistant, north up). The star finder fills it with
// bodies, constellation figures, names and the ecliptic already reduced to
// altitude and azimuth; the chart projects, draws, hit-tests, blinks the
// selected body, shows a hover label and prints.
#include "base/Color.h"
#include "controls/hintlike.h"
#include "starfinder/EXBitmap.h"
#include "widgets/ImageView.h"
#include <QFont>
#include <QImage>
#include <QTimer>
#include <optional>
#include <vector>

class QPrinter;

namespace bsv {

// The body icons: 0 sun (11 x 11), 1 moon (9 x 9), 2 star, 3 planet (8 x 8);
// black is their transparent colour.
enum { aiSun = 0, aiMoon = 1, aiStar = 2, aiPlanet = 3 };
const QImage &AstroBitmap(int index);

struct TAstroStarFinder {
    int IconIndex = -1;
    QString Name;
    int Left = 0, Top = 0, Right = 0, Bottom = 0; // icon box, drawing pixels
    double Hc = 0, Zn = 0, RA = 0, Dec = 0;
};
struct TPtoConstelacao {
    float Hc = 0, Zn = 0;
    int x = 0, y = 0;
};
struct TNmConstelacao : TPtoConstelacao {
    QString Name;
};

class TStarFinder : public ImageView {
    Q_OBJECT
    Q_PROPERTY(int BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(bool GridAzimuths READ GridAzimuths WRITE SetGridAzimuths)
    Q_PROPERTY(bool GridAltitudes READ GridAltitudes WRITE SetGridAltitudes)
    Q_PROPERTY(bool DrawConstelations READ DrawConstelations WRITE SetDrawConstelations)
    Q_PROPERTY(bool DrawEcliptica READ DrawEcliptica WRITE SetDrawEcliptica)
    Q_PROPERTY(bool DrawConstelationNames READ DrawConstelationNames WRITE SetDrawConstelationNames)
    Q_PROPERTY(bool DrawObjectNames READ DrawObjectNames WRITE SetDrawObjectNames)
    Q_PROPERTY(bool Overhead READ Overhead WRITE SetOverhead)
    Q_PROPERTY(bool Antialias READ Antialias WRITE SetAntialias)
    Q_PROPERTY(QFont ConstNamesFont READ ConstNamesFont WRITE SetConstNamesFont)
    Q_PROPERTY(int ConstNamesColor READ ConstNamesColor WRITE SetConstNamesColor)
    Q_PROPERTY(QFont ObjNamesFont READ ObjNamesFont WRITE SetObjNamesFont)
    Q_PROPERTY(int ObjNamesColor READ ObjNamesColor WRITE SetObjNamesColor)

public:
    explicit TStarFinder(QWidget *parent = nullptr);
    ~TStarFinder() override;

#define BSV_SKY_PROP(type, name)                                                                             \
    type name() const { return m_##name; }                                                                   \
    void Set##name(type v)                                                                                   \
    {                                                                                                        \
        if (v == m_##name)                                                                                   \
            return;                                                                                          \
        m_##name = v;                                                                                        \
        Invalidate();                                                                                        \
    }
    BSV_SKY_PROP(TColor, BackColor)
    BSV_SKY_PROP(bool, GridAzimuths)
    BSV_SKY_PROP(bool, GridAltitudes)
    BSV_SKY_PROP(bool, DrawConstelations)
    BSV_SKY_PROP(bool, DrawEcliptica)
    BSV_SKY_PROP(bool, DrawConstelationNames)
    BSV_SKY_PROP(bool, DrawObjectNames)
    BSV_SKY_PROP(QFont, ConstNamesFont)
    BSV_SKY_PROP(TColor, ConstNamesColor)
    BSV_SKY_PROP(QFont, ObjNamesFont)
    BSV_SKY_PROP(TColor, ObjNamesColor)
#undef BSV_SKY_PROP
    bool Overhead() const { return m_Overhead; }
    void SetOverhead(bool v);
    bool Antialias() const { return m_Antialias; }
    void SetAntialias(bool v);
    // The hover label (owned); its look is kept in the window's settings.
    TStringListHint *HintAstro() const { return m_hint; }

    void Clear();
    void ClearAstros();
    void ClearConstelations();
    void AddAstro(const QString &name, int iconIndex, double ra, double dec, double hc, double zn);
    void AddConstelationPoint(double hc, double zn);
    void AddEclipticaPoint(double hc, double zn);
    void AddConstelationName(const QString &name, double hc, double zn);
    void PenUp();

    // Projection (drawing pixels: doubled with Antialias) and its inverse
    // (control pixels).
    QPoint AltAzToXY(double hc, double zn) const;
    void XYToAltAz(int x, int y, double &hc, double &zn) const;
    void CalcLayout();
    void RecalcPositions();
    void Relayout();
    int CenterX() const { return m_cx; }
    int CenterY() const { return m_cy; }
    int Radius() const { return m_r; }

    void DrawChart(Canvas &c);
    // The chart at the control's size (drawn at double size and brought back
    // with Antialias).
    void DrawToBitmap(QImage &img);
    // Black on white, with the footer and the caption; throws on a printer
    // that cannot start.
    void PrintChart(QPrinter &printer, const QString &caption);

    void SelectAstro(const QString &name);
    QString GetSelectedName() const;
    const std::vector<TAstroStarFinder> &Astros() const { return m_astros; }
    const TAstroStarFinder *Hovered() const;
    bool BlinkPhase() const { return m_blink; }
    // One blink step, as the 200 ms timer does.
    void BlinkTimer();
    QTimer &Timer() { return m_timer; }

    TColor GridColor = 0xFFFF00, LetterColor = 0x00FFFF, LineColor = 0xC0C0C0, EclipticColor = 0xFFFF00;

protected:
    void Redraw(Canvas &c) override;
    void imageResized() override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    void DrawSelection();
    void project(TAstroStarFinder &a) const;
    void project(TPtoConstelacao &p) const;
    TPtoConstelacao projected(double hc, double zn) const;
    QRect boxOf(const TAstroStarFinder &a) const;
    void hover(int x, int y);
    int scale() const { return m_Antialias && !m_printing ? 2 : 1; }

    TColor m_BackColor = 0;
    bool m_GridAzimuths = true, m_GridAltitudes = true, m_DrawConstelations = true, m_DrawEcliptica = false,
         m_DrawConstelationNames = false, m_DrawObjectNames = false, m_Overhead = false, m_Antialias = false;
    QFont m_ConstNamesFont{QStringLiteral("Arial"), 8};
    TColor m_ConstNamesColor = 0xFFFF00;
    QFont m_ObjNamesFont{QStringLiteral("Arial"), 7};
    TColor m_ObjNamesColor = 0x00FFFF;

    std::vector<TAstroStarFinder> m_astros;
    std::vector<std::optional<TPtoConstelacao>> m_lines;
    std::vector<TNmConstelacao> m_names;
    std::vector<TPtoConstelacao> m_ecliptic;
    int m_hovered = -1, m_selected = -1;
    bool m_blink = false, m_printing = false;
    int m_cx = 1, m_cy = 1, m_r = 1;
    QTimer m_timer;
    TStringListHint *m_hint;
    TExBitmap m_offscreen;
};

} // namespace bsv
