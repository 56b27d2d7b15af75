#include "celestial/fedlop.h"

#include "astro/Trigonom.h"
#include "base/Errors.h"
#include "base/FormatSettings.h"
#include "base/NumText.h"
#include "base/TextCodec.h"
#include "widgets/Command.h"
#include "widgets/Prompter.h"
#include "widgets/UiUtils.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace bsv {

namespace {

TDlgEditLOP::Runner &RunnerSlot()
{
    static TDlgEditLOP::Runner runner;
    return runner;
}

QString Q(const std::string &s) { return QString::fromStdString(s); }
std::string F41(double v) { return FormatFixed(v, 1, 4); }

QLabel *AddRow(QFormLayout *f, const char *caption)
{
    auto *l = new QLabel;
    f->addRow(QString::fromUtf8(caption), l);
    return l;
}

// Where a transport of distance NM in direction (degrees true) takes an AP.
// Along the rhumb line, the course the vessel steered. Across 180 the
// longitude comes round to the other side; a move past a pole, or one that
// overflows, fails before the AP changes, rather than leaving it NaN. At a
// pole every longitude names the same point: an AP that reaches one keeps
// its own. From a pole every direction is the same: away from it along the
// meridian the AP's longitude names (180 from the North Pole, 000 from the
// South Pole); any other leaves on a rhumb line that winds round the pole
// without end, and has no longitude to arrive at.
void TransportedAP(double lat, double lon, double distance, double direction, double &newLat, double &newLon)
{
    const double arrival = lat + distance / 60.0 * CosD(direction);
    if (std::fabs(arrival) > 90.0)
        throw Error("A LOP cannot be transported beyond a pole");
    newLat = arrival;
    newLon = lon;
    if (IsZero(CosD(lat))) {
        if (!IsZero(SinD(direction)) || arrival == lat)
            throw Error(lat > 0 ? "From the North Pole a LOP can only be transported in direction 180"
                                : "From the South Pole a LOP can only be transported in direction 000");
        return;
    }
    if (std::fabs(arrival) < 90.0)
        RhumbLinePosition(lat, lon, distance, direction, newLat, newLon);
}

} // namespace

void TDlgEditLOP::SetRunner(Runner r) { RunnerSlot() = std::move(r); }

