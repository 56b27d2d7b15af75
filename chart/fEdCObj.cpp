#include "chart/fEdCObj.h"
#include "chart/ChartDialogs.h"
#include "chart/ChtObjects.h"
#include "chart/Dchtbmps.h"
#include "base/TextCodec.h"
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <vector>

namespace bsv {

namespace {

// Placeholder text; Execute compares the field against it exactly.
const char *const NoLink = "http://";

// Each symbol centred in its cell; the selected cell grey ($808080).
class SymbolDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Fills the whole cell (grey when selected, otherwise the palette's Button colour), then
    // centres the image. For example, a 32 x 16 image in a 60 x 20 cell is drawn 14 pixels in and
    // 2 pixels down.
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        const bool selected = opt.state & QStyle::State_Selected;
        p->fillRect(opt.rect, selected ? QColor(0x80, 0x80, 0x80) : opt.palette.color(QPalette::Button));
        const QImage img = index.data(Qt::DecorationRole).value<QImage>();
        // An item without a QImage decoration shows only its background.
        if (img.isNull())
            return;
        const QPoint at(opt.rect.x() + (opt.rect.width() - img.width()) / 2,
                        opt.rect.y() + (opt.rect.height() - img.height()) / 2);
        p->drawImage(at, img);
    }
    // Every cell is 60 x 20 whatever the image size; with uniform item sizes set, the list does
    // not measure each item.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {CellWidth, 20}; }
    static constexpr int CellWidth = 60;
};

} // namespace

TFormEditTChtURLObject::TFormEditTChtURLObject(QWidget *parent) : QDialog(parent)
{
    setWindowTitle("Edit object");
    EdObjName = new QLineEdit(this);
    EdObjName->setObjectName("EdObjName");
    EdURL = new QLineEdit(NoLink, this);
    EdURL->setObjectName("EdURL");
    LBBitmaps = new QListWidget(this);
    LBBitmaps->setObjectName("LBBitmaps");
    LBBitmaps->setItemDelegate(new SymbolDelegate(LBBitmaps));
    LBBitmaps->setUniformItemSizes(true);
    // A symbol cell beside the vertical scroll bar, which the list always
    // has: a narrower list would scroll sideways as well.
    LBBitmaps->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LBBitmaps->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Width is one cell plus both frame edges plus the scroll bar; for example a 1-pixel frame and
    // a 16-pixel scroll bar give 80.
    LBBitmaps->setFixedWidth(SymbolDelegate::CellWidth + 2 * LBBitmaps->frameWidth() +
                             LBBitmaps->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, LBBitmaps));
    // Base takes the Button colour so the empty area below the last item matches the cell
    // background the delegate paints.
    QPalette pal = LBBitmaps->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    LBBitmaps->setPalette(pal);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel("Name:", this), 0, 0);
    fields->addWidget(EdObjName, 0, 1);
    fields->addWidget(new QLabel("Link:", this), 1, 0);
    fields->addWidget(EdURL, 1, 1);
    // The stretching empty row keeps the fields at the top and pushes the buttons to the bottom.
    fields->setRowStretch(2, 1);
    fields->addWidget(buttons, 3, 0, 1, 2);
    EdObjName->setMinimumWidth(260);
    auto *top = new QHBoxLayout(this);
    top->addLayout(fields, 1);
    top->addWidget(LBBitmaps);
    FillSymbols();
}

void TFormEditTChtURLObject::FillSymbols()
{
    // The symbols of the shared list, sorted by name without regard to case.
    std::vector<std::string> names(std::begin(ChartSymbolNames), std::end(ChartSymbolNames));
    // std::sort is not stable, so names that differ only in case may come out in either order.
    std::sort(names.begin(), names.end(),
              [](const std::string &a, const std::string &b) { return UpperAscii(a) < UpperAscii(b); });
    for (const std::string &name : names) {
        const TChartBitmap *bmp = GetChartBitmap(name);
        if (!bmp)
            continue; // no chart view holds the list
        auto *item = new QListWidgetItem(QString::fromStdString(name), LBBitmaps);
        // The delegate reads this value back as a QImage; any other value would paint only the
        // background.
        item->setData(Qt::DecorationRole, bmp->Transparent);
        item->setToolTip(item->text());
    }
}

bool TFormEditTChtURLObject::Execute(TChtURLObject &Obj)
{
    EdObjName->setText(QString::fromStdString(Obj.Name));
    EdURL->setText(Obj.URL.empty() ? QString(NoLink) : QString::fromStdString(Obj.URL));
    // Clearing first means a mark whose icon is not in the list opens with nothing selected, and
    // accepting then keeps its IconName.
    LBBitmaps->clearSelection();
    LBBitmaps->setCurrentRow(-1);
    const QString icon = QString::fromStdString(Obj.IconName);
    // Case-sensitive exact match on the item text; the first match wins.
    for (int i = 0; i < LBBitmaps->count(); ++i)
        if (LBBitmaps->item(i)->text() == icon) {
            LBBitmaps->setCurrentRow(i);
            break;
        }
    if (RunChartDialog(*this) != QDialog::Accepted)
        return false;
    Obj.Name = EdObjName->text().toStdString();
    // Only the exact placeholder becomes an empty link; any other text, including empty text, is
    // stored as typed.
    Obj.URL = EdURL->text() == NoLink ? std::string() : EdURL->text().toStdString();
    const QList<QListWidgetItem *> sel = LBBitmaps->selectedItems();
    // With no selection IconName keeps its earlier value.
    if (!sel.isEmpty())
        Obj.IconName = sel.front()->text().toStdString();
    return true;
}

bool EditURLObject(QWidget *parent, TChtURLObject &Obj)
{
    TFormEditTChtURLObject dlg(parent);
    return dlg.Execute(Obj);
}

} // namespace bsv
