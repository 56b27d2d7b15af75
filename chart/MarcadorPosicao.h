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
    std::int32_t X = 0, Y = 0; // pixel in the copy of the world nearest the view's centre
    double Lat = 0, Lon = 0;
    // The view's pixels under one drawn copy of the marker, and where they lie.
    struct TSaveUnder {
        QPoint At;
        QImage Pixels;
    };
    // One for each copy of the world the marker was drawn in; empty when
    // nothing is saved.
    std::vector<TSaveUnder> Background;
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
    void DiscardBackground() { Background.clear(); }
    // The box of every saved area (null when nothing is saved).
    QRect SavedArea() const;

    // The shape's vertices for the current kind and heading around the pixel
    // (CX, CY), by default X, Y (empty when nothing is drawn: an unknown kind
    // with a valid heading).
    std::vector<QPoint> ShapeVertices() const { return ShapeVertices(X, Y); }
    std::vector<QPoint> ShapeVertices(int CX, int CY) const;

private:
    void SetBox();
    void Redraw();
    // Puts every saved area back on the view and forgets them.
    void PasteBack(TChartSurface &View);
    // Draws the marker around the pixel (CX, CY), saving the pixels under it.
    void DrawAt(TChartSurface &View, int CX, int CY);
};

} // namespace bsv
