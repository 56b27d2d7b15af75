#pragma once
// The link-mark editor: name, link and symbol of a mark on the chart.
#include <QDialog>

class QLineEdit;
class QListWidget;

namespace bsv {

class TChtURLObject;

class TFormEditTChtURLObject : public QDialog {
    Q_OBJECT
public:
    explicit TFormEditTChtURLObject(QWidget *parent = nullptr);

    QLineEdit *EdObjName;
    QLineEdit *EdURL;
    QListWidget *LBBitmaps; // the symbols, drawn on the key-coloured bitmaps' own cells

    // Shows the mark's values; on OK stores them (a link left at "http://"
    // removes the mark's link) and returns true. Cancel leaves the mark as it was.
    bool Execute(TChtURLObject &Obj);

private:
    void FillSymbols();
};

// Runs the editor in a dialog made for the call.
bool EditURLObject(QWidget *parent, TChtURLObject &Obj);

} // namespace bsv
