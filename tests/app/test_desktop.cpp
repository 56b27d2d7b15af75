// The program's windows on a desktop-sized screen (1600 x 1000, set by the
// test's environment): where they open on a first run, where they come back
// after a run that ended maximised or minimised, and the error boxes raised
// while a stay-on-top tool window is open.
#include "PromptReach.h"
#include "QtTyping.h"
#include "support_program.h"
#include "../celestial/support_window.h"
#include "app/AppWindows.h"
#include "app/fBsvSpla.h"
#include "app/fBsvdisc.h"
#include "base/DateTime.h"
#include "chart/fchtset.h"
#include "chartwin/fedposit.h"
#include "celestial/fedlop.h"
#include "astro/Astros.h"
#include "celestial/fAlmanacPages.h"
#include "celestial/fBsv32.h"
#include "chartwin/fNavCalculator.h"
#include "chartwin/fchbsv32.h"
#include "gps/fgpsxf.h"
#include "settings/BsvDirIni.h"
#include "settings/DlgShowOnceMsg.h"
#include "settings/PRegistry.h"
#include "settings/SysTimeZone.h"
#include "starfinder/fTAstroChart.h"
#include "widgets/ExplBtn.h"
#include "widgets/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <memory>

using namespace bsv;

namespace {

const QString StarFinderKey = "Software/Quorvel/Brisavant/CurrentVersion/FormStarFinder/";

// A fresh settings store and start-up folder, and the program's windows.
class Desktop : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString store;

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1600, 1000)) << "needs BSV_TEST_SCREEN=1600x1000";
        store = QDir(dir.path()).filePath("registry.conf");
        TPRegistry::SetStoreFile(store);
        SetStartupDir(dir.path().toStdString() + "/");
        CreateAstros();
    }
    void TearDown() override { TPRegistry::SetStoreFile(QString()); }

    std::unique_ptr<TAppWindows> Program() { return test::CreateProgramWindows(); }
    QVariant Stored(const QString &key) const { return QSettings(store, QSettings::NativeFormat).value(key); }
    void Seed(const QString &key, const QString &value) const
    {
        QSettings s(store, QSettings::NativeFormat);
        s.setValue(key, value);
        s.sync();
    }
    static void Show(QWidget *w)
    {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
};

} // namespace

TEST_F(Desktop, FirstRunCentresEveryWindow)
{
    ScriptedPrompter prompts;
    PrompterGuard guard(prompts);
    auto program = Program();
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    const std::pair<const char *, QWidget *> windows[] = {
        {"start window", &program->Start()},  {"chart window", &program->Chart()},
        {"celestial window", &program->Celestial()}, {"star finder", &program->StarFinder()},
        {"GPS window", &program->Gps()},      {"leg calculator", FormRouteCalculator},
        {"almanac pages", FormAlmanacPages},
    };
    for (const auto &[name, w] : windows) {
        SCOPED_TRACE(name);
        ASSERT_NE(w, nullptr);
        Show(w);
        // The frame (2 pixels a side on this platform) centred within its width.
        const QPoint c = w->frameGeometry().center();
        EXPECT_LE(std::abs(c.x() - centre.x()), 3) << w->frameGeometry().x();
        EXPECT_LE(std::abs(c.y() - centre.y()), 3) << w->frameGeometry().y();
        w->hide();
    }
    // The dialogs said to open centred on the screen do so even when the
    // window that opens them stands in a corner.
    for (QWidget *w : {static_cast<QWidget *>(&program->Chart()), static_cast<QWidget *>(&program->Celestial()),
                       static_cast<QWidget *>(&program->Start())}) {
        w->move(0, 0);
        Show(w);
    }
    const std::pair<const char *, std::function<QDialog *()>> dialogs[] = {
        {"chart colours", [&] { return new TFormEditaLogCarta(&program->Chart()); }},
        {"position entry", [&] { return new TFormEditaPosicao(&program->Chart()); }},
        {"line of position", [&] { return new TDlgEditLOP(&program->Celestial()); }},
        {"important information", [&] { return new TFormBsvDisclaimer(&program->Start()); }},
    };
    for (const auto &[name, make] : dialogs) {
        SCOPED_TRACE(name);
        std::unique_ptr<QDialog> d(make());
        Show(d.get());
        const QPoint c = d->frameGeometry().center();
        EXPECT_LE(std::abs(c.x() - centre.x()), 3) << d->frameGeometry().x();
        EXPECT_LE(std::abs(c.y() - centre.y()), 3) << d->frameGeometry().y();
    }
    EXPECT_TRUE(prompts.unexpected.empty());
}

