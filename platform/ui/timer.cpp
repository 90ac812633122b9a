#include "platform/ui/timer.h"
#include "platform/ui/errorsink.h"

TTimer::TTimer(QObject *parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, ui::guarded(this, &TTimer::timeout));
}

void TTimer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    apply();
}

void TTimer::setInterval(int ms)
{
    m_interval = ms;
    apply();
}

int TTimer::Milissegundos(qint64 segundos)
{
    if (segundos <= 0)
        return 0;
    // Beyond the cap the product could overflow even in 64 bits.
    if (segundos > qint64(Maximo_Ms) / 1000)
        return Maximo_Ms;
    return int(segundos * 1000);
}

void TTimer::setIntervalSeconds(qint64 segundos) { setInterval(Milissegundos(segundos)); }

void TTimer::apply()
{
    if (m_enabled && m_interval > 0) {
        m_timer.start(m_interval);  // restarts the count, as setting the interval did
    } else {
        m_timer.stop();
    }
}
