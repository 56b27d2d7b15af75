// The GPS window driven like a user would: real widgets under the offscreen
// platform, a pseudo-terminal standing in for the receiver's serial line and
// a chart view of the test's own receiving the fixes.
#include "../serial/PtyPair.h"
#include "NmeaText.h"
#include "base/DateTime.h"
#include "base/Errors.h"
#include "base/FormatSettings.h"
#include "chart/ChartDialogs.h"
#include "chart/Dcarta.h"
#include "chart/fSelRout.h"
#include "controls/tmagentn.h"
#include "gps/fgpsxf.h"
#include "settings/IniFiles.h"
#include "widgets/FrameAnim.h"
#include "widgets/Prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace bsv;
using bsvtest::Nmea;
using bsvtest::PtyPair;

namespace {

const QString Degree = QString::fromUtf8("\xC2\xB0");

std::string IniPath() { return TIniFile::ResolvePath(TFormGPSInterface::IniName); }

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteIni(const std::string &body)
{
    std::filesystem::create_directories(TIniFile::ConfigFolder());
    std::ofstream(IniPath(), std::ios::binary) << body;
}

// Runs the chart's dialogs without an event loop while alive.
struct DialogRunner {
    explicit DialogRunner(ChartDialogRunner r) { SetChartDialogRunner(std::move(r)); }
    ~DialogRunner() { SetChartDialogRunner(nullptr); }
};

class GpsWindow : public ::testing::Test {
protected:
    ScriptedPrompter prompts;
    PrompterGuard guard{prompts};
    std::unique_ptr<PtyPair> pty = std::make_unique<PtyPair>();
    std::unique_ptr<TLogCarta> view = std::make_unique<TLogCarta>();
    std::unique_ptr<TFormGPSInterface> form;

