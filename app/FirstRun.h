#pragma once
// A user's first run: the world chart that ships with the program and a
// desktop showing it whole are put into the charts folder, and the chart
// window opens that desktop, so a newcomer sees the world's coastlines
// instead of an empty ocean.
#include <QString>

namespace bsv {

class TFormCartaNav;

// No settings are stored yet (the configuration folder holds nothing): the
// program has not run for this user before. Asked before any window exists,
// since windows store their settings as they close.
bool IsFirstRun();

// Copies the shipped "world.cht" and "world.bsv" into chartsDir (with a
// trailing "/") when it holds no chart file yet; a file already there is
// kept. Returns whether it copied anything; throws InOutError when a file
// cannot be written.
bool InstallWorldChart(const QString &chartsDir);

// Installs the world chart into the chart window's cache folder and opens
// its desktop there.
void OpenWorldChart(TFormCartaNav &chartWindow);

} // namespace bsv
