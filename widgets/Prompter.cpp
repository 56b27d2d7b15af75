#include "widgets/Prompter.h"
#include "widgets/ManagedFrame.h"
#include "widgets/UiUtils.h"
#include <QApplication>
#include <QBoxLayout>
#include <QColorDialog>
#include <QCursor>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QSpacerItem>
#include <QWindow>

#include <algorithm>

namespace bsv {

static const char *kCaption = "Brisavant Light";

namespace {
QtPrompter &defaultPrompter()
{
    static QtPrompter p;
    return p;
}
Prompter *g_prompter = nullptr;
} // namespace

Prompter &prompter() { return g_prompter ? *g_prompter : defaultPrompter(); }
void setPrompter(Prompter *p) { g_prompter = p; }

// ---- QtPrompter ----

QWidget *PromptOwner(QWidget *parent)
{
    if (parent)
        return parent->window();
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

bool StayOnTopWindowShown()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip &&
            w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return true;
    return false;
}

// The title in the largest of the managers' usual title fonts (12 points,
// bold), plus a square of the bar's height for each of the window's icon, a
// menu button and the minimise, maximise and close buttons (some managers
// draw those a box does not ask for), plus the frame's borders and the
// spacing around the title.
int TitleBarWidth(const QString &title)
{
    QFont font(QStringLiteral("Sans Serif"), 12, QFont::Bold);
    font.setStyleHint(QFont::SansSerif);
    const QFontMetrics fm(font);
    const int bar = fm.height() + 8;
    return fm.horizontalAdvance(title) + 5 * bar + 32;
}

namespace {

// The room for the title, put across a dialog's layout.
class TitleRoom : public QSpacerItem {
public:
    explicit TitleRoom(int width) : QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed) {}
};

TitleRoom *TitleRoomIn(QLayout &layout)
{
    for (int i = 0; i < layout.count(); ++i)
        if (auto *room = dynamic_cast<TitleRoom *>(layout.itemAt(i)))
            return room;
    return nullptr;
}

// Whether the layout sets its window's minimum size each time it is
// activated, over any minimum width given to the window itself.
bool LayoutSetsMinimumSize(const QLayout &layout)
{
    switch (layout.sizeConstraint()) {
    case QLayout::SetFixedSize:
    case QLayout::SetMinimumSize:
    case QLayout::SetMinAndMaxSize:
        return true;
    default:
        return false;
    }
}

// A message box, or a dialog whose layout sets its minimum size, takes its
// size from the layout when shown: the room for the title goes into the
// layout as an empty item across it. Another dialog gets a minimum width,
// unless it has a fixed size of its own making (drawn for that size, it
// keeps it). Called again as the dialog is shown, for the dialogs that build
// their layout only then (an input box does): each time the room is made to
// fit the title of the moment, and put in once.
void FitTitle(QDialog &dialog)
{
    const int need = TitleBarWidth(dialog.windowTitle());
    QLayout *layout = dialog.layout();
    if (layout && (qobject_cast<QMessageBox *>(&dialog) || LayoutSetsMinimumSize(*layout))) {
        const QMargins m = layout->contentsMargins();
        const int width = need - m.left() - m.right();
        if (TitleRoom *room = TitleRoomIn(*layout)) {
            room->changeSize(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
            layout->invalidate();
            return;
        }
        auto *room = new TitleRoom(width);
        if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
            grid->addItem(room, grid->rowCount(), 0, 1, grid->columnCount());
            return;
        }
        if (auto *column = qobject_cast<QBoxLayout *>(layout);
            column && (column->direction() == QBoxLayout::TopToBottom || column->direction() == QBoxLayout::BottomToTop)) {
            column->addItem(room);
            return;
        }
        delete room;
    }
    if (dialog.minimumWidth() < need && dialog.maximumWidth() >= need)
        dialog.setMinimumWidth(need);
}

// The frame the window manager drew around a window: the part the user sees,
// and the whole of it as the manager places it, larger under some managers
// (see ManagedFrame.h); none for a window it has not framed yet.
struct FrameMargins {
    QMargins shown, placed;
};

FrameMargins FrameAround(const QWidget &window)
{
    if (const std::optional<ManagedFrame> managed = ManagedFrameOf(window))
        return {managed->shown, managed->Placed()};
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    const QMargins shown{inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                         frame.bottom() - inside.bottom()};
    return {shown, shown};
}

// From the corner of the frame the manager places to the corner of the frame
// the user sees.
QPoint ToShown(const FrameMargins &frame)
{
    return {frame.placed.left() - frame.shown.left(), frame.placed.top() - frame.shown.top()};
}

// A frame of the given size with its top left corner at `at`, moved inside
// `area` where it would stick out of it; returns its top left corner.
QPoint Inside(QPoint at, const QSize &frame, const QRect &area)
{
    return {std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width())),
            std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height()))};
}

