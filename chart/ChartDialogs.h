#pragma once
// How the chart's modal dialogs run: exec() in the program; tests install a
// runner that fills in and closes the dialog without an event loop.
#include <functional>

class QDialog;

namespace bsv {

using ChartDialogRunner = std::function<int(QDialog &)>;

// Runs the dialog modally and returns its result (QDialog::Accepted or Rejected).
int RunChartDialog(QDialog &Dialog);
// Installs a runner (nullptr restores exec()); returns the previous one.
ChartDialogRunner SetChartDialogRunner(ChartDialogRunner Runner);

} // namespace bsv
