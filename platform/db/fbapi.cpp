#include "platform/db/fbapi.h"
#include <ibase.h>
#include <QVector>

namespace db::fb {

Firebird::IMaster *master()
{
    static Firebird::IMaster *m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil *util()
{
    static Firebird::IUtil *u = master()->getUtilInterface();
    return u;
}

Firebird::IStatus *sharedStatus()
{
    // One per thread: a worker thread on its own connection (or on this
    // one, as the start-up's statement preparation does) must not clear or
    // overwrite the status another thread is about to read.
    struct Holder
    {
        Firebird::IStatus *s = master()->getStatus();
        ~Holder() { s->dispose(); }
    };
    static thread_local Holder holder;
    return holder.s;
}

DbError toError(const Firebird::IStatus *status)
{
    char text[2048];
    util()->formatStatus(text, sizeof text, const_cast<Firebird::IStatus *>(status));
    QVector<long> codes;
    const intptr_t *v = const_cast<Firebird::IStatus *>(status)->getErrors();
    for (int i = 0; v && v[i] != isc_arg_end;) {
        const intptr_t kind = v[i];
        if (kind == isc_arg_gds)
            codes.append(static_cast<long>(v[i + 1]));
        i += (kind == isc_arg_cstring) ? 3 : 2;
    }
    const int sqlCode = v ? static_cast<int>(isc_sqlcode(reinterpret_cast<const ISC_STATUS *>(v))) : 0;
    return DbError::fromEngine(QString::fromLocal8Bit(text).trimmed(), codes, sqlCode);
}

} // namespace db::fb
