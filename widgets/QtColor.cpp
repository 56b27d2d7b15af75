/*
 * Converts TColor values to QColor and back. A plain colour is split into its red, green and blue
 * bytes, and a system colour is looked up as a role of a palette: either the one passed in or the
 * application's. FromQColor keeps only red, green and blue, so any alpha is lost.
 */
#include "widgets/QtColor.h"
#include <QGuiApplication>

namespace bsv {

// A system colour becomes a palette role; for example, clBtnFace, clMenu and clScrollBar all
// become Button.
QColor ToQColor(TColor c, const QPalette &pal)
{
    // A plain colour needs no palette at all, so the palette is ignored for it.
    if (!IsSystemColor(c))
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    switch (c) {
    case clBtnFace: case clMenu: case clScrollBar: return pal.color(QPalette::Button);
    case clBtnHighlight: return pal.color(QPalette::Light);
    case cl3DLight: return pal.color(QPalette::Midlight);
    case clBtnShadow: return pal.color(QPalette::Dark);
    case cl3DDkShadow: case clWindowFrame: return pal.color(QPalette::Shadow);
    case clWindow: return pal.color(QPalette::Base);
    case clWindowText: case clMenuText: case clCaptionText: return pal.color(QPalette::WindowText);
    case clBtnText: return pal.color(QPalette::ButtonText);
    case clGrayText: return pal.color(QPalette::Disabled, QPalette::Text);
    case clHighlight: return pal.color(QPalette::Highlight);
    case clHighlightText: return pal.color(QPalette::HighlightedText);
    case clInfoBk: return pal.color(QPalette::ToolTipBase);
    case clInfoText: return pal.color(QPalette::ToolTipText);
    case clAppWorkSpace: case clBackground: return pal.color(QPalette::Window);
    // Caption and border colours use Highlight when active and Mid when inactive.
    case clActiveCaption: case clActiveBorder: return pal.color(QPalette::Highlight);
    case clInactiveCaption: case clInactiveBorder: return pal.color(QPalette::Mid);
    case clInactiveCaptionText: return pal.color(QPalette::Disabled, QPalette::WindowText);
    // Any system colour not listed here falls back to the Window role.
    default: return pal.color(QPalette::Window);
    }
}

// Plain colours are split before the application palette is fetched, so only system colours read
// it.
QColor ToQColor(TColor c)
{
    if (!IsSystemColor(c))
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    return ToQColor(c, QGuiApplication::palette());
}

TColor FromQColor(const QColor &c) { return RGB(c.red(), c.green(), c.blue()); }

} // namespace bsv
