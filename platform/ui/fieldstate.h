#pragma once
// What the input fields of a form hold, read and put back as one set, and the
// mark of a field whose value another workstation changed too.
//
// A form whose write was refused shows what is stored and keeps what its user
// typed: it reads its fields, shows the stored record, and puts back each
// field the user had changed since the load. A field changed at both places
// is marked (its look and a tooltip with the stored value) until the user
// decides; the mark never vanishes by a timer.
#include <QHash>
#include <QString>
#include <QVariant>

class QColor;
class QWidget;

namespace ui {

using FieldValues = QHash<QWidget *, QVariant>;

// The fields under `form` that hold a value the user types or picks (line
// and text edits, combo and lookup boxes, check and radio buttons, spin boxes).
FieldValues readFields(QWidget *form);
// What the field holds: a masked box showing only its empty mask holds
// nothing (an empty text), as a box nobody typed in.
QVariant fieldValue(QWidget *field);
void setFieldValue(QWidget *field, const QVariant &value);
// The value as a user reads it ("Sim"/"Não" for a tick).
QString fieldText(QWidget *field, const QVariant &value);

// Marks `field` as changed at both places, `stored` being what is stored
// elsewhere as the field shows it.
void markConflict(QWidget *field, const QString &stored);
// The tooltip and the background of such a mark, for cells marked the same way.
QString conflictToolTip(const QString &stored);
QColor conflictColor();
void clearConflict(QWidget *field);
bool isConflictMarked(const QWidget *field);

} // namespace ui
