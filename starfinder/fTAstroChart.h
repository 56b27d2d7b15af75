#pragma once
// The star finder window: for a place and a GMT instant it lists the Sun,
// the Moon, the four planets and the sixty stars above the horizon, draws
// them on the sky chart with the constellation figures and the ecliptic,
// animates the sky in time steps, prints the list or the chart and copies
// the chart to the clipboard.
#include "base/Color.h"
#include "base/DateTime.h"
#include <QComboBox>
#include <QFont>
#include <QObject>
#include <QPrinter>
#include <QStringList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace bsv {

class TDateEdit;
class TExplorerButton;
class TKvPositionEdit;
class TKvTimeEdit;
class TNewTimeAgent;
class TNumEdit;
class TPFormSettings;
class TSortGrid;
class TStarFinder;
class TStringListHint;

// The stored settings name the chart's fonts and hover label as objects
// ("SF.ConstNamesFont.Color", "SF.HintAstro.Font.Size"), while the chart
// keeps its fonts as QFont values, which have no sub-properties. These
// adapters give those paths objects to land on and pass every value through
// to the chart.
class TFontSettings : public QObject {
    Q_OBJECT
public:
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)
    Q_PROPERTY(int Charset READ Charset WRITE SetCharset)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(TFontStyles Style READ Style WRITE SetStyle)

public:
    using FontGet = std::function<QFont()>;
    using FontSet = std::function<void(const QFont &)>;
    using ColorGet = std::function<TColor()>;
    using ColorSet = std::function<void(TColor)>;
    TFontSettings(QObject *parent, FontGet getFont, FontSet setFont, ColorGet getColor, ColorSet setColor);

    int Charset() const { return 1; } // the default character set; fonts here carry none
    void SetCharset(int) {}
    // Negative: the character height in pixels at 96 dpi, as the stored font settings keep it.
    int Height() const;
    void SetHeight(int h);
    int Color() const { return m_getColor(); }
    void SetColor(int c) { m_setColor(c); }
    QString Name() const { return m_getFont().family(); }
    void SetName(const QString &name);
    int Size() const;
    void SetSize(int points);
    TFontStyles Style() const;
    void SetStyle(TFontStyles s);

private:
    void change(const std::function<void(QFont &)> &f);
    FontGet m_getFont;
    FontSet m_setFont;
    ColorGet m_getColor;
    ColorSet m_setColor;
};

class THintSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(int BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(QObject *Font READ Font)
    Q_PROPERTY(int ForeColor READ ForeColor WRITE SetForeColor)
    Q_PROPERTY(bool Frame READ Frame WRITE SetFrame)
    Q_PROPERTY(bool Shadow READ Shadow WRITE SetShadow)
    Q_PROPERTY(int ShadowColor READ ShadowColor WRITE SetShadowColor)
    Q_PROPERTY(int ShadowSize READ ShadowSize WRITE SetShadowSize)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
public:
    THintSettings(QObject *parent, TStringListHint *hint);
    int BackColor() const;
    void SetBackColor(int c);
    QObject *Font() const { return m_font; }
    int ForeColor() const;
    void SetForeColor(int c);
    bool Frame() const;
    void SetFrame(bool v);
    bool Shadow() const;
    void SetShadow(bool v);
    int ShadowColor() const;
    void SetShadowColor(int c);
    int ShadowSize() const;
    void SetShadowSize(int s);
    bool Transparent() const;
    void SetTransparent(bool v);

private:
    TStringListHint *m_hint;
    TFontSettings *m_font;
};

class TSkySettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *ConstNamesFont READ ConstNamesFont)
    Q_PROPERTY(QObject *ObjNamesFont READ ObjNamesFont)
    Q_PROPERTY(QObject *HintAstro READ HintAstro)
public:
    TSkySettings(QObject *parent, TStarFinder *sky);
    QObject *ConstNamesFont() const { return m_constNames; }
    QObject *ObjNamesFont() const { return m_objNames; }
    QObject *HintAstro() const { return m_hint; }

private:
    TFontSettings *m_constNames, *m_objNames;
    THintSettings *m_hint;
};

// A drop-down list whose "Text" is the chosen item; a text naming no item
// (a stored value from elsewhere) leaves the choice as it is.
class TTextComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
public:
    using QComboBox::QComboBox;
    QString Text() const { return currentText(); }
    void SetText(const QString &s);
};

