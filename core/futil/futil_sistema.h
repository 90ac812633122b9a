#pragma once
// The utility service's reach into the machine: the system's settings, the
// system commands it runs (through seams tests replace, so nothing touches
// the machine) for file associations, the clock and the firewall, barcode
// pictures, mail through the desktop, and the check that one copy of the
// program runs. TFUtil (futil.h) inherits it.
#include "core/futil/futil_aplicacao.h"
#include "platform/os/process.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

class TFUtil_Sistema : public virtual TFUtil_Aplicacao
{
public:
    // ---- system settings
    // Instance check: true when another copy of the program holds the lock.
    bool Nao_Abrir_2_Vezes();
    static int Get_Altura_Barra_de_Tarefas();
    static QString Get_Windows_Language();
    static QString get_variavel_ambiente(const QString &Nome);
    // Hands the message, with its attachment, to the desktop's mail program
    // (xdg-email). A program that cannot be started shows "Erro ao enviar
    // e-mail (-1).", a missing attachment code 11; false then.
    bool enviarEmailViaOutlook(const QString &Assunto, const QString &Corpo, const QString &Nome,
                               const QString &Email, const QString &Anexo);

    // ---- system commands
    // Runs a system program with an argument list (never a shell) from a
    // fixed folder; with Aguardar it waits for its end, otherwise it only
    // starts it. Tests replace it, so nothing touches the machine.
    std::function<os::RunResult(const QString &Programa, const QStringList &Argumentos, bool Aguardar)> Executa_Comando;
    // The full path of a system program, "" when this machine has none.
    std::function<QString(const QString &Programa)> Localiza_Comando;
    // The program runs with the system administrator's rights.
    std::function<bool()> Administrador_Sistema;
    // Associates files "*." + Extensao with the program in the user's data
    // folder (a MIME type, a launcher, the default application); false, after
    // an error box, when a file cannot be written or the extension is not a
    // plain name.
    bool Registrar_Extensao(const QString &Extensao, const QString &Descricao, const QString &Programa,
                            const QString &Executavel);
    // Draws Texto as a barcode (Tipo: the barcode library's symbology number,
    // 20 = Code 128) into "cod_barra_temp.bmp" and "cod_barra_temp2.bmp" of
    // the program folder, the first cropped 6 pixels on each side; its path,
    // or "" after an error box when the text does not fit the type.
    QString Criar_Imagem_Codigo_Barras(const QString &Texto, int Tipo, bool Mostrar_Texto);
    // Sets the clock to Data_Hora's date, hour and minute when its day of the
    // month is not today's; false (with the refusal shown) when this user may
    // not or the command fails.
    bool Setar_Horario_Windows(const QDateTime &Data_Hora);
    // Opens TCP port 3050 in the firewall tool this machine has (ufw,
    // firewall-cmd or nft); false, with the reason shown, when there is none
    // or it refuses.
    bool AddFirewall3050();
    // Instance check per user and database: true when another copy answers
    // (it raises its window; this copy should end); otherwise this copy
    // starts answering for Form and false is returned.
    bool Verifica_Sistema_Rodando(const QString &Titulo, QWidget *Form, bool Mensagem, const QString &Banco = QString());
    // The local socket name the instance check uses for that title and database.
    static QString Nome_Instancia(const QString &Titulo, const QString &Banco);

private:
    struct InstanceLock;
    std::shared_ptr<InstanceLock> m_instanceLock;
    struct InstanceServer;
    std::shared_ptr<InstanceServer> m_instanceServer;
    os::RunResult executa(const QString &Programa, const QStringList &Argumentos, bool Aguardar = true);
    QString localiza(const QString &Programa) const;
};