TDlgEditLOP::TDlgEditLOP(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgEditLOP"));
    setWindowTitle(QStringLiteral("Line of Position"));
    auto *top = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    top->addWidget(PageControl);

    // Inputs.
    auto *inputs = new QWidget;
    auto *fi = new QFormLayout(inputs);
    LGMTDate = AddRow(fi, "GMT: Date/Time");
    LGMTTime = AddRow(fi, "");
    LLocal = AddRow(fi, "Local:");
    LTimeZone = AddRow(fi, "Time zone:");
    LIndexError = AddRow(fi, "Index Error:");
    LDip = AddRow(fi, "Dip:");
    LWatchError = AddRow(fi, "Watch error:");
    LHi = AddRow(fi, "Sextant Hi:");
    fi->addRow(new QLabel(QStringLiteral("Assumed position:")));
    LLat = AddRow(fi, "Lat:");
    LLon = AddRow(fi, "Lon:");
    EdNomeAstro = new QLineEdit;
    EdNomeAstro->setObjectName(QStringLiteral("EdNomeAstro"));
    fi->addRow(QStringLiteral("Celestial object:"), EdNomeAstro);
    PageControl->addTab(inputs, QStringLiteral("Inputs"));

    // Results.
    auto *results = new QWidget;
    auto *vr = new QVBoxLayout(results);
    auto *almanac = new QGroupBox(QStringLiteral("Almanac data"));
    auto *fa = new QFormLayout(almanac);
    LGHA = AddRow(fa, "GHA:");
    LDecl = AddRow(fa, "Decl:");
    LLHA = AddRow(fa, "LHA:");
    LHCalc = AddRow(fa, "H.calc:");
    vr->addWidget(almanac);
    auto *corr = new QGroupBox(QStringLiteral("Instrumental altitude corrections"));
    auto *fc = new QFormLayout(corr);
    LSemiDiameter = AddRow(fc, "Semi-diameter correction:");
    LTotalCorr = AddRow(fc, "Total altitude correction:");
    vr->addWidget(corr);
    auto *lop = new QGroupBox(QStringLiteral("LOP results"));
    auto *fl = new QFormLayout(lop);
    EdDelta = new QLineEdit;
    EdDelta->setObjectName(QStringLiteral("EdDelta"));
    fl->addRow(QStringLiteral("Intercept:"), EdDelta);
    fl->addRow(new QLabel(QStringLiteral("(NM + towards  - away)")));
    EdAz = new QLineEdit;
    EdAz->setObjectName(QStringLiteral("EdAz"));
    fl->addRow(QStringLiteral("Az:"), EdAz);
    vr->addWidget(lop);
    PageControl->addTab(results, QStringLiteral("Results"));

    // Transport.
    auto *transport = new QWidget;
    auto *ft = new QFormLayout(transport);
    EdTransDist = new QLineEdit(QStringLiteral("0.0"));
    EdTransDist->setObjectName(QStringLiteral("EdTransDist"));
    EdTransDist->setToolTip(QStringLiteral("distance of transport (NM)"));
    ft->addRow(QStringLiteral("Distance (NM):"), EdTransDist);
    EdTransDir = new QLineEdit(QStringLiteral("000"));
    EdTransDir->setObjectName(QStringLiteral("EdTransDir"));
    EdTransDir->setToolTip(QStringLiteral("True direction of transport (\xC2\xB0)"));
    ft->addRow(QString::fromUtf8("Direction (\xC2\xB0T):"), EdTransDir);
    BTransportaReta = new QPushButton(QStringLiteral("Do transport"));
    BTransportaReta->setObjectName(QStringLiteral("BTransportaReta"));
    BTransportaReta->setToolTip(QStringLiteral("Move LOP in a direction and distance"));
    BTransportaReta->setAutoDefault(false);
    ft->addRow(BTransportaReta);
    auto *note = new QLabel(QStringLiteral("Brisavant transports LOPs by moving the Assumed Position in the specified "
                                           "direction.\nUse of LOP transport for running fix calculation.\nEach "
                                           "transport is registered in the comments field."));
    note->setWordWrap(true);
    ft->addRow(note);
    PageControl->addTab(transport, QStringLiteral("LOP Transport"));

    // Comments.
    auto *comments = new QWidget;
    auto *vc = new QVBoxLayout(comments);
    vc->addWidget(new QLabel(QStringLiteral("Use this field to add a comment (max 255 chars)")));
    MmComments = new QPlainTextEdit;
    MmComments->setObjectName(QStringLiteral("MmComments"));
    vc->addWidget(MmComments);
    PageControl->addTab(comments, QStringLiteral("Comments"));

    auto *box = new QDialogButtonBox;
    BOK = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    BCancel = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    BOK->setDefault(true);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(box);

    connect(BTransportaReta, &QPushButton::clicked, this, [this] { runCommand(this, [this] { BTransportaRetaClick(); }); });
    PageControl->setCurrentIndex(0);
    CentreOnScreen(this);
}

bool TDlgEditLOP::Execute(TRetaDeAltura &r)
{
    m_lop = r;
    ShowLOP();
    MmComments->setPlainText(Q(m_lop.Comments));
    PreparePromptDialog(*this);
    const int result = RunnerSlot() ? RunnerSlot()(*this) : exec();
    if (result != QDialog::Accepted)
        return false;
    r = m_lop;
    return true;
}