QPoint CentredOver(const QSize &frame, const QRect &over, const QRect &area)
{
    QRect box(QPoint(), frame);
    box.moveCenter(over.center());
    return Inside(box.topLeft(), frame, area);
}

// The part of the screen the window manager leaves to windows, on the
// screen that holds `at` (else the primary one).
QRect WorkAreaAt(const QPoint &at)
{
    const QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The window that raised a prompt, if it is on the screen.
QWidget *ShownRaiser(const QWidget &prompt)
{
    QWidget *raiser = prompt.parentWidget() ? prompt.parentWidget()->window() : nullptr;
    return raiser && raiser->isVisible() && !raiser->isMinimized() ? raiser : nullptr;
}

// The frame the manager will draw around a prompt, which it has not drawn
// yet: taken to be as wide as the one it drew around the window that raised
// it, else around another window of the program; none while none is shown.
FrameMargins FrameGuess(const QWidget &prompt)
{
    if (const QWidget *raiser = ShownRaiser(prompt))
        return FrameAround(*raiser);
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w != &prompt && w->isVisible() && !w->isMinimized()) {
            const FrameMargins frame = FrameAround(*w);
            if (!frame.placed.isNull())
                return frame;
        }
    return {};
}

// Where a prompt opens centred over `over`, inside `area`; returns the top
// left corner of the frame the user sees.
QPoint PlaceOver(const QWidget &prompt, const QRect &over, const QRect &area)
{
    return CentredOver(prompt.size().grownBy(FrameGuess(prompt).shown), over, area);
}

// Where a prompt opens the first time it is shown: where the program put it
// (centred on the screen: by its size now, the room for its title taken);
// else over the window that raised it; else, where no window on the screen
// raised it (its window is hidden, as the program's windows are while they
// are made at start-up, or minimised; or it has none), in the middle of the
// screen the user works on, the one under the mouse.
// Returns the top left corner of the frame the user sees.
QPoint FirstPlace(const QWidget &prompt)
{
    if (prompt.testAttribute(Qt::WA_Moved)) {
        if (!CentredOnScreen(prompt))
            return prompt.pos();
        const QRect area = WorkAreaAt(prompt.pos());
        return PlaceOver(prompt, area, area);
    }
    if (const QWidget *raiser = ShownRaiser(prompt))
        return PlaceOver(prompt, raiser->frameGeometry(), WorkAreaAt(raiser->frameGeometry().center()));
    const QRect area = WorkAreaAt(QCursor::pos());
    return PlaceOver(prompt, area, area);
}