// Magnitude text: one decimal, "+" in front unless the text has a "-".
QString MagnitudeText(double magnitude);
// A text cut to width - 2 characters and "..", or padded with blanks to width.
QString FitColumnText(const QString &s, int width);
// Sort comparisons of the altitude (" 45°12.3' ") and azimuth (" 123°")
// columns: -1, 0 or 1. A text that is not a number sorts before numbers.
int CompareHcText(const QString &a, const QString &b);
int CompareAzText(const QString &a, const QString &b);
// The sky's colour for the Sun's altitude: black below -6°, blue above 0°,
// navy between.
TColor SkyColorForSunAltitude(double sunHc);

class TFormStarFinder : public QWidget {
    Q_OBJECT
    // The settings paths beginning "SF." resolve through this adapter (see TSkySettings).
    Q_PROPERTY(QObject *SF READ SkySettings)

public:
    using Clock = std::function<TDateTime()>;
    // localNow: the local wall-clock time (NowLocal when empty).
    explicit TFormStarFinder(QWidget *parent = nullptr, Clock localNow = {});
    ~TFormStarFinder() override;

    // --- commands
    // Computes the visible bodies and the sky for the shown place and instant.
    void CalcAstrosVisiveis();
    void BNowClick();
    void BGetSystemTimeZoneClick();
    void ChangeAnimateInterval();
    void CBAnimateAstrosClick();
    void TmAgentAnimateAstrosFireEvent();
    void UpdateAnimateControls();
    void BCopyVisStarChartClick();
    void BPrintVisibleStarsChartClick();
    void BPrintVisibleStarsListClick();
    void BObjNamesFontClick();
    void BConstNamesFontClick();
    void BEditHintAstrosClick();
    void GridAstrosVisiveisClick();

    // The animation step in days (negative animates backwards).
    double AnimationStep() const { return m_step; }
    QPrinter &Printer() { return m_printer; }
    // The lines of the last printed object list, as handed to the printer.
    const QStringList &PrintedLines() const { return m_printed; }
    void SetClock(Clock localNow);
    QObject *SkySettings() const { return m_skySettings; }
    // The reduction of the body list (the equator-safe sight reduction);
    // replaceable so a failure part-way through can be shown.
    using Reducer = std::function<void(double dec, double gha, double lat, double lon, double ho, double &hc,
                                       double &lha, double &intercept, bool &aboveHorizon, double &zn)>;
    Reducer Reduce;

    // --- controls
    QTabWidget *PageControlStarFinder;
    TKvPositionEdit *EdLatitude, *EdLongitude;
    TKvTimeEdit *EdGMTTime;
    TDateEdit *EdGMTDate;
    TNumEdit *EdTimeZone;
    TExplorerButton *BGetSystemTimeZone, *BNow, *BCalcAstrosVisiveis, *BCopyVisStarChart, *BPrintStuff;
    QMenu *PrintMenu;
    QAction *PrintObjectList, *PrintChart;
    QLabel *LNumAstrosVisiveis, *LUpdateStarFinder, *LAdvanceAnimation, *LAstrosVisiveisTime;
    QCheckBox *CBAnimateAstros, *CBCurrentSky;
    QSpinBox *SpinAnimateQuant, *SpinAnimateFreq;
    TTextComboBox *CBAnimateUnit;
    TSortGrid *GridAstrosVisiveis;
    QCheckBox *CBConstelacoes, *CBNomes, *CBEcliptica, *CBGridAltitudes, *CBGridAzimuths, *CBOverhead,
        *CBObjectNames, *CBAntialias;
    QPushButton *BObjNamesFont, *BConstNamesFont, *BEditHintAstros;
    TStarFinder *SF;
    TNewTimeAgent *TmAgentAnimateAstros;
    TPFormSettings *Settings;

private:
    void buildObjectsPage(QWidget *page);
    void buildOptionsPage(QWidget *page);
    void addSettings();
    TDateTime readGMTDate() const;
    void addVisibleAstros(double day, double month, double year, double hours, double lat, double lon, int &n,
                          double &sunHc);
    void showGridFormat();

    Clock m_now;
    double m_step = 1.0 / 24.0;
    QPrinter m_printer;
    QStringList m_printed;
    QObject *m_skySettings;
};

// The window created at start-up.
extern TFormStarFinder *FormStarFinder;

} // namespace bsv

Q_DECLARE_OPERATORS_FOR_FLAGS(bsv::TFontSettings::TFontStyles)
