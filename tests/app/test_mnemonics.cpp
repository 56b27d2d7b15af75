// Alt letters: within one window no two controls that can be on screen at
// the same time answer the same Alt+letter (a clash only moves the focus
// between them), and within one menu no two items share a letter. Every
// window of the program is walked, the dialogs too.
#include "support_program.h"

#include "app/AppWindows.h"
#include "app/fBsvdisc.h"
#include "astro/Astros.h"
#include "celestial/fedlop.h"
#include "chart/fEdCObj.h"
#include "chart/fSelRout.h"
#include "chart/fchtset.h"
#include "chartwin/HelpViewer.h"
#include "chartwin/fChartInfo.h"
#include "chartwin/fNavCalculator.h"
#include "chartwin/fedposit.h"
#include "controls/NavEdit.h"
#include "settings/BsvDirIni.h"
#include "settings/DlgShowOnceMsg.h"
#include "settings/PRegistry.h"
#include "starfinder/EdHintLike.h"
#include "widgets/DatePick.h"
#include "widgets/Prompter.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

using namespace bsv;

namespace
{

// A control's Alt letter and the notebook pages it lies on: controls on
// different pages of one notebook are never shown together.
struct Mnemonic {
    QString key;   // "Alt+C"
    QString owner; // for the failure message
    std::vector<std::pair<const QStackedWidget *, int>> pages;
};

QString MnemonicKey(const QString &text)
{
    return QKeySequence::mnemonic(text).toString();
}

std::vector<std::pair<const QStackedWidget *, int>> PagesOf(const QWidget *w, const QWidget *window)
{
    std::vector<std::pair<const QStackedWidget *, int>> pages;
    for (const QWidget *child = w; child && child != window; child = child->parentWidget())
        if (const auto *stack = qobject_cast<const QStackedWidget *>(child->parentWidget()))
            pages.emplace_back(stack, stack->indexOf(const_cast<QWidget *>(child)));
    return pages;
}

bool CanShowTogether(const Mnemonic &a, const Mnemonic &b)
{
    for (const auto &[stack, page] : a.pages)
        for (const auto &[otherStack, otherPage] : b.pages)
            if (stack == otherStack && page != otherPage)
                return false;
    return true;
}

QString Describe(const QWidget *w, const QString &text)
{
    return w->objectName() + " \"" + text + "\"";
}

// The captions of a control that register an Alt letter.
QStringList MnemonicTexts(const QWidget *w)
{
    QStringList texts;
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        texts << b->text();
    else if (const auto *g = qobject_cast<const QGroupBox *>(w))
        texts << g->title();
    else if (const auto *l = qobject_cast<const QLabel *>(w); l && l->buddy())
        texts << l->text();
    else if (const auto *bar = qobject_cast<const QTabBar *>(w))
        for (int i = 0; i < bar->count(); ++i)
            texts << bar->tabText(i);
    else if (const auto *menuBar = qobject_cast<const QMenuBar *>(w))
        for (const QAction *a : menuBar->actions())
            texts << a->text();
    // Our own buttons keep their caption in a "Caption" property.
    const QVariant caption = w->property("Caption");
    if (caption.isValid() && !qobject_cast<const QAbstractButton *>(w))
        texts << caption.toString();
    return texts;
}

// Pairs of controls of one window that answer the same Alt letter.
QStringList WindowClashes(const QWidget *window)
{
    std::vector<Mnemonic> found;
    QList<const QWidget *> widgets{window};
    for (const QWidget *w : window->findChildren<QWidget *>())
        if (!qobject_cast<const QMenu *>(w) && w->window() == window)
            widgets << w;
    for (const QWidget *w : widgets)
        for (const QString &text : MnemonicTexts(w)) {
            const QString key = MnemonicKey(text);
            if (!key.isEmpty())
                found.push_back({key, Describe(w, text), PagesOf(w, window)});
        }
    QStringList clashes;
    for (std::size_t i = 0; i < found.size(); ++i)
        for (std::size_t j = i + 1; j < found.size(); ++j)
            if (found[i].key == found[j].key && CanShowTogether(found[i], found[j]))
                clashes << window->windowTitle() + ": " + found[i].key + " " + found[i].owner + " and " +
                               found[j].owner;
    return clashes;
}

// Pairs of items of one menu (drop-down, pop-up or sub-menu) with one letter.
QStringList MenuClashes(const QWidget *window)
{
    QStringList clashes;
    for (const QMenu *menu : window->findChildren<QMenu *>()) {
        std::map<QString, QString> seen;
        for (const QAction *a : menu->actions()) {
            const QString key = MnemonicKey(a->text());
            if (key.isEmpty())
                continue;
            if (auto [it, added] = seen.emplace(key, a->text()); !added)
                clashes << window->windowTitle() + " menu \"" + menu->title() + "\": " + key + " \"" +
                               it->second + "\" and \"" + a->text() + "\"";
        }
    }
    return clashes;
}

QStringList Clashes(const QWidget *window)
{
    return WindowClashes(window) + MenuClashes(window);
}

} // namespace