// Keeps a prompt within the user's reach while it is up.
// - On top because a stay-on-top window is shown, it is made transient for
//   the whole program rather than for the window that raised it: some window
//   managers (openbox) stack a box transient for an ordinary window beneath a
//   stay-on-top window that has the focus, whatever the box's own stay-on-top
//   state. A box transient for the program is stacked above all its windows.
// - Minimised all the same (by a window manager's key or menu, since it has
//   no button for it), it comes straight back: while it is modal nothing else
//   takes input, so a prompt out of sight leaves the program seemingly frozen.
// - Answered, it gives the focus back to the window that raised it: left
//   alone, a window manager gives it to the window on top, often a
//   stay-on-top tool window.
class KeepPromptInReach : public QObject {
public:
    explicit KeepPromptInReach(QDialog *prompt) : QObject(prompt), m_prompt(prompt) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            // The prompt's window is about to be mapped, the prompt itself
            // shown and sized (a message box takes its size only as it is
            // shown): the position given now is the one the manager sees.
            if (event->type() == QEvent::Show)
                Open();
            else if (event->type() == QEvent::Expose && m_window->isExposed() && (m_asked || !m_seen))
                Placed();
            return false;
        }
        auto *w = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::Move:
            if (event->spontaneous())
                Placed();
            break;
        case QEvent::Show:
            // The window exists and is not mapped yet: the transient parent
            // given now is the one the window manager sees. The layout is
            // complete by now, including one built as the dialog is shown.
            if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) && w->windowHandle())
                w->windowHandle()->setTransientParent(nullptr);
            FitTitle(*m_prompt);
            if (QLayout *layout = m_prompt->layout())
                layout->activate();
            WatchWindow(w->windowHandle());
            break;
        case QEvent::Hide:
            KeepPlace();
            // Whatever the program takes for the active window at this moment:
            // the box lost that as it hid, and the window manager's word that
            // it had become active may not even have come yet.
            if (QWidget *owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
                owner && owner->isVisible() && !owner->isMinimized())
                owner->activateWindow();
            break;
        case QEvent::WindowStateChange:
            if (w->windowState().testFlag(Qt::WindowMinimized))
                // After the change is through, not inside its notification.
                QMetaObject::invokeMethod(
                    w,
                    [w] {
                        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
                        w->raise();
                        w->activateWindow();
                    },
                    Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Gives the manager the place of the prompt's frame before it maps it:
    // the first time the place FirstPlace finds, then the place it had as
    // it was last hidden, kept inside the work area. Given as the frame's
    // position, the program's own: every manager keeps it (left to place a
    // box transient for the whole program, some put it over the middle of
    // all the program's windows, or at the top of the screen) and puts the
    // frame it places there, as it does for the program's windows; the
    // frame the user sees lies inside that one as it did the last time (the
    // first time as around the window that raised the prompt).
    void Open()
    {
        const FrameMargins frame = m_frame ? *m_frame : FrameGuess(*m_prompt);
        QPoint shown = m_place ? *m_place : FirstPlace(*m_prompt);
        shown = Inside(shown, m_prompt->size().grownBy(frame.shown), WorkAreaAt(shown));
        m_prompt->windowHandle()->setFramePosition(shown - ToShown(frame));
        m_asked = m_place = shown;
        m_askedAgain = 0;
        m_seen.reset();
    }

    // The prompt was mapped, or moved: until it is shown where it was asked
    // for, it is asked there again, for the frame the user sees, of the
    // manager itself; from then on where it is, is where it was put or where
    // the user moved it, noted for the next time it opens.
    // Asked again because where a manager puts a frame position given with
    // a window it maps depends on the frame the toolkit takes to be around
    // the window at that moment (now the frame the user sees, now the larger
    // one the manager places, or none), and because some managers (metacity)
    // keep a modal box off the window that has the focus when a stay-on-top
    // window overlaps it, and send it to the edge of the screen, whether it
    // was put over its raiser or where the program opens it (the screen's
    // middle): asked once more, they leave it where it was asked for. Only
    // where the X server has it is taken for where it is: the toolkit's idea
    // is off by a frame while it is unsure of the frame, and under icewm
    // some pixels off for a box freshly mapped.
    void Placed()
    {
        const std::optional<ManagedFrame> managed = ManagedFrameOf(*m_prompt);
        if (managed && !managed->framed)
            return; // not managed yet
        const QPoint shown = managed ? managed->Shown().topLeft() : m_prompt->pos();
        if (m_asked && managed && shown != *m_asked) {
            if (m_askedAgain < 5 && AskToMoveShownFrame(*m_prompt, *m_asked))
                ++m_askedAgain;
            return;
        }
        if (m_asked && !(m_window && m_window->isExposed()))
            return; // the manager may still place it as it shows it
        m_asked.reset();
        m_seen = shown;
        if (managed)
            m_frame = FrameMargins{managed->shown, managed->Placed()};
    }

    // Where the prompt is as it hides, for the next time it opens: where it
    // was last seen on the screen once it was where it was asked for, which
    // is that place unless the user moved it since. Read as the frame the
    // user sees, as the place asked for is: a place read as one frame and
    // handed back as the other moves the prompt by their difference at each
    // opening (26 and 23 pixels under metacity, compositing).
    void KeepPlace()
    {
        if (m_seen)
            m_place = m_seen;
        m_asked.reset();
        m_seen.reset();
    }

    // The window changes when the prompt's flags change once it exists.
    void WatchWindow(QWindow *window)
    {
        if (window == m_window)
            return;
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        if (window)
            window->installEventFilter(this);
    }

    QDialog *m_prompt;
    QPointer<QWindow> m_window;
    // Places of the frame the user sees:
    std::optional<QPoint> m_asked; // asked for, until the prompt is there
    std::optional<QPoint> m_place; // where it was put, or moved to since
    std::optional<QPoint> m_seen;  // where it was last seen once it was put
    int m_askedAgain = 0;          // times it was asked there again
    std::optional<FrameMargins> m_frame; // the frame the manager drew around the prompt
};

