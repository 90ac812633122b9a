#include "printing/models/campos_impressao.h"
#include "platform/db/query.h"

Campos_Impressao Campos_Da_Consulta(const db::Query &Consulta)
{
    Campos_Impressao out;
    const bool vazia = Consulta.isEmpty();
    for (int i = 0; i < Consulta.fieldCount(); ++i) {
        const db::Field f = Consulta.field(i);
        if (!f.meta().visible)
            continue;
        const QString rotulo = f.displayLabel().isEmpty() ? f.fieldName() : f.displayLabel();
        out.push_back({QLatin1Char('<') + rotulo + QLatin1Char('>'), vazia ? QString() : f.asString()});
    }
    return out;
}

std::optional<QString> Valor_Campo(const Campos_Impressao &Campos, const QString &Marcador)
{
    for (auto it = Campos.rbegin(); it != Campos.rend(); ++it)
        if (it->Marcador == Marcador)
            return it->Valor;
    return std::nullopt;
}

Fonte_Campos_Impressao &Fonte_Campos()
{
    static Fonte_Campos_Impressao fonte;
    return fonte;
}
