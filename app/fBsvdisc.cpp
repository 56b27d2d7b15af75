/*
 * Builds the about window: the application icon with a bold, enlarged product name and version
 * line, the fixed terms and disclaimer in a read-only text box, and a Close button aligned right.
 * The Close button calls BitBtn1Click, which closes the window. ShowDisclaimer owns a new dialog
 * through a unique_ptr and runs it through RunPromptDialog.
 */
#include "app/fBsvdisc.h"
#include "app/AppIcon.h"
#include "widgets/Command.h"
#include "widgets/Prompter.h"
#include "widgets/UiUtils.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace bsv {

// The text is one literal, so every call returns the same string; paragraphs are split by blank
// lines for the plain-text box.
QString DisclaimerText()
{
    return QStringLiteral(
        "TERMS OF USE\n\n"
        "Brisavant Light is a navigation aid. It computes positions of celestial bodies, lines of "
        "position, courses and distances, and shows charts, GPS positions and the sky, from the data "
        "you give it and from the charts and sentences it reads.\n\n"
        "You may use the program and copy it for your own navigation and study.\n\n"
        "DISCLAIMER\n\n"
        "The program is provided as it is, without warranty of any kind. Its charts are not official "
        "nautical charts and must not be used for navigation in place of them. Its computations depend "
        "on the accuracy of the times, altitudes, positions and files given to it, and may be wrong.\n\n"
        "A prudent navigator never relies on a single means of navigation. Check every result against "
        "independent sources: official charts and publications, the nautical almanac, other position "
        "fixing methods, and what you see. The authors accept no liability for any loss, damage or "
        "injury arising from the use of the program.");
}

TFormBsvDisclaimer::TFormBsvDisclaimer(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Brisavant Light"));
    setWindowIcon(AppIcon());
    auto *top = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(32, 32));
    head->addWidget(icon);
    auto *names = new QVBoxLayout;
    auto *product = new QLabel(QStringLiteral("Brisavant Light"), this);
    QFont f = product->font();
    f.setBold(true);
    // The title font is 1.4 times the inherited point size, so a default of 9 points becomes 12.6.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    product->setFont(f);
    names->addWidget(product);
    names->addWidget(new QLabel(QStringLiteral("Version 3.0"), this));
    head->addLayout(names);
    head->addStretch();
    top->addLayout(head);
    // The text box is parented to the dialog, which owns it; Terms() only lends the pointer.
    m_terms = new QPlainTextEdit(DisclaimerText(), this);
    m_terms->setReadOnly(true);
    m_terms->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The minimum of 420 by 240 pixels stops the layout from squeezing the terms below that size.
    m_terms->setMinimumSize(420, 240);
    top->addWidget(m_terms);
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    // The object name matches its handler, so a lookup by objectName finds the button under that
    // name.
    close->setObjectName(QStringLiteral("BitBtn1"));
    // With this dialog as the connection context, the connection ends when the dialog is
    // destroyed.
    connect(close, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    top->addLayout(row);
    // Centring comes last, once every widget is in the layout.
    CentreOnScreen(this);
}

void ShowDisclaimer(QWidget *parent)
{
    // The unique_ptr deletes the dialog on return, and also when RunPromptDialog throws.
    auto dlg = std::make_unique<TFormBsvDisclaimer>(parent);
    RunPromptDialog(*dlg);
}

} // namespace bsv
