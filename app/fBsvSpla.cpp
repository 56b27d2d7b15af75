#include "app/fBsvSpla.h"
#include "app/AppIcon.h"
#include "app/fBsvdisc.h"
#include "net/URLLabel.h"
#include "widgets/ButtonBitmaps.h"
#include "widgets/Command.h"
#include "widgets/ExplBtn.h"
#include "widgets/Prompter.h"
#include "widgets/UiUtils.h"
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace bsv {

void ShowAndRaise(QWidget *w)
{
    if (!w)
        return;
    // Also a window hidden while minimised: show() alone would bring it back minimised.
    if (w->isMinimized())
        w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
}

TFormBrisavantSplash::TFormBrisavantSplash(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormBrisavantSplash"));
    setWindowTitle(QStringLiteral("Brisavant Light 32"));
    setWindowIcon(AppIcon());
    ShowDisclaimer = [](QWidget *w) { bsv::ShowDisclaimer(w); };

    auto *top = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    auto *picture = new QLabel(this);
    picture->setPixmap(QPixmap::fromImage(AppPicture(96)));
    head->addWidget(picture);
    auto *names = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Brisavant Light"), this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.8);
    title->setFont(f);
    names->addWidget(title);
    names->addWidget(new QLabel(QStringLiteral("Version 3.0 - Win 32"), this));
    URLLabel = new TURLLabel(this);
    SetWebAddress(QString());
    names->addWidget(URLLabel);
    names->addStretch();
    head->addLayout(names);
    top->addLayout(head);

    auto button = [this](const char *name, const char *caption, TButtonBitmap bitmap) {
        auto *b = new TExplorerButton(this);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(QString::fromUtf8(caption));
        b->setMinimumSize(150, 28);
        SetUpWindowButton(b, bitmap);
        return b;
    };
    BChartNavigation = button("BChartNavigation", "Chart &Navigation", TButtonBitmap::Chart);
    BChartNavigation->setToolTip(QStringLiteral("Open chart window"));
    BCelestialNavigation = button("BCelestialNavigation", "&Celestial Navigation", TButtonBitmap::Celestial);
    BStarFinder = button("BStarFinder", "&Star Finder", TButtonBitmap::StarFinder);
    BHelp = button("BHelp", "&Help", TButtonBitmap::Help);
    BDisclaimer = button("BDisclaimer", "&Important information", TButtonBitmap::Information);
    BCloseBsv = button("BCloseBsv", "C&lose", TButtonBitmap::Close); // Alt+C is "&Celestial Navigation"
    auto *grid = new QGridLayout;
    grid->addWidget(BChartNavigation, 0, 0);
    grid->addWidget(BCelestialNavigation, 1, 0);
    grid->addWidget(BStarFinder, 2, 0);
    grid->addWidget(BHelp, 0, 1);
    grid->addWidget(BDisclaimer, 1, 1);
    grid->addWidget(BCloseBsv, 2, 1);
    top->addLayout(grid);

    auto wire = [this](TExplorerButton *b, void (TFormBrisavantSplash::*slot)()) {
        connect(b, &TExplorerButton::clicked, this, [this, slot] { runCommand(this, [this, slot] { (this->*slot)(); }); });
    };
    wire(BChartNavigation, &TFormBrisavantSplash::BChartNavigationClick);
    wire(BCelestialNavigation, &TFormBrisavantSplash::BCelestialNavigationClick);
    wire(BStarFinder, &TFormBrisavantSplash::BStarFinderClick);
    wire(BHelp, &TFormBrisavantSplash::BHelpClick);
    wire(BDisclaimer, &TFormBrisavantSplash::BDisclaimerClick);
    wire(BCloseBsv, &TFormBrisavantSplash::BCloseBsvClick);

    // A single border, centred on the screen.
    adjustSize();
    setFixedSize(sizeHint());
    CentreOnScreen(this);
}

void TFormBrisavantSplash::SetWebAddress(const QString &address)
{
    URLLabel->setText(address);
    URLLabel->SetURL(address);
    // No address, no link: an empty or dead link would lead nowhere.
    URLLabel->setHidden(address.isEmpty());
}

void TFormBrisavantSplash::BChartNavigationClick() { ShowAndRaise(ChartWindow); }
void TFormBrisavantSplash::BCelestialNavigationClick() { ShowAndRaise(CelestialWindow); }
// Only shown: the calculation starts from the star finder itself.
void TFormBrisavantSplash::BStarFinderClick() { ShowAndRaise(StarFinderWindow); }

void TFormBrisavantSplash::BHelpClick()
{
    if (ShowHelp)
        ShowHelp();
}

void TFormBrisavantSplash::BDisclaimerClick()
{
    if (ShowDisclaimer)
        ShowDisclaimer(this);
}

void TFormBrisavantSplash::BCloseBsvClick()
{
    if (BCloseBsv->Caption() == QStringLiteral("&Ok")) {
        BCloseBsv->SetCaption(QStringLiteral("C&lose"));
        ShowAndRaise(ChartWindow);
        return;
    }
    close();
}

void TFormBrisavantSplash::ShowAbout()
{
    BCloseBsv->SetCaption(QStringLiteral("&Ok"));
    ShowAndRaise(this);
}

void TFormBrisavantSplash::closeEvent(QCloseEvent *e)
{
    // The desktop question cancels nothing, unless the save it led to failed
    // and the user then chose to stay.
    if (CheckDesktopChanged && !runCommand(this, CheckDesktopChanged) && !OfferSaveAgain()) {
        e->ignore();
        return;
    }
    e->accept();
    QCoreApplication::quit();
}

// A save that failed left the changes only in memory: the question comes
// again until the desktop is saved (under another name, if need be), the
// user gives it up (No), or stays in the program (Cancel, returns false).
bool TFormBrisavantSplash::OfferSaveAgain()
{
    while (DesktopChanged && DesktopChanged()) {
        switch (prompter().YesNoCancel(this, QStringLiteral("Desktop changed. Save?"))) {
        case Answer::No: return true;
        case Answer::Cancel: return false;
        case Answer::Yes:
            if (SaveDesktopAs)
                runCommand(this, SaveDesktopAs);
            break;
        }
    }
    return true;
}

} // namespace bsv
