#pragma once
// TColor: int32 laid out $00BBGGRR. A negative value (top bit set) names a
// system colour that is resolved only when painted (widgets/QtColor.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bsv {

using TColor = std::int32_t;

constexpr TColor RGB(int r, int g, int b) { return TColor((b & 0xFF) << 16 | (g & 0xFF) << 8 | (r & 0xFF)); }
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }
constexpr bool IsSystemColor(TColor c) { return c < 0; }

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clNone = 0x1FFFFFFF, clDefault = 0x20000000;
// System colours (high bit set, low byte the index).
constexpr TColor clSysBase = TColor(0x80000000u);
constexpr TColor clScrollBar = clSysBase | 0, clBackground = clSysBase | 1,
                 clActiveCaption = clSysBase | 2, clInactiveCaption = clSysBase | 3,
                 clMenu = clSysBase | 4, clWindow = clSysBase | 5, clWindowFrame = clSysBase | 6,
                 clMenuText = clSysBase | 7, clWindowText = clSysBase | 8,
                 clCaptionText = clSysBase | 9, clActiveBorder = clSysBase | 10,
                 clInactiveBorder = clSysBase | 11, clAppWorkSpace = clSysBase | 12,
                 clHighlight = clSysBase | 13, clHighlightText = clSysBase | 14,
                 clBtnFace = clSysBase | 15, clBtnShadow = clSysBase | 16, clGrayText = clSysBase | 17,
                 clBtnText = clSysBase | 18, clInactiveCaptionText = clSysBase | 19,
                 clBtnHighlight = clSysBase | 20, cl3DDkShadow = clSysBase | 21,
                 cl3DLight = clSysBase | 22, clInfoText = clSysBase | 23, clInfoBk = clSysBase | 24;

// "$" and eight upper-case hexadecimal digits, as files write colours.
std::string ColorToHex(TColor c);
// Accepts "$" + 1..8 hex digits or a decimal integer; nullopt when invalid.
std::optional<TColor> HexToColor(std::string_view s);

} // namespace bsv
