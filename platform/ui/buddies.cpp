/*
 * Pairs labels with the fields beside them so that Alt shortcuts and screen readers reach those
 * fields. linkLabels makes three passes over the form's labels. The first collects the letters
 * already marked on buttons and on labels that have a buddy. The second gives each plain-text
 * label without a buddy the field that fieldBeside finds in its parent's layout. The third marks
 * the first free ASCII letter in each buddied label that has no marked letter.
 */
#include "platform/ui/buddies.h"
#include <QAbstractButton>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QSet>

namespace ui {

namespace {

// The widget a layout item holds, or the first focusable widget of a nested layout.
QWidget *fieldOf(QLayoutItem *item)
{
    // A nested layout yields its first widget that takes focus, searched depth first; a layout
    // without one yields null.
    if (!item)
        return nullptr;
    if (QWidget *w = item->widget())
        return w;
    if (QLayout *l = item->layout())
        for (int i = 0; i < l->count(); ++i)
            if (QWidget *w = fieldOf(l->itemAt(i)); w && w->focusPolicy() != Qt::NoFocus)
                return w;
    return nullptr;
}

// The field beside a label in the layout that holds it.
QWidget *fieldBeside(QLayout *layout, QLabel *label)
{
    if (!layout)
        return nullptr;
    const int index = layout->indexOf(label);
    if (index < 0) {
        for (int i = 0; i < layout->count(); ++i)
            if (QLayout *child = layout->itemAt(i)->layout())
                if (QWidget *w = fieldBeside(child, label))
                    return w;
        return nullptr;
    }
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        int row = -1;
        QFormLayout::ItemRole role;
        form->getItemPosition(index, &row, &role);
        // Only a label in the label role names a field; a widget sitting in the field role names
        // none.
        return role == QFormLayout::LabelRole ? fieldOf(form->itemAt(row, QFormLayout::FieldRole)) : nullptr;
    }
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        // The cell just past the label's span: a label at column 0 spanning one column names the
        // field at column 1.
        return fieldOf(grid->itemAtPosition(row, column + columnSpan));
    }
    if (qobject_cast<QBoxLayout *>(layout)) {
        // Only a widget right beside it: a text above a whole group names none.
        QLayoutItem *next = layout->itemAt(index + 1);
        return next ? next->widget() : nullptr;
    }
    return nullptr;
}

bool isField(QWidget *w)
{
    return w && !qobject_cast<QLabel *>(w) && !qobject_cast<QAbstractButton *>(w) && w->focusPolicy() != Qt::NoFocus;
}

QChar markedLetter(const QString &text)
{
    // A doubled ampersand is an escaped one and is skipped, so "&Name" gives 'n', "A && B" gives
    // none, and a trailing '&' is ignored.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (text.at(i + 1) != QLatin1Char('&'))
                return text.at(i + 1).toLower();
            ++i;
        }
    }
    return QChar();
}

} // namespace

void linkLabels(QWidget *form)
{
    if (!form)
        return;
    QSet<QChar> taken;
    for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
        if (const QChar c = markedLetter(b->text()); !c.isNull())
            taken.insert(c);
    const QList<QLabel *> labels = form->findChildren<QLabel *>();
    QSet<QWidget *> named;
    for (QLabel *l : labels) {
        if (!l->buddy())
            continue;
        named.insert(l->buddy());
        if (const QChar c = markedLetter(l->text()); !c.isNull())
            taken.insert(c);
    }
    for (QLabel *l : labels) {
        if (l->buddy() || l->textFormat() == Qt::RichText || !l->parentWidget())
            continue;
        QWidget *field = fieldBeside(l->parentWidget()->layout(), l);
        // isField rejects labels, buttons and widgets without focus, and named keeps two labels
        // from naming one field, so the first label in findChildren order wins.
        if (!isField(field) || named.contains(field))
            continue;
        l->setBuddy(field);
        named.insert(field);
    }
    for (QLabel *l : labels) {
        if (!l->buddy())
            continue;
        QString text = l->text();
        if (!markedLetter(text).isNull())
            continue;
        // Only ASCII letters are marked, compared in lower case; a label whose letters are all
        // taken stays unmarked.
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i).toLower();
            if (c.isLetter() && c.unicode() < 128 && !taken.contains(c)) {
                taken.insert(c);
                // The ampersand goes before the chosen letter: "Nome" with 'n' taken and 'o' free
                // becomes "N&ome".
                text.insert(i, QLatin1Char('&'));
                l->setText(text);
                break;
            }
        }
    }
}

} // namespace ui
