/*
 * Reads and writes the values of a form's input widgets by testing each widget's type, and marks a
 * conflicting widget by swapping its tooltip and style sheet. readFields collects fieldValue for
 * every widget isField accepts; setFieldValue takes the same value kinds back, and fieldText turns
 * one into readable text. The first mark saves the widget's own tooltip and style in dynamic
 * properties, and clearConflict restores them.
 */
#include "platform/ui/fieldstate.h"
#include "platform/ui/calcedit.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/maskedit.h"
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QWidget>

namespace ui {

namespace {

const char *const kConflict = "salvoraConflict";
const char *const kToolTip = "salvoraConflictToolTip";
const char *const kStyle = "salvoraConflictStyle";

// readFields walks all descendants, so without this an editable combo or spin box would also be
// read through its inner line edit.
bool isField(QWidget *w)
{
    // The line edit inside an editable combo box or a spin box is its parent's.
    if (qobject_cast<QLineEdit *>(w) &&
        (qobject_cast<QComboBox *>(w->parentWidget()) || qobject_cast<QAbstractSpinBox *>(w->parentWidget())))
        return false;
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w) ||
           qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w) ||
           qobject_cast<QSpinBox *>(w) || qobject_cast<QDoubleSpinBox *>(w);
}

} // namespace

FieldValues readFields(QWidget *form)
{
    FieldValues r;
    if (!form)
        return r;
    for (QWidget *w : form->findChildren<QWidget *>())
        if (isField(w))
            r.insert(w, fieldValue(w));
    return r;
}

QVariant fieldValue(QWidget *w)
{
    if (auto *l = qobject_cast<LookupCombo *>(w))
        return l->keyValue();
    // A fixed-list combo is stored by position, an editable one by its text; setFieldValue and
    // fieldText read the value back the same way.
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->isEditable() ? QVariant(c->currentText()) : QVariant(c->currentIndex());
    // A masked edit showing only its mask holds nothing; a date edit, its date.
    // A date typed in part is no date: its text, so that it can be put back.
    if (auto *d = qobject_cast<DateEdit *>(w)) {
        // DateEdit derives from MaskEdit, so this branch must come before the masked-edit one. An
        // empty field gives a null value; a partial entry gives its text, which setFieldValue
        // restores as is.
        if (d->isEmpty())
            return QVariant();
        return d->date().isValid() ? QVariant(d->date()) : QVariant(d->text());
    }
    // MaskEdit is a QLineEdit (DateEdit connects its textChanged), so it is tested before the
    // plain line edit.
    if (auto *m = qobject_cast<MaskEdit *>(w))
        return m->isMasked() && m->isEmptyMasked() ? QString() : m->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        return p->toPlainText();
    if (auto *t = qobject_cast<QTextEdit *>(w))
        return t->toPlainText();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->isChecked();
    if (auto *s = qobject_cast<QSpinBox *>(w))
        return s->value();
    if (auto *d = qobject_cast<QDoubleSpinBox *>(w))
        return d->value();
    return QVariant();
}

void setFieldValue(QWidget *w, const QVariant &v)
{
    if (auto *l = qobject_cast<LookupCombo *>(w)) {
        l->setKeyValue(v);
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        // findText gives -1 for text not in the list, which clears the selection; setEditText then
        // still shows the text, so a typed entry survives.
        if (c->isEditable()) {
            c->setCurrentIndex(c->findText(v.toString()));
            c->setEditText(v.toString());
        } else {
            c->setCurrentIndex(v.toInt());
        }
    } else if (auto *d = qobject_cast<DateEdit *>(w); d && v.typeId() == QMetaType::QString) {
        d->setText(v.toString());
    } else if (auto *d = qobject_cast<DateEdit *>(w)) {
        // A QDateTime is cut to its date; a value that gives no valid date empties the field.
        const QDate date = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        if (date.isValid())
            d->setDate(date);
        else
            d->clear();
    } else if (auto *m = qobject_cast<MaskEdit *>(w)) {
        if (v.isNull() || v.toString().isEmpty())
            m->clear();
        else
            m->setText(v.toString());
    } else if (auto *c = qobject_cast<CalcEdit *>(w); c && v.typeId() != QMetaType::QString) {
        c->setValue(v.toDouble());
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(v.toString());
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
        p->setPlainText(v.toString());
    } else if (auto *t = qobject_cast<QTextEdit *>(w)) {
        t->setPlainText(v.toString());
    } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        // An exclusive radio button refuses to be unticked by itself.
        const bool exclusive = b->autoExclusive();
        // Exclusivity is lifted only for this call and then restored, so a false value can untick
        // a radio button.
        b->setAutoExclusive(false);
        b->setChecked(v.toBool());
        b->setAutoExclusive(exclusive);
    } else if (auto *s = qobject_cast<QSpinBox *>(w)) {
        s->setValue(v.toInt());
    } else if (auto *d = qobject_cast<QDoubleSpinBox *>(w)) {
        d->setValue(v.toDouble());
    }
}

QString fieldText(QWidget *w, const QVariant &v)
{
    if (auto *l = qobject_cast<LookupCombo *>(w)) {
        const int i = l->findData(v);
        return i >= 0 ? l->itemText(i) : QString();
    }
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->isEditable() ? v.toString() : c->itemText(v.toInt());
    if (qobject_cast<QAbstractButton *>(w))
        return v.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
        const QDate date = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    }
    // A number in a calc edit uses the edit's own display format; a string or null falls through
    // to plain text.
    if (auto *c = qobject_cast<CalcEdit *>(w); c && v.typeId() != QMetaType::QString && !v.isNull())
        return CalcEdit::formatFloat(c->displayFormat(), v.toDouble());
    return v.toString().trimmed();
}

QString conflictToolTip(const QString &stored)
{
    return QStringLiteral("Alterado também em outro computador. Gravado lá: %1")
        .arg(stored.isEmpty() ? QStringLiteral("(vazio)") : stored);
}

QColor conflictColor() { return QColor(0xff, 0xe0, 0x8a); }

void markConflict(QWidget *w, const QString &stored)
{
    if (!w)
        return;
    // Saved only on the first mark, so marking again with a newer stored value does not save the
    // conflict look as the original.
    if (!w->property(kConflict).toBool()) {
        w->setProperty(kToolTip, w->toolTip());
        w->setProperty(kStyle, w->styleSheet());
    }
    w->setProperty(kConflict, true);
    w->setToolTip(conflictToolTip(stored));
    const QString own = w->property(kStyle).toString();
    // The widget's own style comes first and the conflict rules after, so the later rules win
    // where both set the same property.
    w->setStyleSheet((own.isEmpty() ? QString() : own + QLatin1Char(';')) +
                     QStringLiteral("background-color: %1; border: 2px solid #c0392b;").arg(conflictColor().name()));
}

void clearConflict(QWidget *w)
{
    // An unmarked widget is left alone, so stale saved values never overwrite its current tooltip
    // and style.
    if (!w || !w->property(kConflict).toBool())
        return;
    w->setProperty(kConflict, false);
    w->setToolTip(w->property(kToolTip).toString());
    w->setStyleSheet(w->property(kStyle).toString());
}

bool isConflictMarked(const QWidget *w)
{
    return w && w->property(kConflict).toBool();
}

} // namespace ui
