#pragma once
// The floating label's appearance dialog: colours, transparency, frame and
// shadow set against a chosen test background, with a live preview that
// follows the mouse.
#include "base/Color.h"
#include <QDialog>
#include <QImage>
#include <memory>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace bsv {

class TBaseHint;
class TStringListHint;
class TPalColorButton;

class TDlgHintEditor : public QDialog {
    Q_OBJECT
public:
    explicit TDlgHintEditor(QWidget *parent = nullptr);
    ~TDlgHintEditor() override;

    // Loads a copy of the caller's label as the preview (multi-line mode).
    void LoadFromHint(const TStringListHint &hint);
    // Sets the controls from the preview.
    void ControlsFromHint();
    // Applies the controls to the preview and repaints the test area.
    void HintChanged();

    TBaseHint *Preview() const { return m_preview.get(); }
    bool SingleLine() const { return m_singleLine; }
    QWidget *TestArea() const { return m_paintBox; }
    QImage &TestImage() { return m_testImage; }
    // Redraws the test area: background, the three contrast frames, the preview.
    void PaintTestArea();
    // The preview follows the mouse (test-area pixels).
    void PaintBoxMouseMove(int x, int y);

    TPalColorButton *ForeColor, *BackColor, *ShadowColor, *ColorTestBed;
    QCheckBox *CBTransparent, *CBFrame, *CBShadow;
    QSpinBox *EdShadowSize;
    QLineEdit *EdTextoDeTeste;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void newPreview(std::unique_ptr<TBaseHint> p);
    std::unique_ptr<TBaseHint> m_preview;
    bool m_singleLine = true;
    bool m_guard = false;
    QWidget *m_paintBox;
    QImage m_testImage;
};

// Edits the label's look against the given background; true (and the label
// updated) when the user pressed OK.
bool EditHintProperties(TStringListHint &hint, TColor background, QWidget *parent = nullptr);

} // namespace bsv
