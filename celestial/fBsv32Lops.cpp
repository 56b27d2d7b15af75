// TFormBsv32: the table of saved LOPs, "LOPS.LST", LOP list files and the fix.
#include "celestial/fBsv32.h"

#include "astro/Trigonom.h"
#include "base/AtomicSave.h"
#include "base/Errors.h"
#include "base/FormatSettings.h"
#include "base/NumText.h"
#include "base/TextCodec.h"
#include "celestial/fedlop.h"
#include "chart/Dcarta.h"
#include "settings/BsvDirIni.h"
#include "widgets/Command.h"
#include "widgets/Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <cstdio>

namespace bsv {

namespace {
QString Q(const std::string &s) { return QString::fromStdString(s); }

const QString LopListFilter = QStringLiteral("Brisavant LOP list (*.bll)");
const QString LopListSuffix = QStringLiteral("bll");

// Where a LOP list dialog starts: the file last used, else the data folder
// (beside "LOPS.LST"), never the folder the program happened to start in.
QString LopListPlace(const QString &lastUsed, const QString &newName = {})
{
    return QDir(Q(StartupDir())).filePath(lastUsed.isEmpty() ? newName : lastUsed);
}
} // namespace

std::vector<TRetaDeAltura> TFormBsv32::SavedLops() const
{
    return std::vector<TRetaDeAltura>(Lops.begin(), Lops.begin() + LopCount);
}

void TFormBsv32::FillLOPGrid()
{
    GridRetasPosicao->setRowCount(1 + LopCount);
    for (int n = 1; n <= LopCount; ++n) {
        const TRetaDeAltura &r = Lops[n - 1];
        const std::string cells[8] = {IntToStr(n),
                                      AngleToStrDM1(r.APLat, "NS"),
                                      AngleToStrDM1(r.APLon, "WE"),
                                      FormatFixed(r.Intercept, 1, 4),
                                      r.Astro,
                                      HoursToHMS(r.GMTHours),
                                      AngleToStrDM1(r.InstrumentAltitude, " -"),
                                      FormatFixed(r.Zn, 0, 3) + DegreeSign};
        for (int c = 0; c < 8; ++c)
            GridRetasPosicao->setItem(n, c, new QTableWidgetItem(Q(cells[c])));
    }
}

void TFormBsv32::RaiseTooManyLOPs() { throw Error(TooManyLopsMessage()); }

void TFormBsv32::AppendLop(const TRetaDeAltura &r)
{
    if (LopCount >= MaxLops)
        RaiseTooManyLOPs();
    Lops[LopCount++] = r;
}

void TFormBsv32::BSalvaRetaClick()
{
    BSalvaReta->setEnabled(false);
    if (LopCount > MaxLops - 1)
        RaiseTooManyLOPs();
    if (!CurrentLopValid)
        throw Error("Invalid LOP.");
    AppendLop(CurrentLop);
    LopsChanged();
    FixPlot->SetView(ApLon, ApLat, 1.665);
    FixPlot->Redraw(true, true);
}

void TFormBsv32::BLimpaRetaDeAlturaClick()
{
    const int n = GridRetasPosicao->SelectedRow();
    if (n < 1 || n > LopCount)
        return;
    if (!prompter().Question(this, QStringLiteral("Delete LOP #%1?").arg(n)))
        return;
    for (int i = n; i < LopCount; ++i)
        Lops[i - 1] = Lops[i];
    --LopCount;
    Lops[LopCount] = TRetaDeAltura();
    LopsChanged();
    FillLOPGrid();
    FixPlot->Redraw(true, true);
}

void TFormBsv32::BClearAllRetasClick()
{
    if (LopCount == 0)
        throw Error("No LOPs to delete");
    if (!prompter().Question(this, QStringLiteral("Delete ALL LOPs?")))
        return;
    LopCount = 0;
    Lops.fill(TRetaDeAltura());
    LopsChanged();
    FillLOPGrid();
    FixPlot->Redraw(true, true);
}

void TFormBsv32::OpenLop(int n)
{
    TDlgEditLOP dlg(this);
    if (dlg.Execute(Lops[n - 1])) {
        LopsChanged();
        FillLOPGrid();
        FixPlot->Redraw(true, true);
    }
}

void TFormBsv32::BEditaLOPClick()
{
    const int n = GridRetasPosicao->SelectedRow();
    if (n >= 1 && n <= LopCount)
        OpenLop(n);
}

void TFormBsv32::BOpenLOPListClick()
{
    const auto file = prompter().OpenFileName(this, QStringLiteral("Open LOP list"),
                                              LopListPlace(DlgOpenLOPListFileName), LopListFilter, LopListSuffix);
    if (!file || file->isEmpty())
        return;
    DlgOpenLOPListFileName = *file;
    // The file, the grid and the plot hold whatever was read, also when
    // reading stopped (too many LOPs, a file that cannot be read after the
    // table was cleared).
    auto refresh = [this] {
        LopsChanged();
        FillLOPGrid();
        FixPlot->Redraw(true, true);
    };
    try {
        if (LopCount > 0 && prompter().Question(this, QStringLiteral("Clear current LOPs?"))) {
            LopCount = 0;
            Lops.fill(TRetaDeAltura());
        }
        const TLopListRead read = ReadLopList(file->toStdString(), MaxLops - LopCount);
        for (const TRetaDeAltura &r : read.Lops)
            AppendLop(r);
        if (read.Skipped > 0) {
            const std::string name = QFileInfo(*file).fileName().toStdString();
            prompter().Warning(this, Q(SkippedLopLinesMessage(read.Skipped, name)));
        }
        if (read.TooMany)
            RaiseTooManyLOPs();
    } catch (...) {
        refresh();
        throw;
    }
    refresh();
}

void TFormBsv32::BSaveLOPListClick()
{
    if (LopCount == 0)
        throw Error("No LOPs to save");
    if (DlgSaveLOPListFileName.isEmpty())
        DlgSaveLOPListFileName =
            LopListPlace(DlgOpenLOPListFileName, Q(FormatDateTime("yyyy-mm-dd", NowLocal()) + ".bll"));
    // The dialog adds the suffix itself, so its overwrite question is about
    // the file that is really written.
    const auto file = prompter().SaveFileName(this, QStringLiteral("Save LOP list"), DlgSaveLOPListFileName,
                                              LopListFilter, true, LopListSuffix);
    if (!file || file->isEmpty())
        return;
    AtomicSaveText(file->toStdString(), LopListText(SavedLops()));
    DlgSaveLOPListFileName = *file;
}

void TFormBsv32::BCalcPosAstronomicaClick()
{
    MemoPosAstronomica->clear();
    LAstroLat->clear();
    LAstroLon->clear();
    // As the labels, the plot and the chart hand-over lose the earlier fix
    // here: one that fails leaves none standing for them to show.
    FixValid = false;
    Fix = TLOPCrossing();
    FixPlot->Redraw(true, true);
    const TFixResult f = CalcFix(SavedLops());
    Fix = TLOPCrossing();
    Fix.Lat = f.Lat;
    Fix.Lon = f.Lon;
    FixValid = true;
    FixPlot->SetView(f.Lon, f.Lat, 1.665);
    FixPlot->Redraw(true, true);
    for (const auto &line : f.Report)
        MemoPosAstronomica->appendPlainText(Q(line));
    LAstroLat->setText(Q(f.LatText));
    LAstroLon->setText(Q(f.LonText));
}

std::string TFormBsv32::LopsFilePath() const { return StartupDir() + "LOPS.LST"; }

void TFormBsv32::LoadStoredLOPs()
{
    LopCount = 0;
    Lops.fill(TRetaDeAltura());
    std::vector<TRetaDeAltura> read;
    std::string why, found;
    TLopsSetAside aside;
    const TLopFileState state = LoadLopFile(LopsFilePath(), read, &why, &aside, &found);
    // What could not be read, or not be kept aside, is never written over.
    m_lopsFileLeftAsFound = state == TLopFileState::Unreadable || !aside.Failure.empty();
    // The file as the load left it is what this run has seen: a store never
    // replaces what another run writes there afterwards. A file refused
    // whole was moved aside.
    const bool loaded = state == TLopFileState::Loaded || state == TLopFileState::TooMany;
    m_lopsFile.Saw(LopsFilePath(), loaded ? std::optional<std::string>(found) : std::nullopt);
    for (const auto &r : read)
        Lops[LopCount++] = r;
    // One box. Kept aside, nothing is lost: a warning (also for LOPs beyond
    // the table's room). Not kept: an error.
    if (state == TLopFileState::Damaged)
        prompter().ErrorBox(this, Q(aside.Failure.empty() ? DamagedLopFileMessage(aside.File)
                                                          : DamagedLopFileNotKeptMessage(aside.Failure)));
    else if (state == TLopFileState::Unreadable)
        prompter().ErrorBox(this, Q(UnreadableLopFileMessage(why)));
    else if (aside.Refused + aside.Extra + aside.TailBytes > 0 && aside.Failure.empty())
        prompter().Warning(this, Q(SetAsideLopsMessage(aside)));
    else if (aside.Refused + aside.Extra + aside.TailBytes > 0)
        prompter().ErrorBox(this, Q(SetAsideLopsMessage(aside)));
}

// Every change of the table reaches "LOPS.LST" at once: a program that is
// killed, or whose session ends, keeps the LOPs of the run. A table the file
// holds already is not written again, so a run that changed nothing leaves
// alone what another run stored; a file another run changed is kept aside
// before it is replaced, and the user is told where. A store that
// fails keeps the old file (the atomic save) and the table in the window;
// the next change and the end of the run try again. The user is told once
// per cause: the text is the same whenever the store fails for it, and a
// run tells each text once.
void TFormBsv32::LopsChanged()
{
    if (m_lopsFileLeftAsFound)
        return;
    try {
        const std::string kept = m_lopsFile.Store(SavedLops());
        if (!kept.empty())
            reportFailure(Q(LopsFileChangedMessage(kept)));
    } catch (const std::exception &e) {
        reportFailure(QStringLiteral("The LOPs of this run are not saved: %1 (LOPS.LST is left as it was)")
                          .arg(QString::fromUtf8(e.what())));
    }
}

// Runs as the program ends: the user hears of a failure in the end-of-run
// box, unless a change in the run already told of the same one.
void TFormBsv32::StoreLOPs()
{
    if (m_lopsFileLeftAsFound)
        std::fprintf(stderr, "LOPS.LST not saved: it is left as it was found at start-up\n");
    LopsChanged();
}

} // namespace bsv
