#pragma once
// The placeholders a print model carries, as data: "<" + display label + ">"
// with the value it prints. The renderer fills them and the designer offers
// them from one source, which the program's start wires to the patient
// register; the copy's own placeholder is the renderer's.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace db { class Query; }

struct Placeholder
{
    QString tag;    // "<Paciente>"
    QString value;  // "MARIA DA SILVA"; empty when nobody matched
};
// One party's placeholders, in the order the designer offers them.
using Placeholders = std::vector<Placeholder>;

// The visible fields of an open query as placeholders, with the current
// row's values (empty without a row). A field without a display label is
// offered by its name.
Placeholders placeholdersOf(const db::Query &Consulta);

// The value a placeholder takes from a party's list; none when the list does
// not hold it. When two fields bear one label the later one wins.
std::optional<QString> placeholderValue(const Placeholders &Campos, const QString &Tag);

// Where the patient's and the doctor's placeholders come from. Asked with a
// code: that one's values (every value empty when nobody has the code);
// asked with none: the placeholders alone, every value empty, as the
// designer offers them. Unset: no such placeholders.
struct PlaceholderSource
{
    std::function<Placeholders(std::optional<int> Cod_Paciente)> patient;
    std::function<Placeholders(std::optional<int> Cod_Usuario)> doctor;
};
// Set once by the program's start (and by tests); read by every print.
PlaceholderSource &placeholderSource();
