#include "chart/ChartDialogs.h"
#include "widgets/Prompter.h"
#include <QDialog>

namespace bsv {

namespace {
ChartDialogRunner &Runner()
{
    static ChartDialogRunner runner;
    return runner;
}
} // namespace

int RunChartDialog(QDialog &Dialog)
{
    // Readied as every box the user must answer, runner or not.
    PreparePromptDialog(Dialog);
    if (Runner())
        return Runner()(Dialog);
    return Dialog.exec();
}

ChartDialogRunner SetChartDialogRunner(ChartDialogRunner R)
{
    ChartDialogRunner old = std::move(Runner());
    Runner() = std::move(R);
    return old;
}

} // namespace bsv
