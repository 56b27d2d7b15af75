#pragma once
// Picks one route, track or link mark of a chart view from a list.
#include <QDialog>

class QLabel;
class QListWidget;

namespace bsv {

class TLogCarta;
class TChtObject;
class TChtRoute;
class TChtTrack;
class TObjList;

class TFormSelecionaRota : public QDialog {
    Q_OBJECT
public:
    explicit TFormSelecionaRota(QWidget *parent = nullptr);

    QLabel *LDlgCaption;
    QListWidget *LBRoutesTracks;

    // Each returns nullptr on Cancel or when nothing is selected.
    TChtRoute *SelectRoute(TLogCarta &Carta);
    TChtTrack *SelectTrack(TLogCarta &Carta);
    TChtObject *SelectObject(TLogCarta &Carta);

private:
    TChtObject *Choose(const QString &Caption, TObjList &List);
};

} // namespace bsv
