#pragma once
// Warnings the user may suppress for good. A warning closed with "&Close"
// while its box "Don' t show this message again" is ticked is never shown
// again, in this run or a later one: its text is kept in "DontShow.msg" in the
// start-up directory (first line a title, then one suppressed text a line).
// Texts match without regard to letter case; line breaks in a text count as
// blanks, so a multi-line warning is stored on one line and found again.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace bsv {

// The list of suppressed texts and its file. Loading never fails (an
// unreadable file counts as holding only the title line). Saving merges this
// run's texts into what the file holds at that moment, so entries that could
// not be read at start-up are not lost, and leaves a file it still cannot read
// untouched.
class TShowOnceStore {
public:
    static constexpr const char *FileName = "DontShow.msg";
    static constexpr const char *TitleLine = "Brisavant Light \"Dont show again\" messages";

    explicit TShowOnceStore(std::string path);
    void Load();
    bool Contains(const QString &msg) const;
    // Adds the text (line breaks as blanks) and marks the store changed.
    void Add(const QString &msg);
    bool Changed() const { return m_changed; }
    const QStringList &Lines() const { return m_lines; }
    const std::string &Path() const { return m_path; }
    // Writes when changed; throws InOutError when the file cannot be read back
    // or written (the old file then stays as it was).
    void Save();

    // Line breaks (CR, LF) become blanks; U+FEFF opening the text goes.
    static QString Normalise(const QString &msg);

private:
    std::string m_path;
    QStringList m_lines;
    QStringList m_added; // texts suppressed in this run
    bool m_changed = false;
};

class TFormShowMsgOnce : public QDialog {
    Q_OBJECT
public:
    explicit TFormShowMsgOnce(QWidget *parent = nullptr);
    // Shows msg in the label, which grows downwards when the text needs it.
    void SetMessage(const QString &msg);

    QLabel *Picture = nullptr;
    QLabel *LMessage = nullptr;
    QCheckBox *CBDontShowThisMessageAgain = nullptr;
    QPushButton *BitBtn1 = nullptr; // "&Close", result Accepted
};

// Shows msg unless it was suppressed; returns when the window has closed.
// The window belongs to parent's window (else the modal or active window)
// and is kept within reach as the prompter's boxes are.
void ShowMsgOnce(const QString &msg, bool defaultChecked, QWidget *parent = nullptr);

// How the window is run; the default runs it modally. Tests install a runner
// that shows it, works its controls and returns the result (nullptr restores
// the default).
using ShowMsgOnceRunner = std::function<int(TFormShowMsgOnce &dialog)>;
void SetShowMsgOnceRunner(ShowMsgOnceRunner runner);

// Writes the store when this run suppressed something and frees the window.
// Called at shut-down (also connected to the application's aboutToQuit);
// never throws: a failure is reported (ReportSettingsError). The next
// ShowMsgOnce reads the file afresh.
void ReleaseShowMsgOnce() noexcept;

} // namespace bsv
