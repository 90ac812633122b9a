#pragma once
// The two reports of the receipts on the report engine: laid out as pages and
// opened in the preview. Each call returns when its preview closes.
#include "documents/receipts/impressao_recibos.h"

namespace recibos {

void Visualiza_Recibo(const Recibo_Impresso &Recibo);
void Visualiza_Listagem(const Listagem_Recibos &Listagem);

} // namespace recibos
