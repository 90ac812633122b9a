#include "agenda/acoes/comandos_agenda.h"
#include "platform/db/loadedrow.h"
#include "core/session/direitos.h"
#include "core/session/sessao.h"
#include "patients/dmvorn.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"
#include "platform/ui/messages.h"
#include <functional>
#include <optional>

namespace agenda {

QString Alterado_Em_Outro()
{
    return db::changedElsewhereText(db::RowWrite::ChangedElsewhere, QStringLiteral("Este agendamento"));
}

Permissoes sessionRights()
{
    const LoggedUser &u = session().Usuario_Logado;
    Permissoes p;
    p.Cod_Usuario = u.Cod;
    p.Acesso_Agendar = u.Acesso_Agendar;
    return p;
}

const char *const Sem_Permissao_Agendar = "Você não possui permissão para realizar agendamentos.";
const char *const Horario_Ocupado = "Já há um paciente marcado neste horário.";

namespace {

bool sim(const QString &texto, ui::MsgType tipo)
{
    return ui::Messages::show(texto, tipo, ui::BtnYes | ui::BtnNo) == ui::ModalResult::Yes;
}

bool podeAgendar(const Permissoes &P)
{
    if (session().Somente_Leitura)
        return false;
    if (!P.Acesso_Agendar) {
        ui::Messages::information(QString::fromUtf8(Sem_Permissao_Agendar));
        return false;
    }
    return true;
}

// Just before a command writes: the right as the logged user's row holds it
// now, since another workstation may have taken it after the log-in or the
// last refresh read it. Rights given for someone else are the caller's.
bool aindaPodeAgendar(const Permissoes &P)
{
    if (P.Cod_Usuario != session().Usuario_Logado.Cod || direitos::Vigente(QStringLiteral("ACESSO_AGENDAR")))
        return true;
    ui::Messages::information(QString::fromUtf8(Sem_Permissao_Agendar));
    return false;
}

// The Vorn question, when the appointment has exams held in Vorn: `Codigos`
// gets their report headers. False when the user does not go on.
bool perguntaVorn(Escritas_Agenda &e, int Cod_Agenda, QList<int> &Codigos)
{
    Codigos = e.Codigos_Vorn(Cod_Agenda);
    if (Codigos.isEmpty())
        return true;
    return sim(QStringLiteral("Este agendamento possui cadastro(s) dentro do Vorn que TAMBÉM SERÁ(ÃO) EXCLUÍDO(S). "
                              "Certeza que desejas continuar?"),
               ui::MsgType::Warning);
}

// Vorn's report headers go only after the appointment's own rows are gone
// for good; a failure there is shown, and the appointment stays deleted.
void excluiLaudos(const QList<int> &Codigos)
{
    if (Codigos.isEmpty())
        return;
    QString falha;
    if (!DmVorn) {
        falha = QStringLiteral("o Vorn não está configurado neste computador.");
    } else {
        for (int c : Codigos) {
            try {
                DmVorn->del_laudo(c);
            } catch (const EVornError &e) {
                falha = e.message();
                break;
            } catch (const db::DbError &e) {
                falha = userMessage(e);
                break;
            }
        }
    }
    if (!falha.isEmpty())
        ui::Messages::error(QStringLiteral("Não foi possível excluir o(s) cadastro(s) do Vorn deste agendamento.\r") + falha);
}

// What a command that wrote nothing tells the user.
void mostraFalha(Escritas_Agenda::Resultado r)
{
    if (r == Escritas_Agenda::Resultado::Associada)
        ui::Messages::information(QStringLiteral(
            "Não foi possível excluir este registro, pois o mesmo está associado a outro cadastro no sistema."));
    else if (r == Escritas_Agenda::Resultado::Alterada)
        ui::Messages::information(Alterado_Em_Outro());
}

} // namespace

bool Pergunta_Em_Uso(db::Database *Banco, int Cod_Agenda)
{
    if (!Escritas_Agenda(Banco).Em_Uso(Cod_Agenda))
        return true;
    return sim(QStringLiteral("Esta consulta já está sendo visualizada em outro computador. Deseja continuar com esta operação?"),
               ui::MsgType::Information);
}

namespace {

// After the Vorn question, the write that removes the appointment (or its
// booking); the Vorn headers only once that committed. Feito when both ran;
// nullopt when the user stopped or the write failed (shown).
std::optional<Escritas_Agenda::Resultado>
removeComVorn(db::Database *Banco, const Linha_Agenda &Linha,
              const std::function<Escritas_Agenda::Resultado(Escritas_Agenda &)> &Escrita, const QString &Falha)
{
    Escritas_Agenda e(Banco);
    QList<int> laudos;
    if (!perguntaVorn(e, Linha.Cod_Agenda, laudos))
        return std::nullopt;
    Escritas_Agenda::Resultado r;
    try {
        r = Escrita(e);
    } catch (const db::DbError &erro) {
        ui::Messages::error(Falha + QStringLiteral("; nada foi alterado.\r") + userMessage(erro));
        return std::nullopt;
    }
    if (r == Escritas_Agenda::Resultado::Feito)
        excluiLaudos(laudos);
    else
        mostraFalha(r);
    return r;
}

} // namespace

bool Confere_Linha(db::Database *Banco, const Linha_Agenda &Linha)
{
    bool vale = false, ocupado = false;
    {
        db::Transaction t(Banco);
        t.setReadOnly(true);
        t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        t.start();
        vale = rowHolds(t, Linha.Cod_Agenda, Linha.Vista());
        if (Linha.Cod_Paciente == 0) {
            const QVariant agora = db::firstValue(t, QStringLiteral("select cod_paciente from agenda where cod_agenda = :k"),
                                                  {{QStringLiteral("k"), Linha.Cod_Agenda}});
            // A free row beside a booked one at the same time is no free time.
            ocupado = (!agora.isNull() && agora.toInt() != 0) ||
                      (vale && minuteTaken(t, Linha.Cod_Medico, Linha.Data, Linha.Cod_Agenda));
        }
        t.commit();
    }
    if (ocupado)
        ui::Messages::information(QString::fromUtf8(Horario_Ocupado));
    else if (!vale)
        ui::Messages::information(Alterado_Em_Outro());
    return vale && !ocupado;
}

bool Comando_Excluir(db::Database *Banco, const Linha_Agenda &Linha, const Permissoes &P)
{
    if (Linha.Cod_Agenda <= 0 || !podeAgendar(P))
        return false;
    if (!Pergunta_Em_Uso(Banco, Linha.Cod_Agenda))
        return false;
    if (!sim(QStringLiteral("Você realmente deseja excluir esta consulta?"), ui::MsgType::Confirmation))
        return false;
    if (!aindaPodeAgendar(P))
        return false;
    const auto r = removeComVorn(
        Banco, Linha, [&](Escritas_Agenda &e) { return e.Exclui(Linha, P.Cod_Usuario); },
        QStringLiteral("Não foi possível excluir esta consulta"));
    if (r == Escritas_Agenda::Resultado::Feito)
        ui::Messages::information(QStringLiteral("Registro excluído com sucesso."));
    // A row changed elsewhere: the list must show what it holds now.
    return r == Escritas_Agenda::Resultado::Feito || r == Escritas_Agenda::Resultado::Alterada;
}

bool Comando_Cancelar(db::Database *Banco, const Linha_Agenda &Linha, const Permissoes &P)
{
    if (Linha.Cod_Agenda <= 0 || Linha.Cod_Paciente == 0 || session().Somente_Leitura)
        return false;
    if (!sim(QStringLiteral("Você realmente deseja cancelar esta consulta?"), ui::MsgType::Warning))
        return false;
    const auto r = removeComVorn(
        Banco, Linha, [&](Escritas_Agenda &e) { return e.Cancela(Linha, P.Cod_Usuario); },
        QStringLiteral("Não foi possível cancelar esta consulta"));
    return r.has_value();
}

bool Comando_Confirmar(db::Database *Banco, const Linha_Agenda &Linha, bool Compareceu, const Permissoes &P)
{
    if (Linha.Cod_Agenda <= 0 || session().Somente_Leitura)
        return false;
    if (!Pergunta_Em_Uso(Banco, Linha.Cod_Agenda))
        return false;
    Escritas_Agenda::Resultado r;
    try {
        r = Escritas_Agenda(Banco).Confirma(Linha, Compareceu, P.Cod_Usuario);
    } catch (const db::DbError &erro) {
        ui::Messages::error(QStringLiteral("Não foi possível gravar a confirmação; nada foi alterado.\r") + userMessage(erro));
        return false;
    }
    mostraFalha(r);
    return true;
}

bool Comando_Reservar(db::Database *Banco, const QList<Linha_Agenda> &Linhas, const Permissoes &P)
{
    if (Linhas.isEmpty() || !podeAgendar(P))
        return false;
    const QString pergunta = Linhas.size() == 1
                                 ? QStringLiteral("Você realmente deseja reserver o horário selecionado?")
                                 : QStringLiteral("Você realmente deseja reserver os ") + QString::number(Linhas.size()) +
                                       QStringLiteral(" horários selecionados?");
    if (!sim(pergunta, ui::MsgType::Confirmation))
        return false;
    const QString ocupados = QStringLiteral(
        "Não foi possível reservar os horários, pois um ou mais horários selecionados já estão ocupados.");
    for (const Linha_Agenda &l : Linhas)
        if (l.Cod_Paciente != 0) {
            ui::Messages::show(ocupados, ui::MsgType::Error, ui::BtnOk);
            return false;
        }
    if (!aindaPodeAgendar(P))
        return false;
    bool feito = false;
    try {
        feito = Escritas_Agenda(Banco).Reserva(Linhas, P.Cod_Usuario);
    } catch (const BookBusy &erro) {
        // Not taken slots: the doctor's book is being written elsewhere.
        ui::Messages::error(erro.message());
        return false;
    } catch (const db::DbError &erro) {
        ui::Messages::error(QStringLiteral("Não foi possível reservar os horários; nada foi gravado.\r") + userMessage(erro));
        return false;
    }
    if (!feito) {
        // Booked on another workstation since the list was read.
        ui::Messages::show(ocupados, ui::MsgType::Error, ui::BtnOk);
    }
    return true;
}

} // namespace agenda
