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

struct Campo_Impressao
{
    QString Marcador;  // "<Paciente>"
    QString Valor;     // "MARIA DA SILVA"; empty when nobody matched
};
// One party's placeholders, in the order the designer offers them.
using Campos_Impressao = std::vector<Campo_Impressao>;

// The visible fields of an open query as placeholders, with the current
// row's values (empty without a row). A field without a display label is
// offered by its name.
Campos_Impressao Campos_Da_Consulta(const db::Query &Consulta);

// The value a placeholder takes from a party's list; none when the list does
// not hold it. When two fields bear one label the later one wins.
std::optional<QString> Valor_Campo(const Campos_Impressao &Campos, const QString &Marcador);

// Where the patient's and the doctor's placeholders come from. Asked with a
// code: that one's values (every value empty when nobody has the code);
// asked with none: the placeholders alone, every value empty, as the
// designer offers them. Unset: no such placeholders.
struct Fonte_Campos_Impressao
{
    std::function<Campos_Impressao(std::optional<int> Cod_Paciente)> Paciente;
    std::function<Campos_Impressao(std::optional<int> Cod_Usuario)> Medico;
};
// Set once by the program's start (and by tests); read by every print.
Fonte_Campos_Impressao &Fonte_Campos();
