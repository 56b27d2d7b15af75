/*
 * Builds a shared, reference-counted map of chart bitmaps keyed by upper-cased name.
 * AcquireChartBitmaps draws the 13 fixed symbols the first time a holder arrives, and
 * ReleaseChartBitmaps frees the map when the last holder leaves. GetChartBitmap looks a name up
 * and otherwise falls through to MakeLabelBitmap, which draws the name as a coloured text label
 * and stores it under that key, so later look-ups find it. Every image goes through MakeBitmap,
 * which keeps it alongside a copy with the key colour made transparent; the map owns every pointer
 * returned.
 */
#include "chart/Dchtbmps.h"
#include "base/TextCodec.h"
#include "widgets/Canvas.h"
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <map>
#include <memory>

namespace bsv {

// Position matters: AcquireChartBitmaps pairs name i with DrawSymbol(i), so reordering this list
// without the switch there attaches names to the wrong pictures.
const char *const ChartSymbolNames[13] = {"CAMERA", "HAND",      "REDMARK",  "WARNING", "EYE",
                                          "BOAT",   "GREENMARK", "INFO",     "SAILBOAT", "ROCK",
                                          "TITANIC", "ANCOR",    "HALF"};

namespace {

using SymbolMap = std::map<std::string, std::unique_ptr<TChartBitmap>>; // key: upper-cased name
// Exists only between the first Acquire and the Release that brings g_refs back to zero; the
// look-ups test this pointer, not the count.
SymbolMap *g_symbols = nullptr;
int g_refs = 0;

QColor Q(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A painter on a fresh key-coloured image, without antialiasing.
struct Sketch {
    QImage img;
    QPainter p;
    // The key fill comes before any drawing, so every pixel a symbol leaves untouched ends up
    // transparent in MakeBitmap.
    Sketch(int w, int h) : img(w, h, QImage::Format_RGB32)
    {
        img.fill(Q(ChartSymbolKey));
        p.begin(&img);
        // Antialiasing would blend edges with the key into near-key colours that no longer match
        // it and would stay visible as a fringe.
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    void pen(TColor c) { p.setPen(QPen(Q(c), 1)); }
    void brush(TColor c) { p.setBrush(Q(c)); }
    void noBrush() { p.setBrush(Qt::NoBrush); }
    // Ends the painter before handing the image out, so all painting is finished in the returned
    // copy.
    QImage done()
    {
        p.end();
        return img;
    }
};

QImage DrawCamera()
{
    Sketch s(18, 13);
    s.pen(clBlack);
    s.brush(clGray);
    s.p.drawRect(1, 3, 15, 8);
    s.p.drawRect(5, 1, 5, 2);
    s.brush(clBlack);
    s.p.drawEllipse(6, 4, 6, 6);
    s.brush(clSilver);
    s.p.drawEllipse(8, 6, 2, 2);
    s.pen(clRed);
    s.p.drawPoint(3, 5);
    return s.done();
}

QImage DrawHand()
{
    // A hand pointing up with its index finger.
    Sketch s(14, 17);
    s.pen(clBlack);
    s.brush(clWhite);
    QPolygon hand;
    hand << QPoint(4, 0) << QPoint(6, 0) << QPoint(6, 6) << QPoint(8, 5) << QPoint(10, 6) << QPoint(12, 7)
         << QPoint(12, 12) << QPoint(10, 15) << QPoint(4, 15) << QPoint(1, 10) << QPoint(1, 8) << QPoint(4, 9);
    s.p.drawPolygon(hand);
    s.p.drawLine(7, 6, 7, 9);
    s.p.drawLine(9, 6, 9, 9);
    s.p.drawLine(11, 7, 11, 9);
    return s.done();
}

// Shared by REDMARK and GREENMARK; only the flag's pen and fill colour differ.
QImage DrawFlag(TColor c)
{
    Sketch s(12, 18);
    s.pen(clBlack);
    s.p.drawLine(2, 1, 2, 16);
    s.p.drawLine(0, 16, 5, 16);
    s.pen(c);
    s.brush(c);
    QPolygon flag;
    flag << QPoint(3, 1) << QPoint(10, 4) << QPoint(3, 8);
    s.p.drawPolygon(flag);
    return s.done();
}

QImage DrawWarning()
{
    Sketch s(17, 15);
    s.pen(clBlack);
    s.brush(clYellow);
    QPolygon tri;
    tri << QPoint(8, 0) << QPoint(16, 14) << QPoint(0, 14);
    s.p.drawPolygon(tri);
    s.p.fillRect(8, 4, 1, 6, Q(clBlack));
    s.p.fillRect(8, 11, 1, 2, Q(clBlack));
    return s.done();
}

QImage DrawEye()
{
    Sketch s(18, 11);
    s.pen(clBlack);
    s.brush(clWhite);
    QPolygon eye;
    eye << QPoint(0, 5) << QPoint(4, 1) << QPoint(13, 1) << QPoint(17, 5) << QPoint(13, 9) << QPoint(4, 9);
    s.p.drawPolygon(eye);
    s.brush(clBlue);
    s.p.drawEllipse(6, 2, 6, 6);
    s.brush(clBlack);
    s.p.drawEllipse(8, 4, 2, 2);
    return s.done();
}

QImage DrawBoat()
{
    // A motor boat seen from the side.
    Sketch s(20, 12);
    s.pen(clBlack);
    s.brush(clWhite);
    QPolygon hull;
    hull << QPoint(0, 6) << QPoint(19, 6) << QPoint(16, 10) << QPoint(3, 10);
    s.p.drawPolygon(hull);
    s.brush(clBlue);
    s.p.drawRect(6, 2, 7, 4);
    s.p.fillRect(8, 3, 2, 2, Q(clAqua));
    return s.done();
}

QImage DrawInfo()
{
    Sketch s(15, 15);
    s.pen(clNavy);
    s.brush(clBlue);
    s.p.drawEllipse(0, 0, 14, 14);
    s.p.fillRect(7, 3, 2, 2, Q(clWhite));
    s.p.fillRect(7, 6, 2, 6, Q(clWhite));
    s.p.fillRect(6, 6, 1, 1, Q(clWhite));
    s.p.fillRect(6, 11, 4, 1, Q(clWhite));
    return s.done();
}

QImage DrawSailboat()
{
    Sketch s(16, 19);
    s.pen(clBlack);
    s.p.drawLine(7, 0, 7, 13);
    s.brush(clWhite);
    QPolygon main, jib;
    main << QPoint(6, 1) << QPoint(6, 12) << QPoint(1, 12);
    jib << QPoint(8, 3) << QPoint(13, 12) << QPoint(8, 12);
    s.p.drawPolygon(main);
    s.p.drawPolygon(jib);
    s.brush(clMaroon);
    QPolygon hull;
    hull << QPoint(0, 14) << QPoint(15, 14) << QPoint(12, 17) << QPoint(3, 17);
    s.p.drawPolygon(hull);
    return s.done();
}

QImage DrawRock()
{
    // The chart sign of a rock awash: a cross with dots in its angles.
    Sketch s(13, 13);
    s.pen(clBlack);
    s.p.drawLine(6, 1, 6, 11);
    s.p.drawLine(1, 6, 11, 6);
    for (QPoint d : {QPoint(3, 3), QPoint(9, 3), QPoint(3, 9), QPoint(9, 9)})
        s.p.drawPoint(d);
    return s.done();
}

QImage DrawTitanic()
{
    // A wreck: a sunken hull with its masts.
    Sketch s(20, 12);
    s.pen(clBlack);
    s.p.drawLine(1, 7, 18, 7);
    s.p.drawLine(5, 2, 5, 11);
    s.p.drawLine(10, 1, 10, 11);
    s.p.drawLine(15, 2, 15, 11);
    s.brush(clGray);
    s.p.drawRect(3, 8, 14, 2);
    return s.done();
}

QImage DrawAncor()
{
    Sketch s(15, 17);
    s.pen(clBlack);
    s.noBrush();
    s.p.drawEllipse(5, 0, 4, 4);
    s.p.drawLine(7, 4, 7, 15);
    s.p.drawLine(3, 6, 11, 6);
    s.p.drawLine(1, 10, 1, 11);
    s.p.drawLine(13, 10, 13, 11);
    s.p.drawLine(1, 12, 4, 15);
    s.p.drawLine(13, 12, 10, 15);
    s.p.drawLine(5, 15, 9, 15);
    return s.done();
}

QImage DrawHalf()
{
    // Half a disc: a half-tide mark.
    Sketch s(15, 15);
    s.pen(clBlack);
    s.brush(clWhite);
    s.p.drawEllipse(0, 0, 14, 14);
    s.brush(clBlack);
    // Qt angles are in sixteenths of a degree, counter-clockwise from three o'clock: starting at
    // 90 and spanning 180 fills the left half black.
    s.p.drawChord(0, 0, 14, 14, 90 * 16, 180 * 16);
    return s.done();
}

QImage DrawSymbol(int index)
{
    // Index 12 and any index outside 0..12 both reach default and draw HALF.
    switch (index) {
    case 0: return DrawCamera();
    case 1: return DrawHand();
    case 2: return DrawFlag(clRed);
    case 3: return DrawWarning();
    case 4: return DrawEye();
    case 5: return DrawBoat();
    case 6: return DrawFlag(clGreen);
    case 7: return DrawInfo();
    case 8: return DrawSailboat();
    case 9: return DrawRock();
    case 10: return DrawTitanic();
    case 11: return DrawAncor();
    default: return DrawHalf();
    }
}

std::unique_ptr<TChartBitmap> MakeBitmap(QImage img)
{
    auto b = std::make_unique<TChartBitmap>();
    // The format is normalised first so that Transparent is derived from the very pixels kept in
    // Image.
    b->Image = ToRgb32(img);
    b->Transparent = MakeTransparent(b->Image, ChartSymbolKey);
    return b;
}

QImage DrawLabel(std::string_view Name)
{
    // Colour pair by the sum of the character codes of the name as given.
    static const TColor pairs[8][2] = {{0xFFFFFF, 0x800000}, {0x00FFFF, 0x000000}, {0xC0C0C0, 0xFF0000},
                                       {0xFFFF00, 0x800000}, {0x000000, 0xFFFFFF}, {0x00FF00, 0x000000},
                                       {0xFF0000, 0xFFFFFF}, {0x800000, 0x00FFFF}};
    const QString name = QString::fromStdString(std::string(Name));
    // Upper and lower ASCII letters differ by 32, a multiple of 8, so case never changes the pair:
    // "AB" sums 131 and "ab" 195, and both give index 3, yellow on maroon.
    unsigned sum = 0;
    for (QChar ch : name)
        sum += ch.unicode();
    const TColor back = pairs[sum % 8][0], fore = pairs[sum % 8][1];
    const QString text = name.toLower();

    QFont font("MS Sans Serif");
    font.setPointSize(8);
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics fm(font);
    // With fillRect starting at 1, only the top row and left column stay key-coloured; the extra
    // width and height leave room for the text at x = 2.
    const int w = fm.horizontalAdvance(text) + 3, h = fm.height() + 1;
    Sketch s(w, h); // filled with the key first, so the unpainted border is transparent
    s.p.fillRect(QRect(1, 1, w - 1, h - 1), Q(back));
    s.p.setFont(font);
    s.p.setPen(Q(fore));
    s.p.drawText(QRect(2, 1, w, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, text);
    return s.done();
}

} // namespace

void AcquireChartBitmaps()
{
    // The count rises on every call, even when the map already exists, so each Acquire needs a
    // matching Release.
    ++g_refs;
    if (g_symbols)
        return;
    g_symbols = new SymbolMap;
    for (int i = 0; i < 13; ++i)
        g_symbols->emplace(ChartSymbolNames[i], MakeBitmap(DrawSymbol(i)));
}

void ReleaseChartBitmaps()
{
    // Extra Release calls leave the count at zero instead of driving it negative.
    if (g_refs <= 0)
        return;
    if (--g_refs == 0) {
        // Destroys every bitmap with the map; any pointer handed out earlier no longer points to
        // live data.
        delete g_symbols;
        g_symbols = nullptr;
    }
}

int ChartBitmapsRefCount() { return g_refs; }

const TChartBitmap *MakeLabelBitmap(std::string_view Name)
{
    if (!g_symbols)
        return nullptr;
    // operator[] creates an empty slot for a new name; an entry already stored under the same
    // upper-cased name is replaced, and its old bitmap freed.
    auto &slot = (*g_symbols)[UpperAscii(Name)];
    slot = MakeBitmap(DrawLabel(Name));
    return slot.get();
}

const TChartBitmap *GetChartBitmap(std::string_view Name)
{
    if (!g_symbols)
        return nullptr;
    // Stored keys are upper-case (the symbol names already are, labels go through UpperAscii), so
    // "rock" finds ROCK.
    auto it = g_symbols->find(UpperAscii(Name));
    if (it != g_symbols->end())
        return it->second.get();
    // An unknown name is drawn as a label once; the next look-up finds it in the map instead of
    // drawing again.
    return MakeLabelBitmap(Name);
}

} // namespace bsv
