#include "settings/DlgShowOnceMsg.h"

#include "base/AtomicSave.h"
#include "base/Errors.h"
#include "base/TextCodec.h"
#include "settings/BsvDirIni.h"
#include "settings/PSetting.h"
#include "widgets/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/file.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace bsv {

// ---------------------------------------------------------------- the store

TShowOnceStore::TShowOnceStore(std::string path) : m_path(std::move(path)) {}

QString TShowOnceStore::Normalise(const QString &msg)
{
    QString s = msg;
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A U+FEFF opening a line reads back as a byte-order mark and is lost
    // from the line: it counts for nothing.
    while (s.startsWith(QChar(0xFEFF)))
        s.remove(0, 1);
    return s;
}

namespace {

// The file's lines; throws when it exists but cannot be read.
QStringList ReadStoreFile(const std::string &path, bool &missing)
{
    std::error_code ec;
    missing = !std::filesystem::exists(path, ec) && !ec;
    QStringList lines;
    if (missing)
        return lines;
    for (const std::string &line : ReadTextFileLines(path))
        lines << QString::fromStdString(line);
    return lines;
}

bool ListContains(const QStringList &lines, const QString &msg)
{
    const QString wanted = TShowOnceStore::Normalise(msg);
    for (const QString &line : lines)
        if (TShowOnceStore::Normalise(line).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Two instances ending at the same moment each read the file, add their own
// texts and replace it: without a lock the later one writes a copy that
// lacks the other's. The read, merge and replace run while this holds the
// store's folder locked (no lock file is left behind). The wait is bounded,
// so a stuck instance cannot keep this one from ending; without the lock the
// save still keeps what the file held when it was read.
class StoreFolderLock {
public:
    explicit StoreFolderLock(const std::string &storePath)
    {
        const std::filesystem::path parent = std::filesystem::path(storePath).parent_path();
        const std::string folder = parent.empty() ? std::string(".") : parent.string();
        m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > until)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~StoreFolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    StoreFolderLock(const StoreFolderLock &) = delete;
    StoreFolderLock &operator=(const StoreFolderLock &) = delete;

private:
    int m_fd = -1;
};

} // namespace

void TShowOnceStore::Load()
{
    m_lines.clear();
    m_added.clear();
    m_changed = false;
    try {
        bool missing = false;
        m_lines = ReadStoreFile(m_path, missing);
        if (missing)
            m_lines = QStringList{QString::fromUtf8(TitleLine)};
    } catch (const std::exception &) {
        m_lines = QStringList{QString::fromUtf8(TitleLine)};
    }
}

bool TShowOnceStore::Contains(const QString &msg) const { return ListContains(m_lines, msg); }

void TShowOnceStore::Add(const QString &msg)
{
    const QString text = Normalise(msg);
    m_lines << text;
    m_added << text;
    m_changed = true;
}

void TShowOnceStore::Save()
{
    if (!m_changed)
        return;
    const StoreFolderLock lock(m_path);
    // Read again: what the file holds now is kept, this run's texts are added.
    bool missing = false;
    QStringList lines;
    try {
        lines = ReadStoreFile(m_path, missing);
    } catch (const std::exception &e) {
        throw InOutError(std::string(e.what()) + " (the file is left unchanged)");
    }
    if (lines.isEmpty())
        lines << QString::fromUtf8(TitleLine);
    // A CR inside a line would be taken for the line's end when read back
    // (and the entry no longer found): it is written as a blank, as texts
    // are compared.
    for (QString &line : lines)
        line = Normalise(line);
    for (const QString &text : m_added)
        if (!ListContains(lines.mid(1), text))
            lines << text;
    const std::string body = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString();
    AtomicSaveText(m_path, body);
    m_lines = lines;
    m_added.clear();
    m_changed = false;
}

// ---------------------------------------------------------------- the window

namespace {
// The designed layout: the label's box and the client area around it.
constexpr int ClientWidth = 319, ClientHeight = 117;
constexpr int LabelLeft = 48, LabelTop = 8, LabelWidth = 265, LabelHeight = 49;
// The check box sits this far below the label, the button this far above the bottom.
constexpr int CheckBoxGap = 64 - (LabelTop + LabelHeight), ButtonGap = 8;
} // namespace

TFormShowMsgOnce::TFormShowMsgOnce(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormShowMsgOnce"));
    setWindowTitle(QStringLiteral("Brisavant Light"));

    Picture = new QLabel(this);
    Picture->setGeometry(8, 8, 25, 25);
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this);
    Picture->setPixmap(icon.pixmap(25, 25));

    LMessage = new QLabel(this);
    LMessage->setObjectName(QStringLiteral("LMessage"));
    LMessage->setWordWrap(true);
    LMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LMessage->setTextFormat(Qt::PlainText);

    CBDontShowThisMessageAgain = new QCheckBox(QStringLiteral("Don' t show this message again"), this);
    CBDontShowThisMessageAgain->setObjectName(QStringLiteral("CBDontShowThisMessageAgain"));
    CBDontShowThisMessageAgain->adjustSize();

    BitBtn1 = new QPushButton(QStringLiteral("&Close"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn1->adjustSize();
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    SetMessage(QString());
}

// The label keeps its designed box unless the text needs more lines in the
// font in use; the controls below move down by what it grew.
void TFormShowMsgOnce::SetMessage(const QString &msg)
{
    LMessage->setText(msg);
    const int height = std::max(LabelHeight, LMessage->heightForWidth(LabelWidth));
    LMessage->setGeometry(LabelLeft, LabelTop, LabelWidth, height);
    const int grown = height - LabelHeight;
    CBDontShowThisMessageAgain->move(8, LabelTop + height + CheckBoxGap);
    setFixedSize(ClientWidth, ClientHeight + grown);
    BitBtn1->move((ClientWidth - BitBtn1->width()) / 2, ClientHeight + grown - BitBtn1->height() - ButtonGap);
}

// ---------------------------------------------------------------- ShowMsgOnce

namespace {

struct ShowOnceState {
    std::unique_ptr<TShowOnceStore> store;
    QPointer<TFormShowMsgOnce> dialog;
    ShowMsgOnceRunner runner;
    bool quitHooked = false;
};

ShowOnceState &State()
{
    static ShowOnceState state;
    return state;
}

// Last chance for a run that never emitted aboutToQuit; writes only the file.
struct SaveAtExit {
    // Touching the state first makes it outlive this object.
    SaveAtExit() { State(); }
    ~SaveAtExit()
    {
        ShowOnceState &s = State();
        if (!s.store)
            return;
        try {
            s.store->Save();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
} saveAtExit;

} // namespace

void SetShowMsgOnceRunner(ShowMsgOnceRunner runner) { State().runner = std::move(runner); }

void ShowMsgOnce(const QString &msg, bool defaultChecked, QWidget *parent)
{
    ShowOnceState &s = State();
    if (!s.store) {
        s.store = std::make_unique<TShowOnceStore>(StartupDir() + TShowOnceStore::FileName);
        s.store->Load();
    }
    if (s.store->Contains(msg))
        return;
    // A call from a timer or queued event while the window is up must not
    // start a second modal loop.
    if (s.dialog)
        return;
    if (!s.quitHooked && QCoreApplication::instance()) {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { ReleaseShowMsgOnce(); });
        s.quitHooked = true;
    }
    // Owned and kept within reach as every other box the user must answer.
    s.dialog = new TFormShowMsgOnce(PromptOwner(parent));
    const QPointer<TFormShowMsgOnce> dialog = s.dialog;
    struct Free {
        const QPointer<TFormShowMsgOnce> &d;
        ~Free() { delete d.data(); }
    } freeDialog{dialog};
    dialog->SetMessage(msg);
    dialog->CBDontShowThisMessageAgain->setChecked(defaultChecked);
    dialog->setResult(QDialog::Rejected);
    PreparePromptDialog(*dialog);
    const int result = s.runner ? s.runner(*dialog) : dialog->exec();
    // The owner may have gone while the window was up, and the window with it.
    if (dialog && result == QDialog::Accepted && dialog->CBDontShowThisMessageAgain->isChecked() && s.store)
        s.store->Add(msg);
}

void ReleaseShowMsgOnce() noexcept
{
    ShowOnceState &s = State();
    try {
        if (s.store)
            s.store->Save();
    } catch (const std::exception &e) {
        ReportSettingsError(QStringLiteral("The messages chosen not to be shown again are not saved: ") +
                            QString::fromUtf8(e.what()));
    }
    s.store.reset();
    delete s.dialog.data();
    s.dialog = nullptr;
}

} // namespace bsv