    void SetUp() override
    {
        TGpsInterface::BeepFunction() = [] {};
        std::remove(IniPath().c_str());
        pty->SetEnv(1);
        // 100 pixels to the degree, 2 W at the left edge, 1.5 N at the top.
        view->resize(400, 300);
        view->SetView(0, 0, 4);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void TearDown() override
    {
        form.reset();
        view.reset();
        pty.reset();
        std::remove(IniPath().c_str());
        unsetenv("BSV_COM1");
        unsetenv("BSV_COM2");
    }

    TFormGPSInterface &Open()
    {
        form = std::make_unique<TFormGPSInterface>(view.get());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return *form;
    }
    void Click(QAbstractButton *b)
    {
        ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    // Shows the settings page and connects the port.
    void Connect()
    {
        if (!form->PanelGPSSettings->isVisible())
            Click(form->BGPSSettings);
        Click(form->CBComOpen);
        ASSERT_TRUE(form->GpsInterface1->ComOpen());
    }
    // Sends sentences and waits until the window has counted them.
    void Send(const std::string &bytes, int sentences = 1)
    {
        const int want = form->PositionCount + sentences;
        pty->Write(bytes);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->PositionCount >= want; }, 5000))
            << form->PositionCount << " of " << want;
    }
    std::vector<QString> Errors() const
    {
        std::vector<QString> out;
        for (const auto &a : prompts.asked)
            if (a.kind == PromptKind::Error)
                out.push_back(a.text);
        return out;
    }
    // The window shows no current fix and the chart no vessel.
    void ExpectNoFixShown()
    {
        EXPECT_EQ(form->LPosLat->text(), "---" + Degree + "--.-");
        EXPECT_EQ(form->LPosLon->text(), "---" + Degree + "--.-");
        EXPECT_EQ(form->LPosTime->text(), "Invalid");
        EXPECT_EQ(form->LPosStatus->text(), "Invalid");
        EXPECT_EQ(form->LPosStatus->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_EQ(form->IndicadorGPSAtivo->Frame(), 1);
        EXPECT_FALSE(view->Marker->Visible);
    }
    QString LastError() const
    {
        const auto e = Errors();
        return e.empty() ? QString() : e.back();
    }
    // A GPS track "Log", saved to every 4 seconds of `now` (the receiver's
    // UTC clock too), which the test moves; the port is connected.
    TChtTrack *AutoSaveOnTheClock(TDateTime &now)
    {
        form->TimeAgentGPSPos->SetClock([&now] { return now; });
        form->GpsInterface1->NowUTCSource = [&now] { return now; };
        TChtTrack *track = AddTrack("Log");
        view->SetGpsTrack(track);
        Click(form->BGPSSettings);
        Click(form->CBAutoSaveActivated); // every 4 seconds
        Connect();
        return track;
    }
    TChtTrack *AddTrack(const char *name, bool visible = true)
    {
        view->Tracks.push_back(std::make_unique<TChtTrack>());
        auto *t = static_cast<TChtTrack *>(view->Tracks.back().get());
        t->Name = name;
        t->Visible = visible;
        return t;
    }
};

TEST_F(GpsWindow, StartsWithTheDocumentedControls)
{
    Open();
    EXPECT_EQ(form->windowTitle(), "GPS Interface");
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form->LPosTime->text(), "00:00:00");
    EXPECT_EQ(form->LPosStatus->text(), "invalid");
    EXPECT_EQ(form->LTicksReceived->text(), "0");
    EXPECT_EQ(form->LTrackName->text(), "(none)");
    EXPECT_EQ(form->IndicadorGPSAtivo->FrameCount(), 2);
    EXPECT_EQ(form->IndicadorGPSAtivo->Frame(), 1);
    EXPECT_FALSE(form->IndicadorGPSAtivo->Play());
    EXPECT_EQ(form->ComboBaudRate->currentText(), "4800");
    EXPECT_EQ(form->SpinComNumber->minimum(), 1);
    EXPECT_EQ(form->SpinComNumber->maximum(), 4);
    EXPECT_EQ(form->SpinAutoSaveInterval->value(), 4);
    EXPECT_EQ(form->ComboAutoSaveUnit->currentText(), "seconds");
    EXPECT_EQ(form->ComboGPSPosPlotStyle->currentText(), "Boat");
    EXPECT_TRUE(form->RBRmc->isChecked());
    EXPECT_EQ(form->GpsInterface1->AcceptedMessages, NmeaSet(nmRMC));
    EXPECT_FALSE(form->GpsInterface1->ComOpen());
    EXPECT_EQ(form->TimeAgentGPSPos->TimerResolution(), 500);
    EXPECT_FALSE(form->TimeAgentGPSPos->Armed());
    EXPECT_FALSE(view->Marker->Visible); // no fix yet, though plotting is on
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(GpsWindow, FixesAreShownAndPlottedAndANoFixHidesTheMarker)
{
    Open();
    Connect();
    // 0°30'N 0°45'W, course 90: pixel (125, 100) on the view.
    Send(Nmea("GPRMC,101530,A,0030.00,N,00045.00,W,5.0,090.0,141226,,,A"));
    EXPECT_EQ(form->LTicksReceived->text(), "1 ticks");
    EXPECT_EQ(form->LPosLat->text(), " 0" + Degree + "30.00'N");
    EXPECT_EQ(form->LPosLon->text(), " 0" + Degree + "45.00'W");
    EXPECT_EQ(form->LPosTime->text().toStdString(),
              DateTimeToStr(EncodeDate(2026, 12, 14) + EncodeTime(10, 15, 30)) + " GMT");
    EXPECT_EQ(form->LPosStatus->text(), "valid");
    EXPECT_EQ(form->IndicadorGPSAtivo->Frame(), 0);
    auto &m = *view->Marker;
    EXPECT_TRUE(m.Visible);
    EXPECT_NEAR(m.Lat, 0.5, 1e-9);
    EXPECT_NEAR(m.Lon, 0.75, 1e-9);
    EXPECT_TRUE(m.HeadingValid);
    EXPECT_DOUBLE_EQ(m.Heading, 90);
    EXPECT_EQ(m.X, 125);
    EXPECT_EQ(m.Y, 100);

    // Only an RMC with a course turns the marker; GLL never does.
    Send(Nmea("GPRMC,101531,A,0031.00,N,00045.00,W,0.0,,141226,,,A"));
    EXPECT_TRUE(m.Visible);
    EXPECT_FALSE(m.HeadingValid);
    Click(form->RBGll);
    EXPECT_EQ(form->GpsInterface1->AcceptedMessages, NmeaSet(nmGLL));
    Send(Nmea("GPGLL,0032.00,N,00046.00,E,101532,A,A"));
    EXPECT_TRUE(m.Visible);
    EXPECT_FALSE(m.HeadingValid);
    EXPECT_NEAR(m.Lon, -46.0 / 60, 1e-9);
    EXPECT_EQ(form->LPosLon->text(), " 0" + Degree + "46.00'E");

    // The receiver loses its fix.
    Send(Nmea("GPGLL,,,,,101533,V,N"));
    EXPECT_FALSE(m.Visible);
    EXPECT_EQ(form->LPosLat->text(), "---" + Degree + "--.-");
    EXPECT_EQ(form->LPosLon->text(), "---" + Degree + "--.-");
    EXPECT_EQ(form->LPosTime->text(), "Invalid");
    EXPECT_EQ(form->LPosStatus->text(), "Invalid");
    EXPECT_EQ(form->IndicadorGPSAtivo->Frame(), 1);
    EXPECT_EQ(form->LTicksReceived->text(), "4 ticks");
    EXPECT_TRUE(form->LastFix.Valid);
    EXPECT_NEAR(form->LastFix.Lat, 32.0 / 60, 1e-9);

    // "Goto GPS" still goes to the last valid fix.
    Click(form->BCenterGPS);
    EXPECT_NEAR(view->Escala().CenterLat, 32.0 / 60, 1e-9);
    EXPECT_NEAR(view->Escala().CenterLon, -46.0 / 60, 1e-9);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GpsWindow, PlotSwitchAndStyleActOnTheMarker)
{
    Open();
    Click(form->BGPSSettings);
    // Switching plotting on before any fix shows nothing at a made-up position.
    Click(form->CBPlotGPSPosition);
    Click(form->CBPlotGPSPosition);
    EXPECT_TRUE(form->CBPlotGPSPosition->isChecked());
    EXPECT_FALSE(view->Marker->Visible);

    Connect();
    Send(Nmea("GPRMC,101530,A,0030.00,N,00045.00,W,5.0,045.0,141226,,,A"));
    Click(form->CBPlotGPSPosition);
    EXPECT_FALSE(view->Marker->Visible);
    Send(Nmea("GPRMC,101531,A,0031.00,N,00045.00,W,5.0,045.0,141226,,,A"));
    EXPECT_FALSE(view->Marker->Visible); // not plotted while off
    Click(form->CBPlotGPSPosition);
    EXPECT_TRUE(view->Marker->Visible);
    EXPECT_NEAR(view->Marker->Lat, 31.0 / 60, 1e-9);
    EXPECT_DOUBLE_EQ(view->Marker->Heading, 45);

    form->ComboGPSPosPlotStyle->setCurrentIndex(2); // "Triangle"
    EXPECT_EQ(view->Marker->Kind, TMarcadorDePosicao::KindTriangle);
    form->ComboGPSPosPlotStyle->setCurrentIndex(-1); // no item: nothing
    EXPECT_EQ(view->Marker->Kind, TMarcadorDePosicao::KindTriangle);
}

TEST_F(GpsWindow, CommandsNeedAValidFix)
{
    Open();
    struct Case {
        QAbstractButton *button;
        const char *message;
    } cases[] = {{form->BCenterGPS, "Invalid GPS position"},
                 {form->BBeginNewTrack, "Current GPS position invalid"},
                 {form->BSaveLastPosition, "GPS position invalid"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        Click(c.button);
        EXPECT_EQ(LastError(), c.message);
    }
    // A receiver without a fix changes nothing.
    Connect();
    Send(Nmea("GPRMC,101530,V,,,,,,,141226,,,N"));
    Click(form->BCenterGPS);
    EXPECT_EQ(LastError(), "Invalid GPS position");
    EXPECT_EQ(Errors().size(), 4u);
    EXPECT_TRUE(view->Tracks.empty());
}

TEST_F(GpsWindow, NewTrackAndSavingByHand)
{
    Open();
    Connect();
    Send(Nmea("GPRMC,101530,A,0030.00,N,00045.00,W,5.0,090.0,141226,,,A"));

    // A cancelled name makes no track.
    prompts.expectCancel(PromptKind::Input);
    Click(form->BBeginNewTrack);
    EXPECT_TRUE(view->Tracks.empty());

    prompts.expectText(PromptKind::Input, "Morning run");
    Click(form->BBeginNewTrack);
    EXPECT_EQ(prompts.lastText(), "Track Name");
    ASSERT_EQ(view->Tracks.size(), 1u);
    auto *track = static_cast<TChtTrack *>(view->Tracks[0].get());
    EXPECT_EQ(track->Name, "Morning run");
    EXPECT_EQ(view->GpsTrack(), track);
    EXPECT_EQ(view->CurrentTrack(), track);
    EXPECT_TRUE(track->Visible);
    EXPECT_TRUE(view->TracksChanged);
    EXPECT_EQ(form->LTrackName->text(), "Morning run");
    // The current fix is the track's first point.
    ASSERT_EQ(track->PointCount(), 1);
    EXPECT_EQ(track->Points[0].Name, "GPS");
    EXPECT_NEAR(track->Points[0].Lat, 0.5, 1e-6);
    EXPECT_NEAR(track->Points[0].Lon, 0.75, 1e-6);
    EXPECT_DOUBLE_EQ(track->Points[0].Time, EncodeDate(2026, 12, 14) + EncodeTime(10, 15, 30));
    EXPECT_TRUE(Errors().empty());

    Click(form->BSaveLastPosition);
    EXPECT_EQ(LastError(), "GPS position old or already saved");
    Send(Nmea("GPRMC,101540,A,0031.00,N,00045.00,W,5.0,090.0,141226,,,A"));
    Click(form->BSaveLastPosition);
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(track->PointCount(), 2);

    // A GLL fix a little before the saved RMC one is older: refused.
    Click(form->RBGll);
    Send(Nmea("GPGLL,0032.00,N,00045.00,W,101535,A,A"));
    Click(form->BSaveLastPosition);
    EXPECT_EQ(LastError(), "GPS position old or already saved");
    EXPECT_EQ(Errors().size(), 2u);

    // Without a GPS track nothing is saved, and that fix counts as handled.
    view->SetGpsTrack(nullptr);
    Send(Nmea("GPGLL,0033.00,N,00045.00,W,101545,A,A"));
    Click(form->BSaveLastPosition);
    EXPECT_EQ(LastError(), "Error saving position: no GPS track selected");
    view->SetGpsTrack(track);
    Click(form->BSaveLastPosition);
    EXPECT_EQ(LastError(), "GPS position old or already saved");
    EXPECT_EQ(track->PointCount(), 2);

    // The view fails after appending the point (its change event here): the
    // fix is saved and that is what the user is told.
    view->OnTrackChanged = [](TChtObject *) { throw Error("listing failed"); };
    Send(Nmea("GPGLL,0034.00,N,00045.00,W,101550,A,A"));
    const auto errors = Errors().size();
    Click(form->BSaveLastPosition);
    EXPECT_EQ(Errors().size(), errors) << LastError().toStdString();
    EXPECT_EQ(track->PointCount(), 3);
    EXPECT_EQ(form->LTrackName->text(), "Morning run");
}

TEST_F(GpsWindow, ChoosingTheGpsTrack)
{
    Open();
    Click(form->BGPSSettings);
    Click(form->BChooseTrack);
    EXPECT_EQ(LastError(), "No Tracks in this desktop");

    AddTrack("Outward");
    TChtTrack *hidden = AddTrack("Return", false);
    int pick = 1;
    DialogRunner run([&](QDialog &d) {
        auto &f = dynamic_cast<TFormSelecionaRota &>(d);
        if (pick < 0)
            return int(QDialog::Rejected);
        f.LBRoutesTracks->setCurrentRow(pick);
        return int(QDialog::Accepted);
    });
    std::vector<TChtObject *> changed;
    view->OnTrackChanged = [&](TChtObject *t) { changed.push_back(t); };
    Click(form->BChooseTrack);
    EXPECT_EQ(view->GpsTrack(), hidden);
    EXPECT_TRUE(hidden->Visible);
    EXPECT_EQ(form->LTrackName->text(), "Return");
    EXPECT_EQ(changed, std::vector<TChtObject *>{hidden});

    pick = -1; // cancel keeps the choice
    Click(form->BChooseTrack);
    EXPECT_EQ(view->GpsTrack(), hidden);
    EXPECT_EQ(Errors().size(), 1u);

    form->ShowTrackName(nullptr);
    EXPECT_EQ(form->LTrackName->text(), "(none)");
}

TEST_F(GpsWindow, AutoSaveNeedsAGpsTrackAndAnIntervalUpToADay)
{
    Open();
    Click(form->BGPSSettings);
    Click(form->CBAutoSaveActivated);
    EXPECT_FALSE(form->CBAutoSaveActivated->isChecked());
    EXPECT_EQ(LastError(), "No GPS track defined in this desktop");
    EXPECT_FALSE(form->TimeAgentGPSPos->Armed());

    view->SetGpsTrack(AddTrack("Log"));
    Click(form->CBAutoSaveActivated);
    EXPECT_TRUE(form->CBAutoSaveActivated->isChecked());
    EXPECT_TRUE(form->TimeAgentGPSPos->Armed());
    EXPECT_DOUBLE_EQ(form->TimeAgentGPSPos->FireInterval(), 4.0 / 86400);

    struct Case {
        int value;
        const char *unit;
        double interval; // < 0: refused with the message
        const char *message;
    } cases[] = {
        {4, "minutes", 4.0 / 1440, ""},
        {24, "hours", 1.0, ""},
        {25, "hours", -1, "Autosave interval must be less than 1 day"},
        {3, "weeks", -1, "Invalid save interval unit"},
        {86400, "seconds", 1.0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.unit + std::to_string(c.value));
        const double old = form->TimeAgentGPSPos->FireInterval();
        const auto errors = Errors().size();
        // The unit is typed like a user would, then the number.
        form->ComboAutoSaveUnit->lineEdit()->selectAll();
        QTest::keyClicks(form->ComboAutoSaveUnit->lineEdit(), c.unit);
        QTest::keyClick(form->ComboAutoSaveUnit->lineEdit(), Qt::Key_Return);
        form->SpinAutoSaveInterval->setValue(c.value);
        if (c.interval < 0) {
            EXPECT_EQ(LastError(), c.message);
            EXPECT_DOUBLE_EQ(form->TimeAgentGPSPos->FireInterval(), old);
        } else {
            EXPECT_EQ(Errors().size(), errors) << LastError().toStdString();
            EXPECT_DOUBLE_EQ(form->TimeAgentGPSPos->FireInterval(), c.interval);
        }
    }

    // Unchecking disarms, even when the desktop lost its GPS track meanwhile.
    view->SetGpsTrack(nullptr);
    Click(form->CBAutoSaveActivated);
    EXPECT_FALSE(form->CBAutoSaveActivated->isChecked());
    EXPECT_FALSE(form->TimeAgentGPSPos->Armed());
    EXPECT_DOUBLE_EQ(form->TimeAgentGPSPos->FireInterval(), 0);
}

TEST_F(GpsWindow, AutoSaveAcrossAUtcMidnight)
{
    Open();
    TDateTime now = EncodeDate(2026, 12, 31) + EncodeTime(23, 59, 50);
    TChtTrack *track = AutoSaveOnTheClock(now);
    ASSERT_TRUE(form->TimeAgentGPSPos->Armed());

    auto step = [&](int seconds) {
        now += (seconds + 0.01) / 86400.0; // a little over, as a real clock would be
        form->TimeAgentGPSPos->Tick();
    };
    step(1);
    EXPECT_EQ(track->PointCount(), 0); // no fix yet
    Send(Nmea("GPRMC,235954,A,0030.00,N,00045.00,W,5.0,090.0,311226,,,A"));
    step(3);
    ASSERT_EQ(track->PointCount(), 1);
    step(4); // the same fix again: nothing
    EXPECT_EQ(track->PointCount(), 1);

    // From here on the receiver sends GLL, which carries no date.
    Click(form->RBGll);
    Send(Nmea("GPGLL,0031.00,N,00045.00,W,235958,A,A"));
    step(4);
    Send(Nmea("GPGLL,0032.00,N,00045.00,W,000002,A,A"));
    step(4);
    Send(Nmea("GPGLL,0033.00,N,00045.00,W,000006,A,A"));
    step(4);
    ASSERT_EQ(track->PointCount(), 4);
    const TDateTime day = EncodeDate(2026, 12, 31);
    EXPECT_DOUBLE_EQ(track->Points[0].Time, day + EncodeTime(23, 59, 54));
    EXPECT_DOUBLE_EQ(track->Points[1].Time, day + EncodeTime(23, 59, 58));
    EXPECT_DOUBLE_EQ(track->Points[2].Time, EncodeDate(2027, 1, 1) + EncodeTime(0, 0, 2));
    EXPECT_DOUBLE_EQ(track->Points[3].Time, EncodeDate(2027, 1, 1) + EncodeTime(0, 0, 6));
    EXPECT_NEAR(track->Points[3].Lat, 33.0 / 60, 1e-6);

    // A no-fix sentence is never saved; the last valid fix was saved already.
    Send(Nmea("GPGLL,,,,,000010,V,N"));
    step(4);
    EXPECT_EQ(track->PointCount(), 4);
    EXPECT_TRUE(Errors().empty());
}

// A sentence whose checksum holds but whose position is off the globe (two
// digits swapped keep the XOR) is damaged: the window shows the fix before
// it, the vessel stays where it was, neither "Save position!" nor automatic
// saving puts it in the GPS track, and it counts as a damaged sentence.
TEST_F(GpsWindow, APositionOffTheGlobeNeverReachesTheWindowTheChartOrTheTrack)
{
    Open();
    TDateTime now = EncodeDate(2026, 12, 12) + EncodeTime(14, 9, 0);
    TChtTrack *track = AutoSaveOnTheClock(now);
    ASSERT_TRUE(form->TimeAgentGPSPos->Armed());
    auto step = [&] {
        now += 4.01 / 86400;
        form->TimeAgentGPSPos->Tick();
    };

    // 0°30'N 0°45'W: pixel (125, 100) on the view.
    Send(Nmea("GPRMC,140859.00,A,0030.00,N,00045.00,W,5.0,090.0,121226,,,A"));
    step();
    ASSERT_EQ(track->PointCount(), 1);
    const QString shownTime = form->LPosTime->text();
    auto &m = *view->Marker;

    const std::string damaged[] = {
        "$GPRMC,140900.00,A,9416.45,N,12311.12,W,0.5,54.7,121226,,,A*7F\r\n", // 4916 read as 9416
        Nmea("GPRMC,140901.00,A,4916.45,N,21311.12,W,0.5,54.7,121226,,,A"),    // 213 degrees
        Nmea("GPRMC,140902.00,A,4976.45,N,12311.12,W,0.5,54.7,121226,,,A"),    // 76 minutes
        Nmea("GPRMC,140903.00,A,04916.45,N,12311.12,W,0.5,54.7,121226,,,A"),   // a degree too many
    };
    int count = 0;
    for (const auto &s : damaged) {
        SCOPED_TRACE(s);
        pty->Write(s);
        ++count;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form->GpsInterface1->DamagedSentences == count || form->PositionCount > 1; }, 5000));
        EXPECT_EQ(form->GpsInterface1->DamagedSentences, count);
        EXPECT_EQ(form->LTicksReceived->text(), "1 ticks");
        EXPECT_EQ(form->LPosLat->text(), " 0" + Degree + "30.00'N");
        EXPECT_EQ(form->LPosLon->text(), " 0" + Degree + "45.00'W");
        EXPECT_EQ(form->LPosTime->text(), shownTime);
        EXPECT_EQ(form->LPosStatus->text(), "valid");
        EXPECT_TRUE(m.Visible);
        EXPECT_NEAR(m.Lat, 0.5, 1e-9);
        EXPECT_NEAR(m.Lon, 0.75, 1e-9);
        EXPECT_EQ(m.X, 125);
        EXPECT_EQ(m.Y, 100);
        EXPECT_NEAR(form->LastFix.Lat, 0.5, 1e-9);
        EXPECT_NEAR(form->LastFix.Lon, 0.75, 1e-9);

