#pragma once
// The two reports of the receipts on the report engine: the half-sheet
// receipt and the listing with its total, laid out as page lists and handed
// to the preview, from which the user prints or exports.
#include "reports/receipts/impressao_recibos.h"
#include "platform/report/pagelist.h"
#include <functional>

namespace recibos {

// The receipt on a half sheet (210 x 148.5 mm).
report::Document Documento_Recibo(const Recibo_Impresso &Recibo);
// The listing on A4 landscape.
report::Document Documento_Listagem(const Listagem_Recibos &Listagem);

// Where a laid-out report goes instead of the report preview (tests); empty:
// the preview.
using Visualizador = std::function<void(const report::Document &)>;
void Define_Visualizador(Visualizador Funcao);

void Visualiza_Recibo(const Recibo_Impresso &Recibo);
void Visualiza_Listagem(const Listagem_Recibos &Listagem);

} // namespace recibos
