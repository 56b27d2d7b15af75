#pragma once
// The route editor window ("Edit Routes"): a list of the routes (or tracks) of
// a chart view, the selected one's points with leg course and range, its
// name, visibility and colour. The owner hands it the list and the view.
#include "base/Color.h"
#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace bsv {

class TColorGrid;

struct TChtPoint;
class TChtPoliPoints;
class TLogCarta;
class TObjList;

// One row of the 16 basic colours; a left click picks the foreground colour.

class TFormEditaRotas : public QDialog {
    Q_OBJECT
public:
    explicit TFormEditaRotas(QWidget *parent = nullptr);
    ~TFormEditaRotas() override;

    QListWidget *LBRoutes;
    QLineEdit *EdNomeRota;
    QCheckBox *CBRouteVisible;
    TColorGrid *GridRouteColor; // 16 x 1 colour cells
    QLabel *LTotalLength, *LNPoints;
    // Columns "#", "Lat", "Lon", "COG", "RNG"; table row k - 1 is point k.
    QTableWidget *RouteGrid;
    QPushButton *BClose;

    // The routes or tracks to edit (List holds TChtRoute or TChtTrack
    // objects) and the view that shows them; neither is owned. Lists the
    // objects' names.
    void SetRouteList(TObjList *List, TLogCarta *Carta);
    TObjList *RouteList() const { return m_list; }
    TLogCarta *Carta() const { return m_carta; }
    // nullptr when none is selected.
    TChtPoliPoints *SelectedRoute() const;
    const TChtPoint *HighlightedPoint() const { return m_highlighted; }

    void LBRoutesClick();
    void CBRouteVisibleClick();
    void EdNomeRotaChange();
    void RouteGridSelectCell(int Row);
    void GridRouteColorClick();
    void RouteGridDblClick(int Row);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void FormCreate();
    void FillGrid();
    // Invalidates the chart view; its redraw wipes the highlight.
    void RedrawChart();
    void ToggleHighlight(TChtPoint *P);
    void DrawHighlight(const TChtPoint &P);
    void MarkChanged(TChtPoliPoints *R);
    TObjList *m_list = nullptr;
    TLogCarta *m_carta = nullptr;
    TChtPoint *m_highlighted = nullptr;
    bool m_filling = false;
};

// Created at start-up (owned by the application), nullptr before.
extern TFormEditaRotas *FormEditaRotas;

} // namespace bsv
