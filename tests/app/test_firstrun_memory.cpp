// A newcomer's first run whose world chart does not fit into the memory the
// program may take: the chart window tells so, naming the chart, instead of
// showing an empty sea with a note on standard error.
//
// This process starts with fresh configuration and data folders (the test
// main points XDG_CONFIG_HOME and XDG_DATA_HOME at new temporary folders), so
// the windows below are created as on a first run.
#include "support_program.h"

#include "MemoryLimit.h"

#include "app/AppWindows.h"
#include "chart/Dcarta.h"
#include "chartwin/fchbsv32.h"
#include "widgets/Prompter.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

// The windows are created under a lowered address-space limit; in the
// sanitizer build the allocator must then fail as the ordinary one does.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }

using namespace bsv;

TEST(FirstRunMemory, AWorldChartTooBigForMemoryIsNamedInAMessage)
{
    // The charts folder already holds the world desktop and a world chart of
    // 8 GB (a sparse file), which the first run keeps and opens.
    const QString charts = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/brisavant/charts/";
    ASSERT_TRUE(QDir().mkpath(charts));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BSV_SOURCE_DIR "/resources/charts/world.bsv"), charts + "world.bsv"));
    const QString chart = charts + "world.cht";
    ASSERT_TRUE(test::MakeSparseFile(chart, "O;Polygon;Huge\n", off_t(8) << 30));

    ScriptedPrompter prompts;
    PrompterGuard guard(prompts);
    std::unique_ptr<TAppWindows> windows;
    {
        // At most 1 GB more than the program uses before its windows exist.
        test::MemoryLimit limit(std::size_t(1) << 30);
        ASSERT_TRUE(limit.Works());
        windows = test::CreateProgramWindows();
    }

    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, PromptKind::Error);
    EXPECT_EQ(prompts.asked[0].text, "Insufficient memory to open chart " + QFileInfo(chart).absoluteFilePath());
    // The plain view the later runs start with.
    TLogCarta &carta = *windows->Chart().Carta;
    EXPECT_EQ(carta.ChartObjectCount(), 0);
    EXPECT_TRUE(carta.DesktopFileName.empty());
    EXPECT_DOUBLE_EQ(carta.Escala().LonSpan, 1.665);
    windows.reset();
}
