#include "app/AppWindows.h"
#include "app/FirstRun.h"
#include "app/fBsvSpla.h"
#include "app/fBsvdisc.h"
#include "celestial/CelestialLinks.h"
#include "celestial/fAlmanacPages.h"
#include "celestial/fBsv32.h"
#include "chart/Dcarta.h"
#include "chartwin/HelpViewer.h"
#include "chartwin/fEdRoute.h"
#include "chartwin/fNavCalculator.h"
#include "chartwin/fchbsv32.h"
#include "controls/NavEdit.h"
#include "gps/fgpsxf.h"
#include "serial/SerPort.h"
#include "settings/DlgShowOnceMsg.h"
#include "settings/PSetting.h"
#include "starfinder/fTAstroChart.h"
#include "widgets/ComboEdits.h"
#include "widgets/Command.h"
#include "widgets/Prompter.h"
#include <QCoreApplication>

namespace bsv {

namespace {

// The celestial window's hand-over to the chart window: it fills the data,
// then asks for the centring and the showing, when the data is copied into
// the chart window's public fields.
class ChartLink : public IChartWindowLink {
public:
    explicit ChartLink(TFormCartaNav *w) : m_w(w) {}
    TChartHandOverData &HandOver() override { return m_data; }
    bool IsVisibleMinimised() const override { return m_w->isVisible() && m_w->isMinimized(); }
    void RestoreNormal() override { m_w->showNormal(); }
    void SetCaption(const QString &caption) override { m_w->setWindowTitle(caption); }
    void CentraCarta() override
    {
        copyIn();
        m_w->CentraCarta();
    }
    void ShowWindow() override
    {
        copyIn();
        ShowAndRaise(m_w);
        m_w->Carta->Invalidate();
    }

private:
    void copyIn()
    {
        m_w->ApLon = m_data.ApLon;
        m_w->ApLat = m_data.ApLat;
        m_w->ViewCenterLon = m_data.ViewCenterLon;
        m_w->ViewCenterLat = m_data.ViewCenterLat;
        m_w->CurrentLop = m_data.CurrentLop;
        m_w->CurrentLopValid = m_data.CurrentLopValid;
        m_w->Fix = m_data.Fix;
        m_w->FixValid = m_data.FixValid;
        m_w->LopCount = m_data.LopCount;
        for (std::size_t i = 0; i < m_w->Lops.size() && i < m_data.Lops.size(); ++i)
            m_w->Lops[i] = m_data.Lops[i];
        m_w->OverlayMode = m_data.OverlayMode;
    }
    TFormCartaNav *m_w;
    TChartHandOverData m_data;
};

// The celestial window's star finder button: place, time and calculate.
class StarLink : public IStarFinderLink {
public:
    explicit StarLink(TFormStarFinder *w) : m_w(w) {}
    void SetObserver(double lat, double lon, double gmtTime, double gmtDate) override
    {
        m_w->EdLatitude->SetPosition(lat);
        m_w->EdLongitude->SetPosition(lon);
        m_w->EdGMTTime->SetValue(gmtTime);
        m_w->EdGMTDate->SetDate(gmtDate);
    }
    void Calculate() override { m_w->CalcAstrosVisiveis(); }
    bool IsVisibleMinimised() const override { return m_w->isVisible() && m_w->isMinimized(); }
    void RestoreNormal() override { m_w->showNormal(); }
    void ShowWindow() override { ShowAndRaise(m_w); }

private:
    TFormStarFinder *m_w;
};

} // namespace

// The windows in their order of creation; destroyed in reverse.
struct TAppWindows::Links {
    std::unique_ptr<TFormCartaNav> chart;
    std::unique_ptr<TFormBsv32> celestial;
    std::unique_ptr<TFormEditaRotas> routes;
    std::unique_ptr<TFormGPSInterface> gps;
    std::unique_ptr<TFormRouteCalculator> legs;
    std::unique_ptr<TFormAlmanacPages> almanac;
    std::unique_ptr<TFormStarFinder> finder;
    std::unique_ptr<ChartLink> chartLink;
    std::unique_ptr<StarLink> starLink;
};

TAppWindows::TAppWindows(int argc, char **argv) : m_links(std::make_unique<Links>())
{
    // Settings that cannot be read or written, and saves that fail as the
    // program ends, reach the user: once per run and cause, and at the end
    // all in one box.
    beginRunReports();
    SetSettingsErrorHandler([](const QString &message) { reportFailure(message); });
    // A failure in a serial port's event handler (a read error of the GPS
    // receiver) reaches the user as any other command's error; the port
    // component calls this on the main thread only.
    TSerCustomComPort::SetExceptionHandler([](const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        runQuietly("serial port", [&] { prompter().ErrorBox(nullptr, text); });
    });
    Links &l = *m_links;
    const bool firstRun = IsFirstRun(); // asked before any window can store a setting
    m_start = std::make_unique<TFormBrisavantSplash>();
    // The saves of the end (the show-once list at aboutToQuit, then the
    // windows' files as they are destroyed) are gathered from here on.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, m_start.get(), [] { beginEndOfRun(); });
    l.chart = std::make_unique<TFormCartaNav>();
    FormCartaNav = l.chart.get();
    for (int i = 1; i < argc; ++i)
        l.chart->CommandLineArgs << QString::fromLocal8Bit(argv[i]);
    l.celestial = std::make_unique<TFormBsv32>();
    l.routes = std::make_unique<TFormEditaRotas>();
    FormEditaRotas = l.routes.get();
    // The GPS window plots on the chart window's view.
    l.gps = std::make_unique<TFormGPSInterface>(l.chart->Carta);
    FormGPSInterface = l.gps.get();
    l.legs = std::make_unique<TFormRouteCalculator>();
    FormRouteCalculator = l.legs.get();
    l.almanac = std::make_unique<TFormAlmanacPages>();
    FormAlmanacPages = l.almanac.get();
    l.finder = std::make_unique<TFormStarFinder>();
    FormStarFinder = l.finder.get();

    // Start window.
    m_start->ChartWindow = l.chart.get();
    m_start->CelestialWindow = l.celestial.get();
    m_start->StarFinderWindow = l.finder.get();
    m_start->CheckDesktopChanged = [c = l.chart.get()] { c->CheckDesktopChanged(); };
    m_start->DesktopChanged = [c = l.chart.get()] { return c->Carta->DesktopChanged(); };
    m_start->SaveDesktopAs = [c = l.chart.get()] { c->SaveDesktopAsClick(); };
    m_start->ShowHelp = [] { ShowHelp(QString::fromLatin1(HelpTopics::Start)); };

    // Chart window.
    l.chart->GpsWindow = l.gps.get();
    l.chart->ShowAbout = [s = m_start.get()] { s->ShowAbout(); };
    l.legs->Carta = l.chart->Carta;
    l.legs->ShowRoutesEditor = [c = l.chart.get()] { c->ShowRoutesEditor(); };

    // Celestial window.
    l.chartLink = std::make_unique<ChartLink>(l.chart.get());
    l.starLink = std::make_unique<StarLink>(l.finder.get());
    l.celestial->ChartWindow = [link = l.chartLink.get()] { return link; };
    l.celestial->StarFinderWindow = [link = l.starLink.get()] { return link; };
    l.celestial->OnShowAlmanacPages = [a = l.almanac.get()] { ShowAndRaise(a); };
    l.celestial->OnShowDisclaimer = [w = l.celestial.get()] { ShowDisclaimer(w); };
    l.celestial->OnShowHelp = [] { ShowHelp(QString::fromLatin1(HelpTopics::Celestial)); };

    // A newcomer's chart window shows the world, not an empty ocean; a
    // failure (no room for the chart, an unwritable folder) is shown and
    // leaves the plain view the later runs start with.
    if (firstRun)
        runCommand(l.chart.get(), [&] { OpenWorldChart(*l.chart); });
}

TFormCartaNav &TAppWindows::Chart() const { return *m_links->chart; }
TFormBsv32 &TAppWindows::Celestial() const { return *m_links->celestial; }
TFormStarFinder &TAppWindows::StarFinder() const { return *m_links->finder; }
TFormGPSInterface &TAppWindows::Gps() const { return *m_links->gps; }

TAppWindows::~TAppWindows()
{
    beginEndOfRun();
    Links &l = *m_links;
    // Reverse order of creation; the GPS window goes before the chart view it plots on.
    runQuietly("star finder", [&] { l.finder.reset(); });
    FormStarFinder = nullptr;
    runQuietly("almanac pages", [&] { l.almanac.reset(); });
    FormAlmanacPages = nullptr;
    runQuietly("leg calculator", [&] { l.legs.reset(); });
    FormRouteCalculator = nullptr;
    runQuietly("GPS window", [&] { l.gps.reset(); });
    FormGPSInterface = nullptr;
    runQuietly("route editor", [&] { l.routes.reset(); });
    FormEditaRotas = nullptr;
    runQuietly("celestial window", [&] { l.celestial.reset(); });
    runQuietly("chart window", [&] { l.chart.reset(); });
    FormCartaNav = nullptr;
    runQuietly("start window", [&] { m_start.reset(); });
    ReleaseShowMsgOnce();
    TSerCustomComPort::SetExceptionHandler({});
    endEndOfRun();
    SetSettingsErrorHandler(nullptr);
}

} // namespace bsv
