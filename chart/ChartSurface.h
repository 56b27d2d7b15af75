#pragma once
// What the chart objects and the scale need of the view they are drawn on:
// its size, its scale, the canvas to draw on now, whether it is printing, its
// colours and the few primitives the grid and the objects share. The chart
// view control implements it over its persistent image; TImageSurface is a
// plain image-backed one (off-screen rendering, tests, benchmarks).
#include "base/Color.h"
#include "widgets/Canvas.h"
#include <QImage>
#include <QString>
#include <memory>

namespace bsv {

class TEscalaCarta;

class TChartSurface {
public:
    virtual ~TChartSurface() = default;

    virtual TEscalaCarta &Escala() = 0;
    // The drawing area in pixels: the control's size, or the page while printing.
    virtual int ViewWidth() const = 0;
    virtual int ViewHeight() const = 0;
    // The canvas to draw on now (the view's image, or the printer's page).
    virtual Canvas &DrawCanvas() = 0;
    // The image under the canvas, for save-unders; nullptr while printing.
    virtual QImage *CanvasImage() { return nullptr; }
    virtual bool Printing() const { return false; }
    virtual TColor SeaColor() const { return clNavy; }
    virtual TColor GridColor() const { return clWhite; }

    // Projection shortcuts (forward to Escala).
    void LatLonToXY(int &X, int &Y, double Lon, double Lat);
    void XYToLatLon(int X, int Y, double &Lon, double &Lat);

    // View text at (X, Y): grid colour (black while printing), clear brush.
    virtual void TextOut(int X, int Y, const QString &S);
    // Line between two projected positions, clipped to the view in double.
    void DrawLineLatLon(PenStyle Style, double Lon1, double Lat1, double Lon2, double Lat2);
    // A line in pixels given as doubles, clipped to the view before it becomes integers.
    void DrawLineF(PenStyle Style, double X1, double Y1, double X2, double Y2);
    virtual void DrawMeridian(PenStyle Style, double Lon);
    virtual void DrawParallel(PenStyle Style, double Lat);
    // Text 2 pixels right of and 2 below the projected position.
    virtual void DrawLabel(const QString &S, double Lon, double Lat);
    // Removes one replay segment of a track. This one paints it over in the
    // sea colour, 3 pixels wide; a view that keeps a base image of the chart
    // copies those pixels back instead, so land and grid under it survive.
    virtual void EraseTrackSegment(int X1, int Y1, int X2, int Y2);
};

// A chart surface over a QImage of its own (Format_RGB32).
class TImageSurface : public TChartSurface {
public:
    TImageSurface(int Width, int Height);
    ~TImageSurface() override;

    TEscalaCarta &Escala() override { return *m_escala; }
    int ViewWidth() const override { return m_image.width(); }
    int ViewHeight() const override { return m_image.height(); }
    // Opens a canvas on the image on first use; EndDraw closes it.
    Canvas &DrawCanvas() override;
    QImage *CanvasImage() override { return &m_image; }
    TColor SeaColor() const override { return Sea; }
    TColor GridColor() const override { return Grid; }
    // Finishes drawing so that the image can be read.
    void EndDraw();
    QImage &Image()
    {
        EndDraw();
        return m_image;
    }
    // Fills the image with the sea colour.
    void Clear();

    TColor Sea = clNavy;
    TColor Grid = clWhite;

private:
    QImage m_image;
    std::unique_ptr<TEscalaCarta> m_escala;
    std::unique_ptr<Canvas> m_canvas;
};

} // namespace bsv
