// The program's file dialogs, answered as a user answers them: a name typed
// without its suffix gets the default suffix before the dialog looks for the
// file or asks whether to replace it.
#include "widgets/Prompter.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

using namespace bsv;

namespace {

// Answers the modal dialogs as they come up: types `typed` into the file
// dialog and accepts it; each message box gets `boxAnswer`, after which the
// file dialog (still open after a refused overwrite) is cancelled.
class DialogUser {
public:
    DialogUser(QString typed, QMessageBox::StandardButton boxAnswer)
        : m_typed(std::move(typed)), m_boxAnswer(boxAnswer)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Step(); });
        m_timer.start();
    }
    QStringList boxes; // texts of the message boxes shown

private:
    void Step()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (++m_ticks > 500) { // 10 s: never leave a dialog blocking the run
            ADD_FAILURE() << "the dialogs did not go as expected";
            if (auto *d = qobject_cast<QDialog *>(modal))
                d->reject();
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes << box->text();
            box->button(m_boxAnswer)->click();
            return;
        }
        auto *dlg = qobject_cast<QFileDialog *>(modal);
        if (!dlg)
            return;
        if (!m_typedIn) {
            auto *edit = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            edit->setText(m_typed);
            m_typedIn = true;
            // Accept after this tick: a box it opens runs its own loop.
            QMetaObject::invokeMethod(dlg, "accept", Qt::QueuedConnection);
        } else if (!boxes.isEmpty()) {
            dlg->reject();
        }
    }

    QString m_typed;
    QMessageBox::StandardButton m_boxAnswer;
    bool m_typedIn = false;
    int m_ticks = 0;
    QTimer m_timer;
};

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(FileDialogs, SaveAsksAboutTheNameWithTheDefaultSuffix)
{
    QTemporaryDir dir;
    const QString real = QDir(dir.path()).filePath("watch.bll");
    WriteFile(real, "kept");
    const QString question = "watch.bll already exists.\nDo you want to replace it?";
    const struct {
        const char *typed;
        QMessageBox::StandardButton answer;
        QString chosen; // empty: cancelled
        QStringList boxes;
    } cases[] = {
        {"watch", QMessageBox::No, {}, {question}},
        {"watch", QMessageBox::Yes, real, {question}},
        {"noon", QMessageBox::No, QDir(dir.path()).filePath("noon.bll"), {}}, // a new name: no question
    };
    QtPrompter qt;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        DialogUser user(QString::fromLatin1(c.typed), c.answer);
        const auto name =
            qt.SaveFileName(nullptr, "Save LOP list", dir.path(), "Brisavant LOP list (*.bll)", true, "bll");
        EXPECT_EQ(name.value_or(QString()), c.chosen);
        EXPECT_EQ(user.boxes, c.boxes);
    }
}

TEST(FileDialogs, OpenFindsTheNameWithTheDefaultSuffix)
{
    QTemporaryDir dir;
    const QString real = QDir(dir.path()).filePath("watch.bll");
    WriteFile(real, "x");
    QtPrompter qt;
    DialogUser user(QStringLiteral("watch"), QMessageBox::Ok);
    const auto name =
        qt.OpenFileName(nullptr, "Open LOP list", dir.path(), "Brisavant LOP list (*.bll)", "bll");
    EXPECT_EQ(name.value_or(""), real);
    EXPECT_TRUE(user.boxes.isEmpty());
}
