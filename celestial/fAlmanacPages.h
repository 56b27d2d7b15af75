#pragma once
// The almanac page window: one almanac page (the Aries and planets side or
// the Sun, Moon and stars side) for three days from a chosen date, shown in a
// fixed-pitch text box and printed.
#include "celestial/AlmanacPgMaker.h"
#include <QFont>
#include <QPrinter>
#include <QStringList>
#include <QWidget>

class QAction;
class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QRadioButton;

namespace bsv {

class TDateEdit;
class TExplorerButton;
class TUiSpeedButton;

class TFormAlmanacPages : public QWidget {
    Q_OBJECT
public:
    explicit TFormAlmanacPages(QWidget *parent = nullptr);
    ~TFormAlmanacPages() override;

    // --- commands
    void BMakePagesClick();
    void BNextDateClick();
    void Print1Click();
    void PrinterSetupClick();
    void ChooseFont1Click();

    QPrinter &Printer() { return m_printer; }
    // The font pages are printed with (chosen in "Choose Font...").
    const QFont &PrintFont() const { return m_printFont; }
    // The lines of the last print job, as handed to the printer.
    const QStringList &PrintedLines() const { return m_printed; }
    TAlmanacPageMaker &PageMaker() { return m_maker; }

    // --- controls
    QPlainTextEdit *MmPage;
    TDateEdit *EdDate;
    TUiSpeedButton *BNextDate;
    QGroupBox *RGQualLado;
    QRadioButton *RBAriesAndPlanets, *RBSunMoonAndStars;
    TExplorerButton *BMakePages, *BPrint;
    QMenu *PrintMenu;
    QAction *Print1, *PrinterSetup, *ChooseFont1;

private:
    QStringList pageLines() const;

    TAlmanacPageMaker m_maker;
    QPrinter m_printer;
    QFont m_printFont;
    QStringList m_printed;
};

// The window created at start-up.
extern TFormAlmanacPages *FormAlmanacPages;

} // namespace bsv
