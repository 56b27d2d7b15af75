#pragma once
// The position entry dialog ("Edit Position"): latitude, longitude, name and,
// for a track point, date and time of one route or track point.
#include "chart/ChtObjects.h"
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace bsv {

class TKvPositionEdit;

class TFormEditaPosicao : public QDialog {
    Q_OBJECT
public:
    explicit TFormEditaPosicao(QWidget *parent = nullptr);

    QLabel *LPrompt;
    TKvPositionEdit *EdLatitude, *EdLongitude;
    QLineEdit *EdText;
    QLabel *LDateTime;
    QLineEdit *EdDateTime;
    QPushButton *BOK, *BCancel;

    // Loads the point into the controls (date and time only for a track
    // point) and runs Execute.
    bool EditPoint(TChtPoint &Point, const QString &Prompt, bool TrackPoint = false);
    // Shown modally; true after OK, when the point has been written. Cancel
    // leaves the point unchanged.
    bool Execute(TChtPoint &Point, const QString &Prompt);

private:
    // OK: everything is read before the dialog closes, so a date and time
    // that do not convert keep the dialog open with the user's edits.
    void OKClick();
    bool m_readOk = false;
    double m_lat = 0, m_lon = 0;
    TDateTime m_time = 0;
};

// nullptr until EditaPosicaoForm() first creates it; then kept until the
// application ends.
extern TFormEditaPosicao *FormEditaPosicao;
TFormEditaPosicao &EditaPosicaoForm();

} // namespace bsv
