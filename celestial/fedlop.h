#pragma once
// TDlgEditLOP, the "Line of Position" dialog: shows one saved LOP, lets the
// user correct its body name, azimuth, intercept and comments, and transports
// it (moves its assumed position along a course and distance) for a running
// fix. Every change is made on the dialog's own copy; the caller's record
// changes only when the dialog closes with OK.
#include "astro/NavCalc.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace bsv {

class TDlgEditLOP : public QDialog {
    Q_OBJECT
public:
    explicit TDlgEditLOP(QWidget *parent = nullptr);

    // Copies r into the dialog, shows it modally; on OK copies the dialog's
    // record back into r and returns true, else leaves r untouched.
    bool Execute(TRetaDeAltura &r);
    // Fills the controls from the dialog's copy.
    void ShowLOP();
    void BTransportaRetaClick();
    // The checks and the taking over of the edits that run on every close;
    // throws (and the dialog stays open) on an unreadable azimuth or intercept.
    void FormCloseQuery();

    const TRetaDeAltura &Record() const { return m_lop; }

    // How Execute runs the dialog: exec() by default; tests install a runner
    // that works the controls and closes the dialog with done().
    using Runner = std::function<int(TDlgEditLOP &)>;
    static void SetRunner(Runner r);

    QTabWidget *PageControl = nullptr;
    QLineEdit *EdNomeAstro = nullptr;
    QLabel *LGMTTime = nullptr, *LGMTDate = nullptr, *LLocal = nullptr, *LTimeZone = nullptr;
    QLabel *LIndexError = nullptr, *LDip = nullptr, *LWatchError = nullptr, *LHi = nullptr;
    QLabel *LLat = nullptr, *LLon = nullptr;
    QLabel *LGHA = nullptr, *LDecl = nullptr, *LLHA = nullptr, *LHCalc = nullptr;
    QLabel *LSemiDiameter = nullptr, *LTotalCorr = nullptr;
    QLineEdit *EdDelta = nullptr, *EdAz = nullptr;
    QLineEdit *EdTransDist = nullptr, *EdTransDir = nullptr;
    QPushButton *BTransportaReta = nullptr;
    QPlainTextEdit *MmComments = nullptr;
    QPushButton *BOK = nullptr, *BCancel = nullptr;

public slots:
    void done(int r) override;

private:
    TRetaDeAltura m_lop;
    QString m_shownAz, m_shownDelta; // texts as ShowLOP wrote them
};

} // namespace bsv
