#pragma once
// TPalColorButton: a self-drawn push button showing a colour swatch and a
// small arrow; a click drops down the palette (TPalColorButtonPalette) and
// the chosen colour becomes the button's Color. With CycleColors a click on
// the swatch steps through the palette instead.
#include "widgets/PalClrForm.h"
#include "widgets/UiTypes.h"
#include <QPointer>
#include <QPushButton>

namespace bsv {

// The arrow pictures, drawn in code: black (or embossed) on a key colour
// that is the bottom-left pixel.
QImage PalArrowBitmap(bool disabled);

class TPalColorButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
public:
    explicit TPalColorButton(QWidget *parent = nullptr);
    ~TPalColorButton() override;

    TColor Color() const { return m_color; }
    void SetColor(TColor c);
    const TColorArrayClass &PaletteColors() const { return m_palette; }
    void SetPaletteColors(const TColorArrayClass &a) { m_palette.Assign(a); }
    const TColorArrayClass &CustomColors() const { return m_custom; }
    void SetCustomColors(const TColorArrayClass &a) { m_custom.Assign(a); }
    TColor OtherColor = clBtnFace;
    QString OtherBtnCaption = QStringLiteral("&Other");
    bool CycleColors = false;
    bool ShowColorHints = true;
    bool Flat() const { return m_flat; }
    void SetFlat(bool v);
    TButtonStyle Style() const { return m_style; }
    void SetStyle(TButtonStyle s);
    // Registry key for the custom colours; empty: they are not saved.
    QString CustomColorsKey;
    QString Version() const { return QStringLiteral("TPalColorButton v2.51"); }
    void SetVersion(const QString &) {}
    std::function<void(QObject *sender, TColor color, int x, int y, QString &hint)> OnGetColorHintText;

    // 1-based palette index of the colour, 0 when it is the other colour.
    int PaletteIndex() const { return m_index; }
    void SelectByIndex(int i);
    TPalColorButtonPalette *Palette() const { return m_form; }
    bool PaletteOpen() const { return m_paletteOpen; }
    bool IsHot() const { return m_hot; }
    // Reads the saved custom colours (called when the button is first shown).
    void LoadCustomColors();
    void SaveCustomColors() const;
    // The identifier under [Colors]: Name + "." + the parent's Name.
    QString RegistryIdent() const;
    QImage Render();

signals:
    void colorChange(); // OnColorChange

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void clickAt(int x);
    void openPalette();
    void paletteClosed(TPalColorButtonPalette *p);
    void paintButton(QPainter &p);

    TColor m_color = 0;
    TColorArrayClass m_palette{4, 5};
    TColorArrayClass m_custom{8, 2};
    bool m_flat = false;
    TButtonStyle m_style = TButtonStyle::bsAutoDetect;
    int m_index = 0;
    QPointer<TPalColorButtonPalette> m_form;
    bool m_paletteOpen = false, m_ignoreNextClick = false, m_hot = false, m_loaded = false;
    int m_pressX = -1;
};

} // namespace bsv