// A window closed maximised is stored by the place it is restored to, so it
// does not move down by its frame on every run.
TEST_F(Desktop, MaximisedWindowRestoredTwiceStaysWhereItWas)
{
    ScriptedPrompter prompts;
    PrompterGuard guard(prompts);
    const QPoint place(200, 150);
    QSize size;
    {
        TFormStarFinder sf;
        Show(&sf);
        sf.move(place);
        size = sf.size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sf.pos() == place; }));
        sf.showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sf.size() != size; }));
        sf.close();
    }
    EXPECT_EQ(Stored(StarFinderKey + "Left").toInt(), place.x());
    EXPECT_EQ(Stored(StarFinderKey + "Top").toInt(), place.y());
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE(run);
        TFormStarFinder sf;
        Show(&sf);
        EXPECT_TRUE(sf.isMaximized());
        if (run == 3) {
            sf.showNormal();
            EXPECT_TRUE(QTest::qWaitFor([&] { return sf.size() == size; }));
            EXPECT_EQ(sf.pos(), place);
        }
        sf.close();
    }
}

// A star finder closed minimised comes up on the start window's first click.
TEST_F(Desktop, WindowRestoredMinimisedShowsOnOneClick)
{
    ScriptedPrompter prompts;
    PrompterGuard guard(prompts);
    Seed(StarFinderKey + "Left", "300");
    Seed(StarFinderKey + "Top", "200");
    Seed(StarFinderKey + "State", "1");
    auto program = Program();
    Show(&program->Start());
    QTest::mouseClick(program->Start().BStarFinder, Qt::LeftButton);
    EXPECT_TRUE(program->StarFinder().isVisible());
    EXPECT_FALSE(program->StarFinder().isMinimized());
    EXPECT_EQ(program->StarFinder().pos(), QPoint(300, 200));
}

// With a stay-on-top tool window open, an error box of the chart window
// belongs to the chart window, is the modal window in front and stays on top
// too. (Offscreen windows have no stacking: the flags say where it will be.)
TEST_F(Desktop, ErrorBoxUnderAStayOnTopWindowIsInFront)
{
    auto program = Program();
    TFormCartaNav &chart = program->Chart();
    for (QWidget *tool : {static_cast<QWidget *>(&program->Gps()), static_cast<QWidget *>(FormRouteCalculator)}) {
        SCOPED_TRACE(tool->windowTitle().toStdString());
        ASSERT_TRUE(tool->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        Show(&chart);
        Show(tool);
        struct Seen {
            QString text;
            QWidget *parent = nullptr;
            Qt::WindowModality modality = Qt::NonModal;
            bool onTop = false, active = false;
        };
        std::optional<Seen> seen;
        int waitingForFocus = 0;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Activation follows the showing by a few events (more of them
            // under the sanitizers): give it half a second before judging.
            if (QApplication::activeWindow() != box && ++waitingForFocus < 50)
                return;
            waitingForFocus = 0;
            seen = Seen{box->text(), box->parentWidget(), box->windowModality(),
                        box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), QApplication::activeWindow() == box};
            box->done(QMessageBox::Ok);
        });
        poll.start();
        QTest::mouseClick(chart.CBEdRoutesTracks, Qt::LeftButton, {},
                          QPoint(5, chart.CBEdRoutesTracks->height() / 2));
        poll.stop();
        ASSERT_TRUE(seen.has_value()) << "no box was shown";
        EXPECT_EQ(seen->text, "No routes or tracks defined");
        EXPECT_EQ(seen->parent, &chart);
        EXPECT_EQ(seen->modality, Qt::ApplicationModal);
        EXPECT_TRUE(seen->onTop);
        EXPECT_TRUE(seen->active);
        tool->hide();
        chart.hide();
    }
}

