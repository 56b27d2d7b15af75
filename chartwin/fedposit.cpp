/*
 * Builds the position entry dialog and keeps one shared instance of it. EditaPosicaoForm creates
 * that instance on first use. EditPoint loads a chart point into the position edits and text
 * fields, then Execute shows the dialog modally. The OK button runs OKClick, which reads the
 * fields into member copies before accepting. Execute writes those copies back to the point only
 * if OKClick completed, and writes the date and time only when that field is shown.
 */
#include "chartwin/fedposit.h"
#include "base/FormatSettings.h"
#include "controls/NavEdit.h"
#include "widgets/Command.h"
#include "widgets/Prompter.h"
#include "widgets/UiUtils.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace bsv {

TFormEditaPosicao *FormEditaPosicao = nullptr;

namespace {

void FreeFormEditaPosicao()
{
    // Runs as a post routine while the application object is torn down; clearing the pointer
    // afterwards keeps it from dangling.
    delete FormEditaPosicao;
    FormEditaPosicao = nullptr;
}

TKvPositionEdit *MakePositionEdit(QWidget *parent, const char *name, TPositionType type, const char *hint)
{
    auto *e = new TKvPositionEdit(parent);
    e->setObjectName(name);
    e->SetPositionType(type);
    // A latitude never passes 90, so it needs two degree digits; a longitude gets three for 180.
    e->SetDegreeDigits(type == TPositionType::ptNS ? 2 : 3);
    e->SetMinFracDigits(2);
    e->setToolTip(QString::fromUtf8(hint));
    // The edit places its fields itself and has no size hint of its own.
    const QRect fields = e->childrenRect();
    // Mirrors the children's left and top offset on the right and bottom: fields spanning x 2 to
    // 150 give a width of 150 + 1 + 2 = 153.
    e->setFixedSize(fields.right() + 1 + fields.left(), fields.bottom() + 1 + fields.top());
    return e;
}

} // namespace

TFormEditaPosicao &EditaPosicaoForm()
{
    if (!FormEditaPosicao) {
        FormEditaPosicao = new TFormEditaPosicao;
        // Kept until the application ends; freed while the widgets still live.
        qAddPostRoutine(FreeFormEditaPosicao);
    }
    return *FormEditaPosicao;
}

TFormEditaPosicao::TFormEditaPosicao(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("FormEditaPosicao");
    setWindowTitle("Edit Position");
    LPrompt = new QLabel(this);
    LPrompt->setObjectName("LPrompt");
    EdLatitude = MakePositionEdit(this, "EdLatitude", TPositionType::ptNS, "latitude (ex: 23°22.3 N)");
    EdLongitude = MakePositionEdit(this, "EdLongitude", TPositionType::ptWE, "longitude (ex: 43°52.3 W)");
    EdText = new QLineEdit(this);
    EdText->setObjectName("EdText");
    LDateTime = new QLabel("Date/Time:", this);
    LDateTime->setObjectName("LDateTime");
    EdDateTime = new QLineEdit(this);
    EdDateTime->setObjectName("EdDateTime");
    BOK = new QPushButton("OK", this);
    BOK->setObjectName("BOK");
    BOK->setDefault(true);
    BCancel = new QPushButton("Cancel", this);
    BCancel->setObjectName("BCancel");

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel("Latitude:", this), 0, 0);
    fields->addWidget(EdLatitude, 0, 1, Qt::AlignLeft);
    fields->addWidget(new QLabel("Longitude:", this), 1, 0);
    fields->addWidget(EdLongitude, 1, 1, Qt::AlignLeft);
    fields->addWidget(new QLabel("Text:", this), 2, 0);
    fields->addWidget(EdText, 2, 1);
    fields->addWidget(LDateTime, 3, 0);
    fields->addWidget(EdDateTime, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BOK);
    buttons->addWidget(BCancel);
    auto *main = new QVBoxLayout(this);
    main->addWidget(LPrompt);
    main->addLayout(fields);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(BOK, &QPushButton::clicked, this, [this] { runCommand(this, [this] { OKClick(); }); });
    // Cancel only rejects: nothing is read, so Execute returns false and the point stays as it
    // was.
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    CentreOnScreen(this);
}

bool TFormEditaPosicao::EditPoint(TChtPoint &Point, const QString &Prompt, bool TrackPoint)
{
    EdLongitude->SetPosition(Point.Lon);
    EdLatitude->SetPosition(Point.Lat);
    EdText->setText(QString::fromStdString(Point.GetName()));
    // Hiding these marks a non-track point for Execute and OKClick, which test isHidden. That flag
    // follows setVisible even before the dialog is shown, when isVisible would still be false for
    // every field.
    LDateTime->setVisible(TrackPoint);
    EdDateTime->setVisible(TrackPoint);
    EdDateTime->setText(TrackPoint ? QString::fromStdString(DateTimeToStr(Point.Time)) : QString());
    return Execute(Point, Prompt);
}

bool TFormEditaPosicao::Execute(TChtPoint &Point, const QString &Prompt)
{
    LPrompt->setText(Prompt);
    // Only OKClick sets the flag, so a dialog accepted any other way leaves the point unchanged.
    m_readOk = false;
    if (RunPromptDialog(*this) != QDialog::Accepted || !m_readOk)
        return false;
    Point.Lat = float(m_lat);
    Point.Lon = float(m_lon);
    Point.SetName(EdText->text().toStdString());
    if (!EdDateTime->isHidden())
        Point.Time = m_time;
    return true;
}

void TFormEditaPosicao::OKClick()
{
    m_lon = EdLongitude->Position();
    m_lat = EdLatitude->Position();
    // Throws ConvertError before the dialog closes: the user corrects the text.
    if (!EdDateTime->isHidden())
        m_time = StrToDateTime(EdDateTime->text().toStdString());
    // Reached only after every read has succeeded; a throwing conversion skips both this and
    // accept.
    m_readOk = true;
    accept();
}

} // namespace bsv
