#include "core/session/sessao.h"

Session &session()
{
    static Session s;
    return s;
}
