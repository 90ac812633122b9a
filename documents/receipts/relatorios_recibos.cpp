#include "documents/receipts/relatorios_recibos.h"
#include "platform/ui/messages.h"

namespace recibos {

// Until the report engine is part of the program, the preview cannot open;
// say so rather than pretend a receipt was printed.
void Visualiza_Recibo(const Recibo_Impresso &)
{
    ui::Messages::error(QStringLiteral("A visualização de relatórios ainda não está disponível."));
}

void Visualiza_Listagem(const Listagem_Recibos &)
{
    ui::Messages::error(QStringLiteral("A visualização de relatórios ainda não está disponível."));
}

} // namespace recibos
