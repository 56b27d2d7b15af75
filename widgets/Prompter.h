#pragma once
// Every modal question goes through one Prompter. The program uses QtPrompter
// (message boxes and standard dialogs, caption "Brisavant Light"); tests
// install a ScriptedPrompter that answers from a queue and never blocks.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

class QDialog;
class QWidget;
class QPrinter;

namespace bsv {

enum class PromptKind { Information, Warning, Error, Question, YesNoCancel, Input, OpenFile, SaveFile,
                        Print, Font, Color };
enum class Answer { Yes, No, Cancel };

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void Information(QWidget *parent, const QString &text) = 0;
    virtual void Warning(QWidget *parent, const QString &text) = 0;
    virtual void ErrorBox(QWidget *parent, const QString &text) = 0;
    // Yes/No question; true only on Yes.
    virtual bool Question(QWidget *parent, const QString &text) = 0;
    virtual Answer YesNoCancel(QWidget *parent, const QString &text) = 0;
    virtual std::optional<QString> InputBox(QWidget *parent, const QString &caption, const QString &prompt,
                                            const QString &value) = 0;
    // defaultSuffix (without the ".") is added by the dialog to a name typed
    // without a suffix, before it looks for the file or asks to overwrite it.
    virtual std::optional<QString> OpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                                const QString &filter, const QString &defaultSuffix = {}) = 0;
    // confirmOverwrite false when the caller asks its own overwrite question.
    virtual std::optional<QString> SaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                                const QString &filter, bool confirmOverwrite = true,
                                                const QString &defaultSuffix = {}) = 0;
    virtual bool PrintDialog(QWidget *parent, QPrinter &printer) = 0;
    virtual std::optional<QFont> FontDialog(QWidget *parent, const QFont &initial, bool monospacedOnly = false) = 0;
    virtual std::optional<QColor> ColorDialog(QWidget *parent, const QColor &initial) = 0;
};

// The prompter in use (a QtPrompter unless one was installed).
Prompter &prompter();
// Installs p (not owned); nullptr restores the QtPrompter.
void setPrompter(Prompter *p);

// The window a box or dialog asked for from `parent` belongs to: the window
// holding `parent`, else the modal window in front, else the active window.
QWidget *PromptOwner(QWidget *parent);
// Some window that stays on top of the others (GPS window, leg calculator,
// a floating band) is shown: the boxes must then stay on top as well.
bool StayOnTopWindowShown();

// The width a title bar needs for the whole title under the usual window
// managers, none of which says what it draws.
int TitleBarWidth(const QString &title);

// Readies a box or dialog the user must answer before anything else, so it
// can always be reached: modal for the whole program; while
// StayOnTopWindowShown(), on top and stacked above every window of the
// program, not only above its owner; without minimise and maximise buttons,
// put back on the screen if it is minimised all the same; wide enough for its
// whole title under the usual window managers (also when the dialog builds
// its layout only as it is shown); opened centred over the window that
// raised it (in the middle of the screen while that window is hidden), or
// where the program put it, and kept there by a manager that would place it
// elsewhere; opened again where it was last (where the user moved it),
// inside the work area; and once answered, the focus
// goes back to its owner's window. Every box and modal dialog of the program
// goes through it (QtPrompter's, the show-once warning, the program's own
// dialogs); the dialog should be owned by PromptOwner(parent). The boxes a
// prompt raises on its own (a file dialog's overwrite question) get room for
// their title and give the focus back as well.
void PreparePromptDialog(QDialog &dialog);
// PreparePromptDialog, then the dialog's modal loop; returns its result.
int RunPromptDialog(QDialog &dialog);

// Message boxes and the standard dialogs, each owned by PromptOwner(parent)
// and run by RunPromptDialog.
class QtPrompter : public Prompter {
public:
    void Information(QWidget *parent, const QString &text) override;
    void Warning(QWidget *parent, const QString &text) override;
    void ErrorBox(QWidget *parent, const QString &text) override;
    bool Question(QWidget *parent, const QString &text) override;
    Answer YesNoCancel(QWidget *parent, const QString &text) override;
    std::optional<QString> InputBox(QWidget *parent, const QString &caption, const QString &prompt,
                                    const QString &value) override;
    std::optional<QString> OpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                        const QString &filter, const QString &defaultSuffix) override;
    std::optional<QString> SaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                        const QString &filter, bool confirmOverwrite,
                                        const QString &defaultSuffix) override;
    bool PrintDialog(QWidget *parent, QPrinter &printer) override;
    std::optional<QFont> FontDialog(QWidget *parent, const QFont &initial, bool monospacedOnly) override;
    std::optional<QColor> ColorDialog(QWidget *parent, const QColor &initial) override;
};

// Answers from a queue. Each expect() names the kind of question and the
// answer; a question of another kind, or with no answer queued, is recorded
// in `unexpected` and answered No / cancelled.
class ScriptedPrompter : public Prompter {
public:
    struct Reply {
        PromptKind kind = PromptKind::Information;
        Answer answer = Answer::Yes;   // questions; Cancel also cancels dialogs
        QString text;                  // input, file name
        QFont font;
        QColor color;
    };
    struct Asked {
        PromptKind kind;
        QString text;
    };

    ScriptedPrompter &expect(PromptKind kind, Answer a = Answer::Yes);
    ScriptedPrompter &expectText(PromptKind kind, const QString &text); // input box, file dialogs
    ScriptedPrompter &expectFont(const QFont &f);
    ScriptedPrompter &expectColor(const QColor &c);
    ScriptedPrompter &expectCancel(PromptKind kind);

    std::vector<Asked> asked;       // every question, in order
    std::vector<QString> unexpected; // questions nobody expected
    bool allAnswered() const { return m_queue.empty(); }
    QString lastText() const { return asked.empty() ? QString() : asked.back().text; }

    void Information(QWidget *, const QString &text) override;
    void Warning(QWidget *, const QString &text) override;
    void ErrorBox(QWidget *, const QString &text) override;
    bool Question(QWidget *, const QString &text) override;
    Answer YesNoCancel(QWidget *, const QString &text) override;
    std::optional<QString> InputBox(QWidget *, const QString &caption, const QString &prompt,
                                    const QString &value) override;
    // File dialogs behave as the real ones do with the answered name: the
    // default suffix is added, and with confirmOverwrite an existing file
    // raises the dialog's overwrite question (a Question; No cancels).
    std::optional<QString> OpenFileName(QWidget *, const QString &caption, const QString &dir,
                                        const QString &filter, const QString &defaultSuffix) override;
    std::optional<QString> SaveFileName(QWidget *, const QString &caption, const QString &dir,
                                        const QString &filter, bool confirmOverwrite,
                                        const QString &defaultSuffix) override;
    bool PrintDialog(QWidget *, QPrinter &printer) override;
    std::optional<QFont> FontDialog(QWidget *, const QFont &initial, bool monospacedOnly) override;
    std::optional<QColor> ColorDialog(QWidget *, const QColor &initial) override;

private:
    std::optional<Reply> take(PromptKind kind, const QString &text);
    std::deque<Reply> m_queue;
};

// Installs a prompter for the lifetime of the guard (tests).
class PrompterGuard {
public:
    explicit PrompterGuard(Prompter &p) { setPrompter(&p); }
    ~PrompterGuard() { setPrompter(nullptr); }
};

} // namespace bsv