// The show-once warnings that Calculate raises in the celestial window, with
// the leg calculator (stay on top) open: each belongs to the celestial
// window, is the modal window in front and stays on top; it offers no
// minimise button, and minimised all the same it comes straight back.
TEST_F(Desktop, ShowOnceWarningUnderAStayOnTopWindowIsInFrontAndInReach)
{
    auto program = Program();
    TFormBsv32 &cel = program->Celestial();
    QWidget *tool = FormRouteCalculator;
    ASSERT_TRUE(tool->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    Show(&cel);
    Show(tool);
    test::SetTimeZoneWarningSight(cel);

    struct Seen {
        QString text;
        QWidget *parent = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        bool onTop = false, active = false, minimiseButton = true, cameBack = false;
    };
    std::vector<Seen> seen;
    QStringList otherBoxes;
    test::MinimiseWatch watch;
    int waitingForFocus = 0;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            otherBoxes << box->text();
            box->done(QMessageBox::Ok);
            return;
        }
        auto *d = qobject_cast<TFormShowMsgOnce *>(modal);
        if (!d || !d->isVisible())
            return;
        if (watch.IsNew(d)) {
            // Activation follows the showing by a few events (more of them
            // under the sanitizers): give it half a second before judging.
            if (QApplication::activeWindow() != d && ++waitingForFocus < 50)
                return;
            waitingForFocus = 0;
            // First sight: as shown, then minimised.
            seen.push_back({d->LMessage->text(), d->parentWidget(), d->windowModality(),
                            d->windowFlags().testFlag(Qt::WindowStaysOnTopHint), QApplication::activeWindow() == d,
                            test::MayBeMinimised(d->windowFlags())});
        }
        switch (watch.Tick(d)) {
        case test::MinimiseWatch::Minimised:
        case test::MinimiseWatch::Waiting:
            return;
        case test::MinimiseWatch::CameBack:
            seen.back().cameBack = true;
            QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
            return;
        case test::MinimiseWatch::StayedAway:
            d->done(QDialog::Rejected); // never leave the test waiting
            return;
        }
    });
    poll.start();
    test::CelestialWindow::Click(cel.BCalcLOP);
    poll.stop();
    EXPECT_TRUE(otherBoxes.isEmpty()) << otherBoxes.join("; ").toStdString();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, QString::fromUtf8(TimeZoneWarningText));
    for (const Seen &s : seen) {
        SCOPED_TRACE(s.text.toStdString());
        EXPECT_EQ(s.parent, &cel);
        EXPECT_EQ(s.modality, Qt::ApplicationModal);
        EXPECT_TRUE(s.onTop);
        EXPECT_TRUE(s.active);
        EXPECT_FALSE(s.minimiseButton);
        EXPECT_TRUE(s.cameBack);
    }
    tool->hide();
    cel.hide();
}

// Each window with settings writes the placement values its border allows and
// no more: the celestial window has a single border (place only, no recent
// files), the star finder a sizeable one (all eight), the leg calculator none.
TEST_F(Desktop, WindowsStoreOnlyTheirPlacementValues)
{
    ScriptedPrompter prompts;
    PrompterGuard guard(prompts);
    struct Case {
        const char *key;
        std::function<QWidget *()> make;
        QStringList values;
    } cases[] = {
        {"Software/Quorvel/Brisavant/CurrentVersion/FormBsv32", [] { return new TFormBsv32; },
         {"Left", "ScreenRes", "Top"}},
        {"Software/Quorvel/Brisavant/CurrentVersion/FormStarFinder", [] { return new TFormStarFinder; },
         {"Height", "Left", "MRUList", "MainForm", "ScreenRes", "State", "Top", "Width"}},
        {"Software/Tambrel/Bsv32/2.2/FormRouteCalculator", [] { return new TFormRouteCalculator; }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        {
            std::unique_ptr<QWidget> w(c.make());
            Show(w.get());
            w->close();
        }
        QSettings s(store, QSettings::NativeFormat);
        s.beginGroup(c.key);
        EXPECT_EQ(s.childKeys(), c.values);
        EXPECT_FALSE(s.childGroups().isEmpty()); // the bound values, each in its control's subkey
    }
}
