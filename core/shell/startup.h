#pragma once
// Start-up services of the program: the configuration files and the checks
// of the data folder and of the database connection, the repair of the
// window-placement file, the end of the program after a failed check, and the
// forced reconnection after a lost connection. Where the program's files are
// is the session's (core/session/sessao.h).
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QWidget;
namespace db { class Database; }

namespace startup {

// The database login: optional lines 4 (user) and 5 (password) of the
// configuration; empty values fall back to the program's default.
QString Usuario_Banco(const QStringList &config);
QString Senha_Banco(const QStringList &config);

// ---- ending the program after a failed check
// Ends this copy of the program only (other users' programs are never
// touched). The default asks the event loop to exit with `codigo` and marks
// the request, so code that runs before the loop can stop too.
void Encerrar_Programa(int codigo = 1);
bool Encerramento_Pedido();
int Codigo_Encerramento();
void Limpa_Encerramento();
// Replaces what ending the program does (tests record it instead).
void Define_Encerramento(std::function<void(int)> acao);

// ---- configuration files
// Loads a settings file into Lista. An unreadable file: "Não foi encontrado
// o arquivo de configuração." when Mostrar, and the program ends. A file
// with fewer than Linhas_Minimas lines is a configuration failure too, told
// whatever Mostrar is.
// Reads only a regular file of at most Limite_Arquivo_Config bytes.
bool Carrega_Arquivo_Config(QStringList &Lista, const QString &Arquivo, bool Mostrar, int Linhas_Minimas = 3);
constexpr qint64 Limite_Arquivo_Config = 1024 * 1024;
// Succeeds when the folder of line Linha (0-based) holds "base.gdb" or
// "base.fdb"; otherwise, when Mostrar, tells why and ends the program.
bool Verifica_Config(const QStringList &Lista, int Linha, bool Mostrar);
// Why a data folder cannot be used: one of the reasons of the file-server
// message, or empty when the folder is there and readable.
QString Motivo_Pasta(const QString &Pasta);
QString Mensagem_Servidor_Arquivos(const QStringList &Lista, int Linha, const QString &Motivo);
// Connects Banco. On failure writes the error text to Arquivo_Log (when
// given) and, when Mostrar, shows the connection message and ends the program.
bool Verifica_Conexao_DB(db::Database &Banco, const QString &Arquivo_Log, bool Mostrar);
QString Mensagem_Conexao_DB();
// The database file is held by another program on this computer: the reason
// instead of the list of possible causes.
QString Mensagem_Base_Em_Uso(const QString &Banco);
// A configuration value as messages show it: a very long one keeps its start
// and end around "...", so the box still fits the screen.
QString Encurta(const QString &Valor, int Maximo = 120);
// Whether a new file can be made in `Pasta` (made and removed at once).
bool Pasta_Gravavel(const QString &Pasta);
// Said when the data folder cannot be written: this computer's and its users'
// settings (window places, columns, markers) would be lost without a word.
QString Mensagem_Pasta_Nao_Gravavel(const QString &Pasta);
extern const char *const Mensagem_Config_Ausente;
QString Mensagem_Config_Incompleta(const QString &Arquivo, int Linhas_Minimas);

// A window closed while minimised reopens in its normal state.
void Normaliza_Form_Storage(const QString &Arquivo);

// ---- lost connection
// Closes the connection and opens it again, up to 11 times with a pause of
// 2000 ms before each attempt; true when an attempt connected.
bool Forca_Abertura_Base_De_Dados(db::Database &Banco);
constexpr int Tentativas_Reconexao = 11;
constexpr int Pausa_Reconexao_Ms = 2000;
// The pause between attempts (tests make it short and count the attempts).
void Define_Pausa_Reconexao(std::function<void(int ms)> pausa);
// A form with this dynamic property set to true is left open by
// Fecha_Formularios_Abertos: it keeps what the user typed across a
// reconnection and writes it on the new connection.
inline constexpr const char *Propriedade_Mantem_Na_Reconexao = "Mantem_Na_Reconexao";
// Plain forms of the application closed before reconnecting (all but the main
// and the wait window, and those marked with the property above).
void Fecha_Formularios_Abertos();

// Keeps at least 150 pixels of a window on the desktop and its top edge on it.
void OnMove(QWidget *Form);

// The buttons the read-only mode and the frame commands act on: exactly the
// bitmap-button class (ui::BitBtn), never speed buttons or other buttons.
bool E_Botao_Bitmap(const QObject *o);

} // namespace startup
