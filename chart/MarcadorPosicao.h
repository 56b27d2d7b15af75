#pragma once
// The vessel's position marker: a small red symbol turned to the heading,
// drawn straight onto the view with a save-under, so it can move or hide
// without the chart being redrawn.
#include "chart/ChtObjects.h"
#include <QImage>
#include <QPoint>
#include <QRect>
#include <vector>

namespace bsv {

class TMarcadorDePosicao : public TChtObject {
public:
    enum : std::uint8_t { KindHull = 0, KindArrow = 1, KindTriangle = 2, KindSquare = 3 };

    explicit TMarcadorDePosicao(TChartSurface *Carta);

    TChartSurface *Carta; // the owning view, not owned
    std::uint8_t Kind = KindHull;
    double Heading = 0; // degrees true
    std::int32_t X = 0, Y = 0;
    double Lat = 0, Lon = 0;
    std::int32_t BackgroundX = 0, BackgroundY = 0;
    QImage Background; // the view's pixels under the marker; null when nothing is saved
    bool Visible = false, HeadingValid = false;

    bool IsValid() const override { return true; }
    int Distance(int PX, int PY) const override { return std::abs(X - PX) + std::abs(Y - PY); }
    void Draw(TChartSurface &Carta, bool Recalc) override;

    void SetHeading(double Value);
    void SetHeadingValid(bool Value);
    void SetKind(std::uint8_t Value);
    void SetLat(double Value);
    void SetLon(double Value);
    void SetPosition(double Lon, double Lat);
    void SetVisible(bool Value);

    // Puts the saved pixels back and forgets them: the marker is off the
    // view (still Visible) until the next Draw. Incremental drawing under the
    // marker does this first and draws the marker after, so no stale save-under
    // is ever pasted back.
    void RestoreBackground();
    // Forgets the saved pixels without drawing them (the view was redrawn under them).
    void DiscardBackground() { Background = QImage(); }
    QRect SavedArea() const;

    // The shape's vertices for the current kind, heading and pixel (empty when
    // nothing is drawn: an unknown kind with a valid heading).
    std::vector<QPoint> ShapeVertices() const;

private:
    void SetBox();
    void Redraw();
};

} // namespace bsv
