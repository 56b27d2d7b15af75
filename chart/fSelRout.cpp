/*
 * Shows a caption and the names from one chart object list, runs the dialog and, on acceptance,
 * returns the object whose row is selected. The three Select methods differ only in caption and
 * list. SelectRoute and SelectTrack static_cast the result, so their lists must hold only routes
 * or only tracks.
 */
#include "chart/fSelRout.h"
#include "chart/ChartDialogs.h"
#include "chart/Dcarta.h"
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace bsv {

TFormSelecionaRota::TFormSelecionaRota(QWidget *parent) : QDialog(parent)
{
    setWindowTitle("Route/Track selection");
    LDlgCaption = new QLabel(this);
    LDlgCaption->setObjectName("LDlgCaption");
    LBRoutesTracks = new QListWidget(this);
    LBRoutesTracks->setObjectName("LBRoutesTracks");
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *top = new QVBoxLayout(this);
    top->addWidget(LDlgCaption);
    top->addWidget(LBRoutesTracks, 1);
    top->addWidget(buttons);
}

TChtObject *TFormSelecionaRota::Choose(const QString &Caption, TObjList &List)
{
    LDlgCaption->setText(Caption);
    // Rebuilt on every call so row i matches List[i].
    LBRoutesTracks->clear();
    for (const auto &o : List)
        LBRoutesTracks->addItem(QString::fromStdString(o->Name));
    if (RunChartDialog(*this) != QDialog::Accepted)
        return nullptr;
    const int i = LBRoutesTracks->currentRow();
    // A current row can exist without being selected, so both are required.
    const bool selected = i >= 0 && LBRoutesTracks->item(i)->isSelected();
    // The list may have changed while the dialog was open.
    if (!selected || std::size_t(i) >= List.size())
        return nullptr;
    // A pointer into the list, not owned by the caller; it stays valid only while List keeps that
    // object.
    return List[std::size_t(i)].get();
}

TChtRoute *TFormSelecionaRota::SelectRoute(TLogCarta &Carta)
{
    return static_cast<TChtRoute *>(Choose("Select route to add points to:", Carta.Routes));
}

TChtTrack *TFormSelecionaRota::SelectTrack(TLogCarta &Carta)
{
    return static_cast<TChtTrack *>(Choose("Select track to add points to:", Carta.Tracks));
}

TChtObject *TFormSelecionaRota::SelectObject(TLogCarta &Carta)
{
    return Choose("Select object to delete:", Carta.Objects);
}

} // namespace bsv
