#pragma once
// A control can be switched off for several reasons at once: the read-only
// copy (buttons that change data), a list with no row (buttons that act on
// the current row), a command not wired in this build, a right the logged
// user lacks. Each rule switches its own reason without knowing the others,
// and the control is enabled only while no reason holds, so a row appearing
// never re-enables a button that the read-only copy switched off.
#include <QStringList>

class QWidget;

namespace ui {

inline constexpr const char *kOffReadOnly = "somente-leitura";
inline constexpr const char *kOffNoRow = "sem-linha";
inline constexpr const char *kOffNotWired = "sem-comando";
inline constexpr const char *kOffNoRight = "sem-direito";

void setOffFor(QWidget *control, const char *reason, bool off);
bool isOffFor(const QWidget *control, const char *reason);
QStringList offReasons(const QWidget *control);

} // namespace ui
