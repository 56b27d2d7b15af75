/*
 * Edits a floating label's look in a dialog. The constructor places fixed-geometry controls and
 * creates a single-line preview label that draws into m_testImage; the paint box shows that image
 * through eventFilter. A change to any control runs HintChanged, which pushes the values into the
 * preview. HintChanged then calls ControlsFromHint, which reads the values back under m_guard so
 * the signals this raises do not call HintChanged again. EditHintProperties loads a copy of the
 * caller's multi-line label, sets the test background, runs the dialog, and copies the preview
 * back only on OK.
 */
#include "starfinder/EdHintLike.h"
#include "controls/hintlike.h"
#include "widgets/Canvas.h"
#include "widgets/Command.h"
#include "widgets/PalClrBn.h"
#include "widgets/Prompter.h"
#include "widgets/QtColor.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

namespace bsv {

namespace {
// The test backgrounds offered, row by row.
const TColor kTestBed[20] = {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0xBFD7BF, 0x000000, 0x00007F,
                             0x007F00, 0x7F0000, 0xEFBF9F, 0xBFBFBF, 0x00FFFF, 0xFFFF00, 0xFF00FF,
                             0xEFF7FF, 0x7F7F7F, 0x007F7F, 0x7F7F00, 0x7F007F, 0x9F9F9F};

// A flat palette button with an "Outras" caption for picking other colours, placed at the absolute
// rectangle r and owned by parent.
TPalColorButton *colorButton(QWidget *parent, const char *name, QRect r)
{
    auto *b = new TPalColorButton(parent);
    b->setObjectName(name);
    b->SetFlat(true);
    b->OtherBtnCaption = QStringLiteral("&Outras");
    b->setGeometry(r);
    return b;
}
} // namespace

TDlgHintEditor::TDlgHintEditor(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Propriedades do texto flutuante"));
    // The size is fixed because every control sits at absolute coordinates.
    setFixedSize(328, 175);
    // This label stays at the default position, the dialog's top-left corner.
    new QLabel(QStringLiteral("Aparência:"), this);
    auto *lf = new QLabel(QStringLiteral("Frente:"), this);
    lf->move(8, 24);
    ForeColor = colorButton(this, "ForeColor", QRect(60, 20, 60, 22));
    auto *lb = new QLabel(QStringLiteral("Fundo:"), this);
    lb->move(8, 50);
    BackColor = colorButton(this, "BackColor", QRect(60, 46, 60, 22));
    CBTransparent = new QCheckBox(QStringLiteral("&Transparente"), this);
    CBTransparent->setGeometry(8, 72, 110, 20);
    CBTransparent->setChecked(true);
    CBFrame = new QCheckBox(QStringLiteral("&Moldura"), this);
    CBFrame->setGeometry(8, 92, 110, 20);
    CBFrame->setChecked(true);
    CBShadow = new QCheckBox(QStringLiteral("Sombra"), this);
    CBShadow->setGeometry(8, 112, 70, 20);
    ShadowColor = colorButton(this, "ShadowColor", QRect(80, 112, 40, 22));
    EdShadowSize = new QSpinBox(this);
    EdShadowSize->setObjectName("EdShadowSize");
    EdShadowSize->setGeometry(8, 136, 50, 22);
    // Shadow size runs from 0 to 20 pixels and starts at 1.
    EdShadowSize->setRange(0, 20);
    EdShadowSize->setValue(1);
    EdTextoDeTeste = new QLineEdit(QStringLiteral("Texto de Teste"), this);
    EdTextoDeTeste->setObjectName("EdTextoDeTeste");
    EdTextoDeTeste->setGeometry(130, 4, 161, 22);
    auto *lt = new QLabel(QStringLiteral("Área de teste"), this);
    lt->move(130, 28);
    ColorTestBed = colorButton(this, "ColorTestBed", QRect(230, 26, 60, 18));
    // Fills a 4 x 5 palette with 1-based column and row indices: i = 5 goes to column 2, row 2.
    TColorArrayClass bed(4, 5);
    for (int i = 0; i < 20; ++i)
        bed.SetColor(i % 4 + 1, i / 4 + 1, kTestBed[i]);
    ColorTestBed->SetPaletteColors(bed);
    // Eight by two custom slots, all preset to clWhite.
    TColorArrayClass custom(8, 2);
    for (int i = 0; i < 16; ++i)
        custom.SetColor(i % 8 + 1, i / 8 + 1, clWhite);
    ColorTestBed->SetCustomColors(custom);
    m_paintBox = new QWidget(this);
    m_paintBox->setObjectName("PaintBox1");
    m_paintBox->setGeometry(130, 48, 161, 91);
    // Mouse tracking delivers moves with no button pressed, so the preview can follow the pointer.
    m_paintBox->setMouseTracking(true);
    // eventFilter paints the box from m_testImage and forwards mouse moves to PaintBoxMouseMove.
    m_paintBox->installEventFilter(this);
    // The image is the same 161 x 91 as the paint box, so it is drawn at (0, 0) one to one.
    m_testImage = QImage(161, 91, QImage::Format_RGB32);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(130, 146, 75, 25);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancela"), this);
    cancel->setGeometry(216, 146, 75, 25);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The dialog's own single-line preview until a caller's label is loaded.
    auto single = std::make_unique<TStringHint>();
    single->SetTransparent(true);
    single->SetCaption(EdTextoDeTeste->text());
    // The preview must exist before the setters and ControlsFromHint below, since they all use
    // m_preview.
    newPreview(std::move(single));
    m_singleLine = true;
    // These buttons are set before any signal is connected, so set-up does not trigger
    // HintChanged.
    BackColor->SetColor(0xFFFFFF);
    ForeColor->SetColor(0x000000);
    ColorTestBed->SetColor(0xFFFFFF);
    m_preview->SetBackColor(0xFFFFFF);
    m_preview->SetForeColor(0x000000);
    m_preview->SetVisible(true);
    // Copies the preview's initial state into the checkboxes, shadow colour and size.
    ControlsFromHint();

    // Each appearance control goes through runCommand into HintChanged; m_guard makes those calls
    // return while ControlsFromHint writes the controls.
    auto changed = [this] { runCommand(this, [this] { HintChanged(); }); };
    connect(EdTextoDeTeste, &QLineEdit::textChanged, this, changed);
    for (QCheckBox *cb : {CBTransparent, CBFrame, CBShadow})
        connect(cb, &QCheckBox::toggled, this, changed);
    connect(EdShadowSize, &QSpinBox::valueChanged, this, changed);
    for (TPalColorButton *b : {ForeColor, BackColor, ShadowColor})
        connect(b, &TPalColorButton::colorChange, this, changed);
    // Changing the test background only repaints; the preview's own properties stay as they are.
    connect(ColorTestBed, &TPalColorButton::colorChange, this, [this] { PaintTestArea(); });
    PaintTestArea();
}

TDlgHintEditor::~TDlgHintEditor() = default;

// Replaces the preview, destroying the previous one through unique_ptr, binds it to the test image
// and the paint box, and parks it at (10, 10).
void TDlgHintEditor::newPreview(std::unique_ptr<TBaseHint> p)
{
    m_preview = std::move(p);
    m_preview->SetCanvas(&m_testImage, m_paintBox);
    m_preview->MoveTo(10, 10);
}

void TDlgHintEditor::LoadFromHint(const TStringListHint &hint)
{
    // A fresh list label receives a copy through Assign, so the caller's label stays untouched
    // until EditHintProperties copies back on OK.
    auto list = std::make_unique<TStringListHint>();
    newPreview(std::move(list));
    // In multi-line mode HintChanged writes the test text as lines instead of as a caption.
    m_singleLine = false;
    m_preview->Assign(hint);
    ControlsFromHint();
    m_preview->SetVisible(true);
    PaintTestArea();
}

void TDlgHintEditor::ControlsFromHint()
{
    // Raised while the controls are written, so their change signals return early in HintChanged.
    // The Reset destructor lowers the flag again even if a setter throws.
    m_guard = true;
    struct Reset {
        bool &g;
        ~Reset() { g = false; }
    } reset{m_guard};
    BackColor->SetColor(m_preview->BackColor());
    ForeColor->SetColor(m_preview->ForeColor());
    CBTransparent->setChecked(m_preview->Transparent());
    CBFrame->setChecked(m_preview->Frame());
    CBShadow->setChecked(m_preview->Shadow());
    // Only the single-line preview has a caption. The static_cast relies on m_singleLine matching
    // the preview's real type, which newPreview's callers keep in step.
    if (m_singleLine) {
        auto *s = static_cast<TStringHint *>(m_preview.get());
        // An empty caption leaves the edit's test text as it is.
        if (!s->Caption().isEmpty())
            EdTextoDeTeste->setText(s->Caption());
    }
    ShadowColor->SetColor(m_preview->ShadowColor());
    EdShadowSize->setValue(m_preview->ShadowSize());
}

void TDlgHintEditor::HintChanged()
{
    if (m_guard)
        return;
    // BeginUpdate and EndUpdate bracket the whole batch of setters on the preview.
    m_preview->BeginUpdate();
    m_preview->SetBackColor(BackColor->Color());
    m_preview->SetForeColor(ForeColor->Color());
    if (m_singleLine) {
        static_cast<TStringHint *>(m_preview.get())->SetCaption(EdTextoDeTeste->text());
    } else {
        // The test text is written twice, so the list preview shows two lines.
        auto *list = static_cast<TStringListHint *>(m_preview.get());
        list->ClearLines();
        list->AddLine(EdTextoDeTeste->text());
        list->AddLine(EdTextoDeTeste->text());
    }
    m_preview->SetTransparent(CBTransparent->isChecked());
    m_preview->SetFrame(CBFrame->isChecked());
    m_preview->SetShadow(CBShadow->isChecked());
    m_preview->SetShadowColor(ShadowColor->Color());
    m_preview->SetShadowSize(EdShadowSize->value());
    m_preview->EndUpdate();
    // Reads back what the preview now holds; m_guard keeps this from recursing.
    ControlsFromHint();
    PaintTestArea();
}

void TDlgHintEditor::PaintTestArea()
{
    // Cleared because the area under the preview is repainted just below.
    m_preview->BackgroundSaved = false;
    const TColor bed = ColorTestBed->Color();
    {
        Canvas c(&m_testImage);
        c.brushColor = bed;
        c.FillRect(m_testImage.rect());
        // Three frames in the contrasting colour show how the label reads on
        // detail as well as on the plain background.
        c.brushStyle = BrushStyle::Clear;
        // XOR with 0xFFFFFF inverts every channel, so 0x000000 gives 0xFFFFFF as the frame colour.
        c.penColor = bed ^ 0xFFFFFF;
        const int w = m_testImage.width(), h = m_testImage.height(), cx = w / 2, cy = h / 2;
        for (int i = 1; i <= 3; ++i) {
            // For the 161 x 91 image around centre (80, 45), the half-widths are 26, 52 and 78 and
            // the half-heights 15, 30 and 45. The outermost frame spans 2..158 by 0..90.
            const int hw = (w / 2) / 3 * i, hh = (h / 2) / 3 * i;
            c.Rectangle(cx - hw, cy - hh, cx + hw, cy + hh);
        }
    }
    m_preview->Repaint();
    m_paintBox->update();
}

void TDlgHintEditor::PaintBoxMouseMove(int x, int y)
{
    // The preview sits 10 px right of and below the pointer. It flips left or up when it would
    // pass the dialog's width or its height less 30. With pw = 60, x = 100 and a width of 328, 170
    // < 328, so x becomes 110.
    const int pw = m_preview->Width(), ph = m_preview->Height();
    x = width() < x + pw + 10 ? x - (pw + 10) : x + 10;
    y = height() - 30 < y + ph + 10 ? y - (ph + 10) : y + 10;
    m_preview->MoveTo(x, y);
}

bool TDlgHintEditor::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_paintBox) {
        if (e->type() == QEvent::Paint) {
            // The paint event is handled here entirely; returning true stops the widget's own
            // painting.
            QPainter(m_paintBox).drawImage(0, 0, m_testImage);
            return true;
        }
        // Mouse moves are not consumed and still reach the base filter.
        if (e->type() == QEvent::MouseMove) {
            const QPoint p = static_cast<QMouseEvent *>(e)->position().toPoint();
            runCommand(this, [&] { PaintBoxMouseMove(p.x(), p.y()); });
        }
    }
    return QDialog::eventFilter(o, e);
}

// A modal dialog on the stack. It loads the caller's label and shows it against the given
// background, normally the current sky colour. On cancel it returns false and the label is
// unchanged.
bool EditHintProperties(TStringListHint &hint, TColor background, QWidget *parent)
{
    TDlgHintEditor dlg(parent);
    dlg.LoadFromHint(hint);
    dlg.ColorTestBed->SetColor(background);
    dlg.PaintTestArea();
    if (RunPromptDialog(dlg) != QDialog::Accepted)
        return false;
    // Copies the edited preview, a list label in this path, back into the caller's label.
    hint.Assign(*dlg.Preview());
    return true;
}

} // namespace bsv
