// The whole program's windows: created in order, linked, and closed down
// with their files written.
#include "app/AppWindows.h"
#include "app/fBsvSpla.h"
#include "astro/Astros.h"
#include "settings/BsvDirIni.h"
#include "widgets/ExplBtn.h"
#include "widgets/Prompter.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace bsv;

TEST(AppWindows, StartUpShowsOnlyTheStartWindowAndShutDownWritesTheFiles)
{
    QTemporaryDir dir;
    SetStartupDir(dir.path().toStdString() + "/");
    ScriptedPrompter sp;
    PrompterGuard guard(sp);
    CreateAstros();
    char name[] = "brisavant";
    char *argv[] = {name, nullptr};
    {
        TAppWindows windows(1, argv);
        windows.Start().show();
        // Only the start window is visible at first.
        int visible = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            visible += w->isVisible();
        EXPECT_EQ(visible, 1);
        // Its buttons bring up the tools.
        QTest::mouseClick(windows.Start().BChartNavigation, Qt::LeftButton);
        QTest::mouseClick(windows.Start().BCelestialNavigation, Qt::LeftButton);
        QTest::mouseClick(windows.Start().BStarFinder, Qt::LeftButton);
        QStringList titles;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                titles << w->windowTitle();
        EXPECT_TRUE(titles.contains("Brisavant Light 32"));
        EXPECT_TRUE(titles.contains("Celestial Navigation"));
        EXPECT_TRUE(titles.contains("Brisavant Star Finder"));
    }
    // The celestial window stored its LOP table where the program started.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("LOPS.LST")));
    EXPECT_TRUE(sp.unexpected.empty()) << (sp.unexpected.empty() ? std::string() : sp.unexpected[0].toStdString());
    // Every window is gone.
    int left = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        left += !w->inherits("QMenu");
    EXPECT_EQ(left, 0);
}
