#pragma once
// The leg calculator: rhumb-line and great-circle course and distance between
// two positions, their difference, the intermediate points of each leg, and
// either list added as a route to a chart view. Its inputs are kept between
// runs (Software\Tambrel\Bsv32\2.2\FormRouteCalculator).
//
// Positions are degrees, latitude north-positive, longitude west-positive.
#include <QWidget>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace bsv {

class TKvPositionEdit;
class TLogCarta;
class TPFormSettings;

class TFormRouteCalculator : public QWidget {
    Q_OBJECT
public:
    explicit TFormRouteCalculator(QWidget *parent = nullptr);
    ~TFormRouteCalculator() override;

    TKvPositionEdit *EdLatIni, *EdLonIni, *EdLatFin, *EdLonFin;
    QPushButton *BExchangePositions, *BCalculate, *BClose;
    QSpinBox *EdNumPointsInRoute;
    QTabWidget *Notebook;
    QLabel *LTcRL, *LDistRL, *LTcGC, *LDistGC, *LDiffNM, *LDifPerc;
    QCheckBox *CBOnTop;
    // Column 0 "#", 1 "Lat", 2 "Lon"; one table row per point (the titles
    // are the header). An uncalculated grid holds one empty row.
    QTableWidget *GridGCRoute, *GridRLRoute;
    QPushButton *BAddGCRouteToDesktop, *BAddRLRouteToDesktop;
    TPFormSettings *PFormSettings1;

    // The chart view whose routes receive an added leg (the chart window's),
    // and what shows them afterwards (its routes editor). Without the hook
    // the view is just redrawn.
    TLogCarta *Carta = nullptr;
    std::function<void()> ShowRoutesEditor;

    void BCalculateClick();
    void BAddRLRouteToDesktopClick();
    void BAddGCRouteToDesktopClick();
    void CBOnTopClick();
    void BCloseClick();
    void BExchangePositionsClick();

private:
    void FormCreate();
    void ListRhumbLinePoints(double Course, double Distance);
    void ListGreatCirclePoints();
    void AddRouteToDesktop(const std::string &Name, QTableWidget *Grid);
    void SetGridPoint(QTableWidget *Grid, int Row, const QString &Lat, const QString &Lon);
};

// Created at start-up (owned by the application), nullptr before.
extern TFormRouteCalculator *FormRouteCalculator;

} // namespace bsv
