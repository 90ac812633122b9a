/*
 * Wires the day view's receipt button: the action takes the selected appointment's patient and
 * consultation value and hands them to the receipt dialog.
 */
#include "app/liga_recibo_agenda.h"
#include "agenda/dayview/fragenda.h"
#include "agenda/dmagenda.h"
#include "reports/receipts/cad_recibos.h"
#include "platform/db/query.h"

void Liga_Recibo_Agenda(TFrAgenda *Agenda)
{
    if (!Agenda)
        return;
    Agenda->Define_Acao(QStringLiteral("BtGerar_Recibo"), [Agenda] {
        if (!Agenda->Tem_Registros())
            return;
        const int paciente = Agenda->Cod_Paciente_Atual();
        // A code of zero or below is a slot with no registered patient, so no receipt is made.
        if (paciente <= 0)
            return;
        const double valor = DmAgenda->Qy_Lista.field(QStringLiteral("VALOR_CONSULTA")).asFloat();
        Recibo_Da_Consulta(Agenda->Cod_Agenda_Atual(), valor, paciente);
    });
}
