/*
 * Keeps a control's reasons for being off as a string list property and enables it only while that
 * list is empty.
 */
#include "platform/ui/switches.h"
#include <QVariant>
#include <QWidget>

namespace ui {

namespace {
const char *const kProperty = "SalvoraOffReasons";
}

QStringList offReasons(const QWidget *control)
{
    return control ? control->property(kProperty).toStringList() : QStringList();
}

bool isOffFor(const QWidget *control, const char *reason)
{
    return offReasons(control).contains(QLatin1String(reason));
}

void setOffFor(QWidget *control, const char *reason, bool off)
{
    if (!control)
        return;
    QStringList reasons = offReasons(control);
    const QString r = QLatin1String(reason);
    // A reason is stored once, so switching it on twice and off once clears it.
    if (off && !reasons.contains(r))
        reasons << r;
    else if (!off)
        reasons.removeAll(r);
    control->setProperty(kProperty, reasons);
    control->setEnabled(reasons.isEmpty());
}

} // namespace ui
