/*
 * Turns an open query's visible fields into tagged placeholders, finds a tag's value in such a
 * list, and keeps the single process-wide placeholder source that the program's start fills and
 * every print reads.
 */
#include "printing/models/campos_impressao.h"
#include "platform/db/query.h"

Placeholders placeholdersOf(const db::Query &Consulta)
{
    Placeholders out;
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

std::optional<QString> placeholderValue(const Placeholders &Campos, const QString &Tag)
{
    // The search runs from the end, so of two fields with one label the later one wins.
    for (auto it = Campos.rbegin(); it != Campos.rend(); ++it)
        if (it->tag == Tag)
            return it->value;
    return std::nullopt;
}

PlaceholderSource &placeholderSource()
{
    static PlaceholderSource fonte;
    return fonte;
}