// What a prompt needs once, before it is first shown: no minimise and
// maximise buttons (unless its window exists: changing a window's flags then
// makes it anew), kept within reach, room for its title.
void ReadyOnce(QDialog &dialog, bool setFlags)
{
    dialog.setProperty("bsvPrompt", true);
    if (setFlags)
        dialog.setWindowFlags((dialog.windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)) |
                              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.installEventFilter(new KeepPromptInReach(&dialog));
    FitTitle(dialog);
}

// Readies the boxes and dialogs a prompt raises on its own, such as a file
// dialog's question whether to replace a file: they are answered before the
// prompt, so they are prompts as well. Readied as they are first shown
// (polished), once their own constructor has put them together; their window
// exists by then, and they already stay above the prompt they belong to.
class KeepInnerPromptsInReach : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            auto *dialog = qobject_cast<QDialog *>(w);
            if (dialog && dialog->isWindow() && !dialog->property("bsvPrompt").toBool() && dialog->parentWidget() &&
                dialog->parentWidget()->window()->property("bsvPrompt").toBool())
                ReadyOnce(*dialog, false);
        }
        return false;
    }
};

} // namespace

// Every box and dialog belongs to the window that asked, is modal for the
// whole program, and stays above the stay-on-top tool windows (GPS window,
// leg calculator) while one is shown: a box hidden beneath one of them would
// leave every window refusing clicks with nothing to answer.
void PreparePromptDialog(QDialog &dialog)
{
    if (!dialog.property("bsvPrompt").toBool()) {
        static QPointer<QObject> innerPrompts;
        if (!innerPrompts) {
            innerPrompts = new KeepInnerPromptsInReach(qApp);
            qApp->installEventFilter(innerPrompts);
        }
        ReadyOnce(dialog, true);
    }
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, StayOnTopWindowShown());
    dialog.setWindowModality(Qt::ApplicationModal);
}

int RunPromptDialog(QDialog &dialog)
{
    PreparePromptDialog(dialog);
    return dialog.exec();
}

namespace {

QMessageBox::StandardButton Box(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    QMessageBox box(icon, QString::fromLatin1(kCaption), text, buttons, PromptOwner(parent));
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    RunPromptDialog(box);
    // A box closed by its window's close button answers Escape's button.
    return box.standardButton(box.clickedButton());
}

} // namespace

