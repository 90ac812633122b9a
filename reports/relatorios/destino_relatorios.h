#pragma once
// Where the management reports and the agenda printouts go: the report
// preview, or a function of the tests that takes the laid-out pages.
#include "platform/report/pagelist.h"
#include <QHash>
#include <QList>
#include <QVariant>
#include <functional>

namespace db { class Query; }

namespace relatorios {

using Visualizador = std::function<void(const report::Document &)>;
// Empty: the preview again.
void Define_Visualizador(Visualizador Funcao);

// Opens `Documento` in a new preview, maximized and zoomed to fit the page.
// `Ao_Fechar` runs once the preview has closed (at once when a test's
// function took the pages).
void Visualiza(const report::Document &Documento, std::function<void()> Ao_Fechar = {});

// Every row of `Consulta` (fields by upper-case name, calculated ones
// included), read without moving its current row: the snapshot a report is
// laid out from.
using Linha = QHash<QString, QVariant>;
QList<Linha> Le_Linhas(db::Query &Consulta);

} // namespace relatorios
