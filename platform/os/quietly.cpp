/*
 * Runs a step inside a catch-all, so that any exception it throws becomes a logged line "step:
 * reason" and a false result.
 */
#include "platform/os/quietly.h"
#include <QtGlobal>

namespace {

std::function<void(const QString &)> &logger()
{
    static std::function<void(const QString &)> l;
    return l;
}

void log(const char *step, const QString &why)
{
    const QString line = QStringLiteral("%1: %2").arg(QString::fromUtf8(step), why);
    // With no logger set, the line goes to qWarning as an argument, so a % inside it is never read
    // as a format.
    if (logger())
        logger()(line);
    else
        qWarning("%s", qPrintable(line));
}

} // namespace

void setQuietlyLogger(std::function<void(const QString &)> l) { logger() = std::move(l); }

bool quietly(const char *step, const std::function<void()> &f)
{
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        log(step, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        log(step, QStringLiteral("unknown failure"));
    }
    return false;
}
