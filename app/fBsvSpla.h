#pragma once
// The start window: the program's main window, leading to the three tools,
// the help and the important information. Closing it ends the program.
#include <QPointer>
#include <QWidget>
#include <functional>

namespace bsv {

class TExplorerButton;
class TURLLabel;

class TFormBrisavantSplash : public QWidget {
    Q_OBJECT
public:
    explicit TFormBrisavantSplash(QWidget *parent = nullptr);

    // The windows the buttons bring up (set once they exist).
    QPointer<QWidget> ChartWindow, CelestialWindow, StarFinderWindow;
    // Asks the chart window to offer saving a changed desktop.
    std::function<void()> CheckDesktopChanged;
    // Whether the desktop holds unsaved changes, and its "Save Desktop As",
    // for the question that follows a failed save at exit.
    std::function<bool()> DesktopChanged;
    std::function<void()> SaveDesktopAs;
    // Opens the help at the start window's section.
    std::function<void()> ShowHelp;
    // Shows the important-information window (modal); replaceable for tests.
    std::function<void(QWidget *)> ShowDisclaimer;

    void BChartNavigationClick();
    void BCelestialNavigationClick();
    void BStarFinderClick();
    void BHelpClick();
    void BDisclaimerClick();
    void BCloseBsvClick();
    // The chart window's "About..": the close button reads "&Ok" and the
    // start window comes up.
    void ShowAbout();
    // The product's web address on the label that opens it; the label is
    // hidden while the address is empty (as it is: the product has none).
    void SetWebAddress(const QString &address);

    TExplorerButton *BChartNavigation, *BCelestialNavigation, *BStarFinder, *BHelp, *BDisclaimer, *BCloseBsv;
    TURLLabel *URLLabel;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    bool OfferSaveAgain();
};

// Shows a window and brings it to the front, restoring it when minimised.
void ShowAndRaise(QWidget *w);

} // namespace bsv
