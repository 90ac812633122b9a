/*
 * Holds the agenda's doctor and day in one heap object that is never freed, and emits a signal
 * only when a value really changes. It also holds a one-shot flag that a log-in sets and the day
 * view's first showing clears.
 */
#include "core/shell/agendastate.h"

TAgenda_Estado *Agenda_Estado()
{
    static TAgenda_Estado *estado = new TAgenda_Estado;
    return estado;
}

void TAgenda_Estado::Define_Medico(int Cod_Medico)
{
    if (m_medico == Cod_Medico)
        return;
    m_medico = Cod_Medico;
    emit medicoAlterado(m_medico);
}

void TAgenda_Estado::Define_Data(const QDate &Data)
{
    if (m_data == Data)
        return;
    m_data = Data;
    emit dataAlterada(m_data);
}

bool TAgenda_Estado::Consome_Primeira_Exibicao(const QDate &Hoje, int Medico_Logado)
{
    if (!m_primeira)
        return false;
    m_primeira = false;
    Define_Data(Hoje);
    if (Medico_Logado > 0)
        Define_Medico(Medico_Logado);
    return true;
}

void TAgenda_Estado::Reinicia()
{
    m_medico = -1;
    m_data = QDate();
    m_primeira = true;
}
