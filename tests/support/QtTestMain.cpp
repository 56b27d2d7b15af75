// Test main for widget tests: one QApplication on the offscreen platform with
// the Fusion style, so palette roles and metrics are the same on every machine,
// and a guard that fails a test whose clicks or keys reach what is not shown.
#include "InputGuard.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {
// BSV_TEST_SCREEN=<width>x<height> gives the offscreen platform one screen of
// that size at 96 dpi (placement tests and windows wider than its 800 x 800).
void UseTestScreen(const QTemporaryDir &home)
{
    const char *size = std::getenv("BSV_TEST_SCREEN");
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    int w = 0, h = 0;
    if (!size || std::sscanf(size, "%dx%d", &w, &h) != 2 || (platform && std::strcmp(platform, "offscreen") != 0))
        return;
    const QString path = QDir(home.path()).filePath("screen.json");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(QStringLiteral("{ \"screens\": [ { \"name\": \"main\", \"x\": 0, \"y\": 0, \"width\": %1, "
                           "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }")
                .arg(w)
                .arg(h)
                .toUtf8());
    f.close();
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit().constData(), 1);
}
} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Keep tests away from the user's real settings, data and runtime folders.
    QTemporaryDir home;
    UseTestScreen(home);
    if (!std::getenv("BSV_KEEP_XDG")) {
        setenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toLocal8Bit().constData(), 1);
        setenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toLocal8Bit().constData(), 1);
        setenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit().constData(), 1);
    }
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(QApplication::style()->standardPalette());
    bsv::test::GuardTestInput(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