TEST(Mnemonics, NoTwoControlsOfAWindowShareAnAltLetter)
{
    ScriptedPrompter prompts;
    test::Program program(prompts); // every window of the program

    std::vector<std::unique_ptr<QWidget>> dialogs;
    dialogs.emplace_back(std::make_unique<TDlgEditLOP>());
    dialogs.emplace_back(std::make_unique<TFormBsvDisclaimer>());
    dialogs.emplace_back(std::make_unique<TFormShowMsgOnce>());
    dialogs.emplace_back(std::make_unique<TFormEditTChtURLObject>());
    dialogs.emplace_back(std::make_unique<TFormEditaLogCarta>());
    dialogs.emplace_back(std::make_unique<TFormSelecionaRota>());
    dialogs.emplace_back(std::make_unique<TFormEditaPosicao>());
    dialogs.emplace_back(std::make_unique<TFormChartInfo>());
    dialogs.emplace_back(std::make_unique<TDlgHintEditor>());
    dialogs.emplace_back(std::make_unique<TSelectDateDlg>());
    HelpViewer();

    int walked = 0;
    QStringList clashes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu *>(w))
            continue; // walked with the window that owns it
        ++walked;
        clashes << Clashes(w);
    }
    EXPECT_GE(walked, 8 + int(dialogs.size()) + 1);
    EXPECT_TRUE(clashes.isEmpty()) << clashes.join('\n').toStdString();
}

TEST(Mnemonics, TheWalkFindsAClash)
{
    QWidget window;
    window.setWindowTitle("w");
    QMenuBar bar(&window);
    bar.addMenu("&File");
    QTabBar tabs(&window);
    tabs.addTab("&Fix");
    EXPECT_EQ(Clashes(&window).size(), 1);
    // Controls on two pages of one notebook are never shown together.
    QStackedWidget stack(&window);
    auto *p1 = new QWidget, *p2 = new QWidget;
    stack.addWidget(p1);
    stack.addWidget(p2);
    new QGroupBox("&Go", p1);
    new QGroupBox("&Go", p2);
    EXPECT_EQ(Clashes(&window).size(), 1);
    new QGroupBox("&Go", &window);
    EXPECT_EQ(Clashes(&window).size(), 3);
}

TEST(Mnemonics, AltCCalculatesInTheLegCalculatorAndAltLCloses)
{
    QTemporaryDir dir;
    TPRegistry::SetStoreFile(dir.filePath("registry.conf"));
    {
        TFormRouteCalculator legs;
        legs.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&legs));
        legs.EdLatIni->SetPosition(10);
        legs.EdLonIni->SetPosition(20);
        legs.EdLatFin->SetPosition(12);
        legs.EdLonFin->SetPosition(20);
        // A button's Alt letter clicks it after a short press animation.
        QTest::keyClick(&legs, Qt::Key_C, Qt::AltModifier);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return legs.LDistRL->text() == "  120.00 NM"; })) // two degrees of latitude
            << legs.LDistRL->text().toStdString();
        QTest::keyClick(&legs, Qt::Key_L, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !legs.isVisible(); }));
    }
    TPRegistry::SetStoreFile(QString());
}
