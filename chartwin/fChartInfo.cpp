/*
 * Builds a fixed-size dialog of caption and value label pairs. FillChartInfo fills it from a
 * TLogCarta with the chart file's name without its folder, the chart's object and point counts,
 * and the file's size on disk. ShowChartInfo creates, fills and runs the dialog modally, and the
 * unique_ptr frees it on return. Values keep their placeholder texts when no file name is set.
 */
#include "chartwin/fChartInfo.h"
#include "base/NumText.h"
#include "chart/Dcarta.h"
#include "widgets/Prompter.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace bsv {

TFormChartInfo::TFormChartInfo(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("FormChartInfo");
    setWindowTitle("Chart Info");
    // Each value label gets an object name so that it can be found by that name.
    auto value = [this](const char *name, const char *text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    LChartName = value("LChartName", "[none]");
    LNPolygons = value("LNPolygons", "0");
    LNPoints = value("LNPoints", "0");
    LFileSize = value("LFileSize", "0");
    BClose = new QPushButton("Close", this);
    BClose->setObjectName("BClose");
    BClose->setDefault(true);

    auto *grid = new QGridLayout;
    int row = 0;
    // Captions go in column 0 and values in column 1, one row per pair in the order listed.
    for (auto [caption, label] : {std::pair{"Chart name:", LChartName}, std::pair{"Polygons:", LNPolygons},
                                  std::pair{"Points:", LNPoints}, std::pair{"File size:", LFileSize}}) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(label, row++, 1);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BClose);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);
    // The dialog is held at its layout's size hint, so it cannot be resized.
    main->setSizeConstraint(QLayout::SetFixedSize);
    connect(BClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormChartInfo::FillChartInfo(TLogCarta &Carta)
{
    // Trimmed first, so a name made only of blanks counts as no chart at all.
    const std::string fileName = Trim(Carta.ChartFileName);
    if (fileName.empty())
        return;
    // The name without its folder, whichever separator the file name uses.
    const std::size_t cut = fileName.find_last_of("\\:/");
    // "C:\charts\bay.cht" gives "bay.cht"; so does "C:bay.cht", since a drive colon also counts as
    // a cut.
    LChartName->setText(QString::fromStdString(cut == std::string::npos ? fileName : fileName.substr(cut + 1)));
    LNPolygons->setText(QString::number(Carta.ChartObjectCount()));
    LNPoints->setText(QString::number(Carta.ChartPointCount()));
    const QFileInfo info(QString::fromStdString(fileName));
    // A file that is gone leaves the size at "0", while the name and counts already show.
    if (!info.exists())
        return;
    // Looked at, never opened: a pipe put in the chart's place would hold
    // the window until something wrote to it.
    if (!info.isFile() || !info.isReadable())
        LFileSize->setText("[error]");
    else
        LFileSize->setText(QString::number(info.size()) + " bytes");
}

void ShowChartInfo(QWidget *parent, TLogCarta &Carta)
{
    auto form = std::make_unique<TFormChartInfo>(parent);
    form->FillChartInfo(Carta);
    // Runs modally. The form is deleted when this function returns.
    RunPromptDialog(*form);
}

} // namespace bsv
