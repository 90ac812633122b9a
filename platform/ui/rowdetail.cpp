#include "platform/ui/rowdetail.h"
#include "platform/ui/errorsink.h"
#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <QStyledItemDelegate>

namespace ui {

namespace {

const char *const kDetailDelegate = "SalvoraRowDetailDelegate";
const char *const kDetailTips = "SalvoraRowDetailTips";

// The row's own drawing, then its detail at the right end, in the colour of
// text that is not the point of the row.
class DetailDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QString detail = index.data(RowDetailRole).toString();
        if (detail.isEmpty())
            return;
        const int margin = option.fontMetrics.horizontalAdvance(QLatin1Char(' ')) * 2;
        const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
        const bool chosen = option.state & QStyle::State_Selected;
        QColor c = option.palette.color(chosen ? QPalette::HighlightedText : QPalette::Text);
        c.setAlphaF(0.65f);
        painter->save();
        painter->setPen(c);
        painter->setFont(option.font);
        painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter, detail);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        const QString detail = index.data(RowDetailRole).toString();
        if (!detail.isEmpty())
            s.rwidth() += option.fontMetrics.horizontalAdvance(detail) + option.fontMetrics.horizontalAdvance(QLatin1Char(' ')) * 6;
        return s;
    }
};

} // namespace

void showRowDetails(QAbstractItemView *view)
{
    if (!view || view->property(kDetailDelegate).toBool())
        return;
    view->setItemDelegate(new DetailDelegate(view));
    view->setProperty(kDetailDelegate, true);
}

void showRowDetails(QComboBox *combo)
{
    if (!combo)
        return;
    // The combo keeps its own delegate apart from its view's.
    if (!combo->property(kDetailDelegate).toBool()) {
        combo->setItemDelegate(new DetailDelegate(combo));
        combo->setProperty(kDetailDelegate, true);
    }
    if (!combo->property(kDetailTips).toBool()) {
        combo->setProperty(kDetailTips, true);
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, guarded([combo] { showChosenDetail(combo); }));
        QObject::connect(combo, &QComboBox::currentTextChanged, combo, guarded([combo] { showChosenDetail(combo); }));
    }
}

void showChosenDetail(QComboBox *combo)
{
    if (!combo)
        return;
    const int i = combo->currentIndex();
    const bool shows = i >= 0 && combo->itemText(i) == combo->currentText();
    combo->setToolTip(shows ? combo->itemData(i, RowDetailRole).toString() : QString());
}

} // namespace ui
