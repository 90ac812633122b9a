#pragma once
// The properties that carry behaviour on the program's forms, kept as dynamic
// properties on any widget: Tag (an integer: -1 cleared with its dialog, 1 a
// hosted list frame, 2 a button that changes data...), Hint (a text read as
// data, not a tooltip), HelpContext and HelpKeyword (the pairing of a lookup
// with its buttons).
#include <QObject>
#include <QString>
#include <QVariant>

namespace ui {

inline int tag(const QObject *o) { return o ? o->property("Tag").toInt() : 0; }
inline void setTag(QObject *o, int value) { o->setProperty("Tag", value); }
inline QString hint(const QObject *o) { return o ? o->property("Hint").toString() : QString(); }
inline void setHint(QObject *o, const QString &value) { o->setProperty("Hint", value); }
inline int helpContext(const QObject *o) { return o ? o->property("HelpContext").toInt() : 0; }
inline void setHelpContext(QObject *o, int value) { o->setProperty("HelpContext", value); }
inline QString helpKeyword(const QObject *o) { return o ? o->property("HelpKeyword").toString() : QString(); }
inline void setHelpKeyword(QObject *o, const QString &value) { o->setProperty("HelpKeyword", value); }

} // namespace ui
