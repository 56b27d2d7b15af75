/*
 * Builds an almanac page for a chosen date in a read-only text box and prints it. The constructor
 * wires every button and menu action through runCommand, so the Error thrown by a handler goes
 * there rather than being caught here. BMakePagesClick fills the text box from m_maker for the
 * checked page side. Print1Click prints what the box holds, using the printer kept in m_printer
 * and the font kept in m_printFont. PrinterSetupClick and ChooseFont1Click only change those two
 * fields, which the next print then starts from.
 */
#include "celestial/fAlmanacPages.h"
#include "widgets/TextPrinter.h"

#include "astro/Astros.h"
#include "base/Errors.h"
#include "base/FormatSettings.h"
#include "widgets/ButtonBitmaps.h"
#include "widgets/ComboEdits.h"
#include "widgets/Command.h"
#include "widgets/ExplBtn.h"
#include "widgets/Prompter.h"
#include "widgets/UiCtrls.h"
#include "widgets/UiUtils.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

namespace bsv {

// The one open window, if any; the destructor clears it only when it still points at the instance
// being destroyed.
TFormAlmanacPages *FormAlmanacPages = nullptr;

namespace {

const char *const FontSizeWarning = "Warning: Font size larger then 7 may result in a page\n"
                                    "that will not fit in a single sheet of paper.";

} // namespace

TFormAlmanacPages::TFormAlmanacPages(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormAlmanacPages"));
    setWindowTitle(QStringLiteral("Almanac Page Maker"));
    AppFormat().DecimalSeparator = '.';
    // Paired with FreeAstros in the destructor.
    CreateAstros();
    // The font dialog's starting font: "Courier New" of 9 pixels at 96 dpi.
    m_printFont = FixedPitchFont(9 * 72.0 / 96.0);

    MmPage = new QPlainTextEdit(this);
    MmPage->setObjectName(QStringLiteral("MmPage"));
    MmPage->setReadOnly(true);
    MmPage->setLineWrapMode(QPlainTextEdit::NoWrap);
    MmPage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The screen shows 9 points, while the print font starts at 9 * 72 / 96 = 6.75 points, below
    // the 7-point size that ChooseFont1Click warns about.
    MmPage->setFont(FixedPitchFont(9));

    auto *panel = new QWidget(this);
    auto *dateLabel = new QLabel(QStringLiteral("date:"), panel);
    EdDate = new TDateEdit(panel);
    EdDate->setObjectName(QStringLiteral("EdDate"));
    EdDate->setToolTip(QStringLiteral("Select Local Date"));
    BNextDate = new TUiSpeedButton(panel);
    BNextDate->setObjectName(QStringLiteral("BNextDate"));
    BNextDate->SetCaption(QStringLiteral("\u00BB"));
    BNextDate->setToolTip(QStringLiteral("Next page (date + 3 )"));
    BNextDate->setFixedSize(25, 23);

    RGQualLado = new QGroupBox(QStringLiteral("Page"), panel);
    RGQualLado->setObjectName(QStringLiteral("RGQualLado"));
    RGQualLado->setToolTip(QStringLiteral("Choose almanac page side to print"));
    RBAriesAndPlanets = new QRadioButton(QStringLiteral("Aries and planets"), RGQualLado);
    RBSunMoonAndStars = new QRadioButton(QStringLiteral("Sun, Moon and stars"), RGQualLado);
    RBAriesAndPlanets->setChecked(true);
    // Both radio buttons share this group box as parent, so Qt makes them mutually exclusive, and
    // one is checked from the start: exactly one page side is always chosen.
    auto *sides = new QHBoxLayout(RGQualLado); // two columns
    sides->addWidget(RBAriesAndPlanets);
    sides->addWidget(RBSunMoonAndStars);

    BMakePages = new TExplorerButton(panel);
    BMakePages->setObjectName(QStringLiteral("BMakePages"));
    BMakePages->SetCaption(QStringLiteral("&Build page"));
    BMakePages->setToolTip(QStringLiteral("Build page for the selected date"));
    BMakePages->setFixedSize(90, 28);
    BPrint = new TExplorerButton(panel);
    BPrint->setObjectName(QStringLiteral("BPrint"));
    BPrint->SetCaption(QStringLiteral("&Print"));
    BPrint->setToolTip(QStringLiteral("Print page"));
    BPrint->setFixedSize(80, 28);
    PrintMenu = new QMenu(this);
    Print1 = PrintMenu->addAction(QStringLiteral("Print page"));
    PrinterSetup = PrintMenu->addAction(QStringLiteral("Printer setup..."));
    ChooseFont1 = PrintMenu->addAction(QStringLiteral("Choose Font..."));
    BPrint->SetDropDownMenu(PrintMenu);
    SetUpWindowButton(BMakePages, TButtonBitmap::Page);
    SetUpWindowButton(BPrint, TButtonBitmap::Print, WindowButtonOptions | boShowDownPattern);

    auto *row = new QHBoxLayout(panel);
    row->addWidget(dateLabel);
    row->addWidget(EdDate);
    row->addWidget(BNextDate);
    row->addWidget(RGQualLado);
    row->addWidget(BMakePages);
    row->addWidget(BPrint);
    row->addStretch(1);
    auto *main = new QVBoxLayout(this);
    main->addWidget(MmPage, 1);
    main->addWidget(panel);

    // Each handler runs inside runCommand, so the Error a handler throws for a bad date or an
    // empty page leaves it at that point.
    connect(BMakePages, &TExplorerButton::clicked, this, [this] { runCommand(this, [this] { BMakePagesClick(); }); });
    connect(BNextDate, &TUiSpeedButton::clicked, this, [this] { runCommand(this, [this] { BNextDateClick(); }); });
    connect(Print1, &QAction::triggered, this, [this] { runCommand(this, [this] { Print1Click(); }); });
    connect(PrinterSetup, &QAction::triggered, this, [this] { runCommand(this, [this] { PrinterSetupClick(); }); });
    connect(ChooseFont1, &QAction::triggered, this, [this] { runCommand(this, [this] { ChooseFont1Click(); }); });

    // floor drops the time of day, leaving today's local date.
    EdDate->SetDate(std::floor(NowLocal()));
    resize(760, 560);
    CentreOnScreen(this);
}

TFormAlmanacPages::~TFormAlmanacPages()
{
    FreeAstros(); // the shared set lives for the whole run: this leaves it alone
    if (FormAlmanacPages == this)
        FormAlmanacPages = nullptr;
}

void TFormAlmanacPages::BMakePagesClick()
{
    const TDateTime date = EdDate->GetDate();
    if (date == 0.0) // an empty or unreadable date: no pages for 30/12/1899
        throw Error("Invalid date");
    MmPage->clear();
    // Only the whole day is kept, so any fraction the edit returns does not shift the page.
    m_maker.PageDate = std::trunc(date);
    std::vector<std::string> lines;
    // Only one button can be checked, so only one of these two calls runs and the page holds a
    // single side.
    if (RBAriesAndPlanets->isChecked())
        m_maker.MakeAriesAndPlanetsPage(lines);
    if (RBSunMoonAndStars->isChecked())
        m_maker.MakeSunMoonAndStarsPage(lines);
    QStringList text;
    for (const std::string &l : lines)
        text << QString::fromStdString(l);
    // Joined with '\n' so that pageLines can split the text back into the same lines.
    MmPage->setPlainText(text.join(QLatin1Char('\n')));
}

void TFormAlmanacPages::BNextDateClick()
{
    const TDateTime date = EdDate->GetDate();
    if (date == 0.0) // three days after "no date" would be 02/01/1900
        throw Error("Invalid date");
    EdDate->SetDate(date + 3);
}

QStringList TFormAlmanacPages::pageLines() const
{
    const QString text = MmPage->toPlainText();
    // Splitting an empty string would give one empty line; returning an empty list instead lets
    // Print1Click detect a page that has not been built.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TFormAlmanacPages::Print1Click()
{
    const QStringList lines = pageLines();
    if (lines.isEmpty())
        throw Error("Page is empty. Build a page first.");
    // The print dialog offers a printer or a PDF file, also on a machine
    // with no default printer.
    if (!prompter().PrintDialog(this, m_printer))
        return;
    // The job prints two blank lines, then each page line indented by five spaces, then a blank
    // line and a bold trailer line.
    TTextPrinter job(m_printer, m_printFont);
    job.WriteLn();
    job.WriteLn();
    for (const QString &l : lines)
        job.WriteLn(QStringLiteral("     ") + l);
    QFont bold = m_printFont;
    bold.setBold(true);
    // Bold is switched on only after the page lines, so only the trailer is printed bold.
    job.SetFont(bold);
    job.WriteLn();
    job.WriteLn(QStringLiteral("     Brisavant Light"));
    job.Close();
    // The number of lines the job wrote, kept after the job is closed.
    m_printed = job.Lines();
}

// The same dialog as "Print page": the printer (or PDF file) chosen here is
// the one the next print starts with.
void TFormAlmanacPages::PrinterSetupClick() { prompter().PrintDialog(this, m_printer); }

void TFormAlmanacPages::ChooseFont1Click()
{
    const auto f = prompter().FontDialog(this, m_printFont, true);
    if (!f)
        return;
    m_printFont = *f;
    // A font sized in pixels reports no point size, so its pixels are converted at 96 dpi: 10 px
    // gives 7.5 points and a warning, while 9 px gives 6.75 points and none.
    double points = m_printFont.pointSizeF();
    if (points <= 0 && m_printFont.pixelSize() > 0) // a font sized in pixels: 96 dpi
        points = m_printFont.pixelSize() * 72.0 / 96.0;
    // Only a warning: the larger font is kept and used for the next print.
    if (points > 7.0)
        prompter().Warning(this, QString::fromLatin1(FontSizeWarning));
}

} // namespace bsv
