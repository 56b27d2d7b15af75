#pragma once
// The important-information window: the terms of use and the disclaimer.
#include <QDialog>

class QPlainTextEdit;

namespace bsv {

class TFormBsvDisclaimer : public QDialog {
    Q_OBJECT
public:
    explicit TFormBsvDisclaimer(QWidget *parent = nullptr);
    QPlainTextEdit *Terms() const { return m_terms; }
    void BitBtn1Click() { close(); }

private:
    QPlainTextEdit *m_terms;
};

// The terms shown by the window.
QString DisclaimerText();

// Creates the window, shows it modally and frees it, also when showing fails.
void ShowDisclaimer(QWidget *parent);

} // namespace bsv