void QtPrompter::Information(QWidget *parent, const QString &text)
{
    Box(parent, QMessageBox::Information, text, QMessageBox::Ok);
}

void QtPrompter::Warning(QWidget *parent, const QString &text) { Box(parent, QMessageBox::Warning, text, QMessageBox::Ok); }

void QtPrompter::ErrorBox(QWidget *parent, const QString &text)
{
    Box(parent, QMessageBox::Critical, text, QMessageBox::Ok);
}

bool QtPrompter::Question(QWidget *parent, const QString &text)
{
    return Box(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

Answer QtPrompter::YesNoCancel(QWidget *parent, const QString &text)
{
    const auto r = Box(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                       QMessageBox::Yes);
    return r == QMessageBox::Yes ? Answer::Yes : r == QMessageBox::No ? Answer::No : Answer::Cancel;
}

std::optional<QString> QtPrompter::InputBox(QWidget *parent, const QString &caption, const QString &prompt,
                                            const QString &value)
{
    QInputDialog dlg(PromptOwner(parent));
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextValue(value);
    if (RunPromptDialog(dlg) != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

namespace {
std::optional<QString> RunFileDialog(QFileDialog &dlg, const QString &defaultSuffix)
{
    dlg.setDefaultSuffix(defaultSuffix);
    if (RunPromptDialog(dlg) != QDialog::Accepted)
        return std::nullopt;
    const QString name = dlg.selectedFiles().value(0);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}
} // namespace

std::optional<QString> QtPrompter::OpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                                const QString &filter, const QString &defaultSuffix)
{
    QFileDialog dlg(PromptOwner(parent), caption, dir, filter);
    dlg.setFileMode(QFileDialog::ExistingFile);
    return RunFileDialog(dlg, defaultSuffix);
}

std::optional<QString> QtPrompter::SaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                                const QString &filter, bool confirmOverwrite,
                                                const QString &defaultSuffix)
{
    QFileDialog dlg(PromptOwner(parent), caption, dir, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    return RunFileDialog(dlg, defaultSuffix);
}

bool QtPrompter::PrintDialog(QWidget *parent, QPrinter &printer)
{
    QPrintDialog dlg(&printer, PromptOwner(parent));
    return RunPromptDialog(dlg) == QDialog::Accepted;
}

std::optional<QFont> QtPrompter::FontDialog(QWidget *parent, const QFont &initial, bool monospacedOnly)
{
    QFontDialog dlg(initial, PromptOwner(parent));
    if (monospacedOnly)
        dlg.setOption(QFontDialog::MonospacedFonts);
    if (RunPromptDialog(dlg) != QDialog::Accepted)
        return std::nullopt;
    return dlg.selectedFont();
}

std::optional<QColor> QtPrompter::ColorDialog(QWidget *parent, const QColor &initial)
{
    QColorDialog dlg(initial, PromptOwner(parent));
    if (RunPromptDialog(dlg) != QDialog::Accepted)
        return std::nullopt;
    const QColor c = dlg.selectedColor();
    if (!c.isValid())
        return std::nullopt;
    return c;
}

// ---- ScriptedPrompter ----

ScriptedPrompter &ScriptedPrompter::expect(PromptKind kind, Answer a)
{
    Reply r;
    r.kind = kind;
    r.answer = a;
    m_queue.push_back(r);
    return *this;
}

ScriptedPrompter &ScriptedPrompter::expectText(PromptKind kind, const QString &text)
{
    Reply r;
    r.kind = kind;
    r.text = text;
    m_queue.push_back(r);
    return *this;
}

ScriptedPrompter &ScriptedPrompter::expectFont(const QFont &f)
{
    Reply r;
    r.kind = PromptKind::Font;
    r.font = f;
    m_queue.push_back(r);
    return *this;
}

ScriptedPrompter &ScriptedPrompter::expectColor(const QColor &c)
{
    Reply r;
    r.kind = PromptKind::Color;
    r.color = c;
    m_queue.push_back(r);
    return *this;
}

ScriptedPrompter &ScriptedPrompter::expectCancel(PromptKind kind) { return expect(kind, Answer::Cancel); }

std::optional<ScriptedPrompter::Reply> ScriptedPrompter::take(PromptKind kind, const QString &text)
{
    asked.push_back({kind, text});
    if (m_queue.empty() || m_queue.front().kind != kind) {
        unexpected.push_back(text);
        return std::nullopt;
    }
    Reply r = m_queue.front();
    m_queue.pop_front();
    return r;
}

// Boxes that only inform are recorded; they need no queued answer.
void ScriptedPrompter::Information(QWidget *, const QString &text) { asked.push_back({PromptKind::Information, text}); }
void ScriptedPrompter::Warning(QWidget *, const QString &text) { asked.push_back({PromptKind::Warning, text}); }
void ScriptedPrompter::ErrorBox(QWidget *, const QString &text) { asked.push_back({PromptKind::Error, text}); }

bool ScriptedPrompter::Question(QWidget *, const QString &text)
{
    auto r = take(PromptKind::Question, text);
    return r && r->answer == Answer::Yes;
}

Answer ScriptedPrompter::YesNoCancel(QWidget *, const QString &text)
{
    auto r = take(PromptKind::YesNoCancel, text);
    return r ? r->answer : Answer::Cancel;
}

std::optional<QString> ScriptedPrompter::InputBox(QWidget *, const QString &, const QString &prompt, const QString &)
{
    auto r = take(PromptKind::Input, prompt);
    if (!r || r->answer == Answer::Cancel)
        return std::nullopt;
    return r->text;
}

namespace {
// The name a file dialog hands back for the typed one.
QString WithDefaultSuffix(const QString &name, const QString &defaultSuffix)
{
    if (defaultSuffix.isEmpty() || name.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + QLatin1Char('.') + defaultSuffix;
}
} // namespace

std::optional<QString> ScriptedPrompter::OpenFileName(QWidget *, const QString &caption, const QString &,
                                                      const QString &, const QString &defaultSuffix)
{
    auto r = take(PromptKind::OpenFile, caption);
    if (!r || r->answer == Answer::Cancel)
        return std::nullopt;
    return WithDefaultSuffix(r->text, defaultSuffix);
}

std::optional<QString> ScriptedPrompter::SaveFileName(QWidget *parent, const QString &caption,
                                                      const QString &, const QString &, bool confirmOverwrite,
                                                      const QString &defaultSuffix)
{
    auto r = take(PromptKind::SaveFile, caption);
    if (!r || r->answer == Answer::Cancel)
        return std::nullopt;
    const QString name = WithDefaultSuffix(r->text, defaultSuffix);
    const QString question =
        QFileInfo(name).fileName() + QStringLiteral(" already exists.\nDo you want to replace it?");
    if (confirmOverwrite && QFileInfo::exists(name) && !Question(parent, question))
        return std::nullopt;
    return name;
}

bool ScriptedPrompter::PrintDialog(QWidget *, QPrinter &printer)
{
    auto r = take(PromptKind::Print, QString());
    if (!r || r->answer == Answer::Cancel)
        return false;
    // A file name answers "print to this PDF".
    if (!r->text.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(r->text);
    }
    return true;
}

std::optional<QFont> ScriptedPrompter::FontDialog(QWidget *, const QFont &, bool)
{
    auto r = take(PromptKind::Font, QString());
    if (!r || r->answer == Answer::Cancel)
        return std::nullopt;
    return r->font;
}

std::optional<QColor> ScriptedPrompter::ColorDialog(QWidget *, const QColor &)
{
    auto r = take(PromptKind::Color, QString());
    if (!r || r->answer == Answer::Cancel)
        return std::nullopt;
    return r->color;
}

} // namespace bsv
