#pragma once
// Drawing and event routines the speed button, calendars and edits lean on.
#include "base/Color.h"
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

class QLineEdit;
class QObject;
class QPainter;
class QScreen;
class QWidget;

namespace bsv {

// Paints what lies under control (its parent's background and the siblings
// below it that overlap it) into painter, in control's coordinates, so a
// transparent control can draw itself over it. Nothing without a parent.
void PaintParentBackground(QWidget *control, QPainter &painter);

// A disabled look of glyph: every pixel not of the transparent colour is
// drawn in the shadow colour on the face colour, with a highlight copy one
// pixel down and right first when withHighlight. The result is a new image.
QImage MakeDisabledGlyph(const QImage &glyph, TColor transparent, TColor face, bool withHighlight, TColor shadow,
                         TColor highlight);
// Face clBtnFace, highlight on, shadow clBtnShadow, highlight clBtnHighlight.
QImage MakeDisabledGlyphDefault(const QImage &glyph, TColor transparent);
// Draws image `index` of the list disabled at (x, y): its visible pixels
// (alpha above 0) in the highlight colour at (x + 1, y + 1) when
// withHighlight, then in the shadow colour at (x, y). An index outside the
// list draws nothing.
void DrawImageListDisabled(const std::vector<QImage> &imageList, QPainter &canvas, int x, int y, int index,
                           bool withHighlight, TColor shadow, TColor highlight);

inline int RectWidth(const QRect &r) { return r.width(); }
inline int RectHeight(const QRect &r) { return r.height(); }

// Drops the pending posted events of this type for receiver (Qt cannot
// single one out, so all of them go). A quit request is never dropped: the
// application must still end.
void DiscardPendingMessage(QObject *receiver, QEvent::Type type);

// Shortens text from the right with "..." until it fits maxWidth: the first
// cut keeps length - 2 characters, each further one a character less. The
// result can be "..." alone, which is not measured again.
QString EllipsizeText(const QString &text, const QFontMetrics &fm, int maxWidth);
inline QString TextOfIdent(const QString &text) { return text; }
// Gives the edit a minimum width at which sample shows whole: the text, the
// edit's text margins (a combo edit's button), its frame and QLineEdit's own
// two pixels on either side of the text.
void FitToText(QLineEdit *edit, const QString &sample);
// True when one of this application's windows is the active window.
bool IsApplicationForeground();
// The application's beep; nothing where no GUI application runs (the
// benchmarks run a core application only).
void ApplicationBeep();

// Places a window "centred on the screen": at the centre of the work area of
// the screen (the primary one unless given), by the size it will be shown at
// (its layout's minimum, or the size showing would give a window nobody has
// sized yet).
void CentreOnScreen(QWidget *window, const QScreen *screen = nullptr);
// Whether the window is still where CentreOnScreen put it. (A box the user
// must answer is then centred once more as it opens, by its size then and
// the frame the window manager draws around it.)
bool CentredOnScreen(const QWidget &window);

} // namespace bsv
