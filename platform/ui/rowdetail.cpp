#include "platform/ui/rowdetail.h"
#include "platform/ui/errorsink.h"
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QPainter>
#include <QScreen>
#include <QStyle>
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

void fitRowDetails(QComboBox *combo)
{
    if (!combo)
        return;
    // The row of the most letters, measured once: measuring every row would
    // cost more than reading the screen of them.
    QString longest;
    for (int r = 0; r < combo->count(); ++r) {
        const QString detail = combo->itemData(r, RowDetailRole).toString();
        if (!detail.isEmpty() && combo->itemText(r).size() + detail.size() + 8 > longest.size())
            longest = combo->itemText(r) + QString(8, QLatin1Char(' ')) + detail;
    }
    int widest = 0;
    if (!longest.isEmpty()) {
        // Some rows of fewer letters are wider ones: a margin of two.
        widest = combo->view()->fontMetrics().horizontalAdvance(longest + QStringLiteral("MM"));
        // The scroll bar and the frame beside the rows.
        widest += combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + combo->view()->frameWidth() * 2;
        if (const QScreen *screen = combo->screen())
            widest = qMin(widest, screen->availableGeometry().width());
    }
    combo->view()->setMinimumWidth(widest);
    if (combo->completer() && combo->completer()->popup())
        combo->completer()->popup()->setMinimumWidth(widest);
}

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
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, ui::guarded([combo] { showChosenDetail(combo); }));
        QObject::connect(combo, &QComboBox::currentTextChanged, combo, ui::guarded([combo] { showChosenDetail(combo); }));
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