        step();
        EXPECT_EQ(track->PointCount(), 1);
        Click(form->BSaveLastPosition);
        EXPECT_EQ(LastError(), "GPS position old or already saved");
        EXPECT_EQ(track->PointCount(), 1);
    }

    // The next good fix is shown and saved as ever.
    Send(Nmea("GPRMC,140904.00,A,0031.00,N,00045.00,W,5.0,090.0,121226,,,A"));
    EXPECT_EQ(form->LTicksReceived->text(), "2 ticks");
    EXPECT_EQ(form->LPosLat->text(), " 0" + Degree + "31.00'N");
    step();
    ASSERT_EQ(track->PointCount(), 2);
    EXPECT_NEAR(track->Points[1].Lat, 31.0 / 60, 1e-6);
    for (const TChtPoint &p : track->Points)
        EXPECT_LE(std::fabs(p.Lat), 90);
}

TEST_F(GpsWindow, IniKeysRoundTripAndOpenThePortAtTheStoredRate)
{
    Open();
    Click(form->BGPSSettings);
    // A rate typed in the box and confirmed reaches the component.
    form->ComboBaudRate->lineEdit()->selectAll();
    QTest::keyClicks(form->ComboBaudRate->lineEdit(), "9600");
    QTest::keyClick(form->ComboBaudRate->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(form->GpsInterface1->BaudRate(), 9600);
    Click(form->CBComOpen);
    Click(form->CBPlotGPSPosition);
    form.reset();
    const std::string ini = ReadFile(IniPath());
    EXPECT_NE(ini.find("[GpsInterface]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Baud=9600"), std::string::npos) << ini;
    EXPECT_NE(ini.find("ComNumber=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("ComOpen=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("PlotPos=0"), std::string::npos) << ini;

    // A fresh pair: the stored keys reopen the port at once, at the stored rate.
    pty = std::make_unique<PtyPair>();
    pty->SetEnv(1);
    Open();
    EXPECT_EQ(form->ComboBaudRate->currentText(), "9600");
    EXPECT_EQ(form->GpsInterface1->BaudRate(), 9600);
    EXPECT_TRUE(form->CBComOpen->isChecked());
    EXPECT_TRUE(form->GpsInterface1->ComOpen());
    EXPECT_FALSE(form->CBPlotGPSPosition->isChecked());
    Send(Nmea("GPRMC,101530,A,0030.00,N,00045.00,W,5.0,090.0,141226,,,A"));
    EXPECT_FALSE(view->Marker->Visible); // plotting is off
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GpsWindow, StoredOpenPortThatIsMissing)
{
    setenv("BSV_COM1", "/nonexistent/ttyGPS1", 1);
    WriteIni("[GpsInterface]\r\nBaud=2400\r\nComNumber=1\r\nComOpen=1\r\nPlotPos=0\r\n");
    Open();
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Error openning Com port 1\r\nPort may be in use or does not exist");
    EXPECT_FALSE(form->CBComOpen->isChecked());
    EXPECT_FALSE(form->GpsInterface1->ComOpen());
    EXPECT_FALSE(form->CBPlotGPSPosition->isChecked()); // the later key still applies
    EXPECT_EQ(form->GpsInterface1->BaudRate(), 2400);
    form.reset();
    EXPECT_NE(ReadFile(IniPath()).find("ComOpen=0"), std::string::npos);
}

TEST_F(GpsWindow, BadBaudRateAndPortChangeFailures)
{
    Open();
    Click(form->BGPSSettings);
    form->ComboBaudRate->lineEdit()->selectAll();
    QTest::keyClicks(form->ComboBaudRate->lineEdit(), "fast");
    QTest::keyClick(form->ComboBaudRate->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(LastError(), "Error in baud rate");
    EXPECT_EQ(form->GpsInterface1->BaudRate(), 4800);

    // Moving an open port to one that does not exist leaves it closed, and
    // the box says so.
    Connect();
    setenv("BSV_COM2", "/nonexistent/ttyGPS2", 1);
    form->SpinComNumber->setFocus();
    QTest::keyClick(form->SpinComNumber, Qt::Key_Up);
    EXPECT_EQ(LastError(), "Error openning Com port 2\r\nPort may be in use or does not exist");
    EXPECT_FALSE(form->GpsInterface1->ComOpen());
    EXPECT_FALSE(form->CBComOpen->isChecked());
    EXPECT_EQ(Errors().size(), 2u);
}

TEST_F(GpsWindow, HangUpIsReportedOnceAndThePortCanReopen)
{
    Open();
    Connect();
    Send(Nmea("GPRMC,101530,A,0030.00,N,00045.00,W,5.0,090.0,141226,,,A"));
    pty->CloseMaster();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Errors().empty(); }, 5000));
    QTest::qWait(300);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Error reading Com port 1");
    EXPECT_FALSE(form->CBComOpen->isChecked());
    EXPECT_FALSE(form->GpsInterface1->ComOpen());
    // The last fix is no longer current: not shown as valid, not on the chart,
    // and switching plotting off and on does not bring it back.
    ExpectNoFixShown();
    Click(form->CBPlotGPSPosition);
    Click(form->CBPlotGPSPosition);
    EXPECT_FALSE(view->Marker->Visible);
    EXPECT_TRUE(form->LastFix.Valid); // still there for "Goto GPS"

    pty = std::make_unique<PtyPair>();
    pty->SetEnv(1);
    Click(form->CBComOpen);
    EXPECT_TRUE(form->GpsInterface1->ComOpen());
    Send(Nmea("GPRMC,101531,A,0031.00,N,00045.00,W,5.0,090.0,141226,,,A"));
    EXPECT_EQ(form->LPosStatus->text(), "valid");
    EXPECT_EQ(form->LPosLat->text(), " 0" + Degree + "31.00'N");
    EXPECT_TRUE(view->Marker->Visible);
    EXPECT_NEAR(view->Marker->Lat, 31.0 / 60, 1e-9);
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(GpsWindow, DisconnectingOrMovingThePortEndsTheFixShown)
{
    Open();
    Connect();
    const std::string fix = Nmea("GPRMC,101530,A,0030.00,N,00045.00,W,5.0,090.0,141226,,,A");
    Send(fix);
    ASSERT_TRUE(view->Marker->Visible);
    Click(form->CBComOpen); // "Connected" off
    EXPECT_FALSE(form->GpsInterface1->ComOpen());
    ExpectNoFixShown();

    // Moved to another port: the fix came through the old one.
    PtyPair other;
    other.SetEnv(2);
    Click(form->CBComOpen);
    Send(fix);
    ASSERT_TRUE(view->Marker->Visible);
    form->SpinComNumber->setFocus();
    QTest::keyClick(form->SpinComNumber, Qt::Key_Up);
    EXPECT_TRUE(form->GpsInterface1->ComOpen());
    EXPECT_EQ(form->GpsInterface1->ComNumber(), 2);
    ExpectNoFixShown();
    EXPECT_TRUE(Errors().empty());
    form.reset(); // the port closes before its line goes
}

TEST_F(GpsWindow, SettingsPageAndStayOnTop)
{
    Open();
    const int closed = form->height();
    EXPECT_EQ(closed, form->PanelGPSPosition->height());
    EXPECT_EQ(form->width(), 318);
    Click(form->BGPSSettings);
    EXPECT_TRUE(form->PanelGPSSettings->isVisible());
    EXPECT_EQ(form->height(), closed + form->PanelGPSSettings->height());
    EXPECT_GE(form->PanelGPSSettings->height(), 173);

    Click(form->CBStayOnTop);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form->isVisible()); // the flag change hid it; it is shown again
    Click(form->CBStayOnTop);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form->isVisible());

    Click(form->CBBeepOnPosition);
    EXPECT_FALSE(form->GpsInterface1->Beep);

    Click(form->BGPSSettings);
    EXPECT_EQ(form->height(), closed);
    Click(form->BClose);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(Errors().empty());
}

} // namespace
