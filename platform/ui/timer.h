#pragma once
#include <QObject>
#include <QTimer>
#include <limits>

// A timer that never fires while its interval is 0 (a setting of 0 means
// "off"): it runs only when enabled with a positive interval.
class TTimer : public QObject
{
    Q_OBJECT
public:
    explicit TTimer(QObject *parent = nullptr);
    void setEnabled(bool enabled);
    bool enabled() const { return m_enabled; }
    void setInterval(int ms);
    int interval() const { return m_interval; }
    // An interval the settings give in seconds. Converted in 64 bits and
    // capped at the longest interval a timer holds (Maximo_Ms, about 24.8
    // days): a longer setting waits that long instead of wrapping around
    // into a short one. Negative means off, as 0 does.
    void setIntervalSeconds(qint64 segundos);
    static int Milissegundos(qint64 segundos);
    static constexpr int Maximo_Ms = std::numeric_limits<int>::max();
    // Running: enabled with a positive interval.
    bool isActive() const { return m_timer.isActive(); }

signals:
    void timeout();

private:
    void apply();
    QTimer m_timer;
    bool m_enabled = false;
    int m_interval = 0;
};