void TDlgEditLOP::ShowLOP()
{
    const TRetaDeAltura &r = m_lop;
    EdNomeAstro->setText(Q(r.Astro));
    LGMTTime->setText(Q(HoursToHMS(r.GMTHours)));
    TDateTime date = 0;
    LGMTDate->setText(TryEncodeDate(r.GMTYear, r.GMTMonth, r.GMTDay, date)
                          ? Q(FormatDateTime(AppFormat().ShortDateFormat, date))
                          : QString());
    LLocal->setText(Q(DateTimeToStr(r.LocalDateTime)));
    LTimeZone->setText(Q(F41(r.TimeZone)));
    LIndexError->setText(Q(F41(r.IndexError) + "'"));
    LDip->setText(Q(F41(r.Dip) + "'"));
    LWatchError->setText(Q(IntToStr(r.WatchError) + " secs"));
    LHi->setText(Q(AngleToStrDM1(r.InstrumentAltitude, " -")));
    LLat->setText(Q(AngleToStrDM1(r.APLat, "NS")));
    LLon->setText(Q(AngleToStrDM1(r.APLon, "WE")));
    LGHA->setText(Q(HourAngleToStrDM1(r.GHA)));
    LLHA->setText(Q(HourAngleToStrDM1(r.LHA)));
    LHCalc->setText(Q(AngleToStrDM1(r.Hc, " -")));
    LDecl->setText(Q(AngleToStrDM1(r.Dec, "NS")));
    LSemiDiameter->setText(Q(F41(r.SemiDiameterCorr) + "'"));
    LTotalCorr->setText(Q(F41(r.TotalCorrection) + "'"));
    m_shownAz = Q(FormatFixed(r.Zn, 0, 3));
    m_shownDelta = Q(F41(r.Intercept));
    EdAz->setText(m_shownAz);
    EdDelta->setText(m_shownDelta);
}

void TDlgEditLOP::FormCloseQuery()
{
    const auto az = TryStrToFloat(EdAz->text().toStdString());
    if (!az) {
        EdAz->setFocus();
        throw Error("Invalid Azimuth");
    }
    const auto delta = TryStrToFloat(EdDelta->text().toStdString());
    // No intercept is longer than the quarter circle between two altitudes.
    if (!delta || (EdDelta->text() != m_shownDelta && std::fabs(*delta) > MaxInterceptNM)) {
        EdDelta->setFocus();
        throw Error("Invalid Delta");
    }
    // The edits show rounded values: take a value over only when the user
    // changed its text, so that OK alone never rounds the LOP. A LOP whose
    // azimuth or intercept the user typed is no longer the calculation's:
    // it is drawn dotted, as every LOP that was not calculated, and no
    // longer held to the calculation's values when it is read back.
    if (EdAz->text() != m_shownAz) {
        m_lop.Zn = *az;
        m_lop.Calculated = false;
    }
    if (EdDelta->text() != m_shownDelta) {
        m_lop.Intercept = *delta;
        m_lop.Calculated = false;
    }
    m_lop.Astro = Utf8Left(EdNomeAstro->text().toStdString(), NameMaxChars);
    m_lop.Comments = Utf8Left(MmComments->toPlainText().toStdString(), CommentsMaxChars);
}

void TDlgEditLOP::done(int r)
{
    if (runCommand(this, [this] { FormCloseQuery(); }))
        QDialog::done(r);
}

void TDlgEditLOP::BTransportaRetaClick()
{
    const QString question = QStringLiteral("Transport LOP ") + EdTransDist->text() + QStringLiteral(" NM in direction ") +
                             EdTransDir->text() + QString::fromUtf8("\xC2\xB0 ?");
    if (!prompter().Question(this, question))
        return;
    const auto dist = TryStrToFloat(EdTransDist->text().toStdString());
    if (!dist) {
        EdTransDist->setFocus();
        throw Error("Invalid distance format");
    }
    if (*dist == 0)
        throw Error("0.0 NM is not a valid distance");
    const auto dir = TryStrToFloat(EdTransDir->text().toStdString());
    if (!dir) {
        EdTransDir->setFocus();
        throw Error("Invalid angle format");
    }
    double newLat = 0, newLon = 0;
    TransportedAP(m_lop.APLat, m_lop.APLon, *dist, *dir, newLat, newLon);
    m_lop.APLon = newLon;
    m_lop.APLat = newLat;
    ShowLOP();
    const std::string msg = LopTransportedNote + F41(*dist) + " NM in direction " + F41(*dir) + " T";
    prompter().Information(this, Q(msg));
    MmComments->appendPlainText(Q(msg));
}

} // namespace bsv
