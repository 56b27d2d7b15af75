#pragma once
// The chart information dialog ("Chart Info"): file name, counts and size of
// the chart loaded in a chart view.
#include <QDialog>

class QLabel;
class QPushButton;

namespace bsv {

class TLogCarta;

class TFormChartInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFormChartInfo(QWidget *parent = nullptr);

    QLabel *LChartName, *LNPolygons, *LNPoints, *LFileSize;
    QPushButton *BClose;

    // Nothing changes while no chart file is loaded.
    void FillChartInfo(TLogCarta &Carta);
};

// Creates the dialog, fills it from Carta, shows it modally and frees it.
void ShowChartInfo(QWidget *parent, TLogCarta &Carta);

} // namespace bsv
