#pragma once
// The further routines of the shared utility service: backup and restore,
// streams, files and folders, form and control routines, system commands,
// grid export and layouts. TFUtil (futil.h) inherits it, with the SQL
// routines on names (futil_sql_rotinas.h), the text routines (futil_textos.h)
// and the number routines (futil_numbers.h).
#include "platform/zip/archive.h"
#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include "platform/os/process.h"
#include <functional>
#include <memory>

class QAction;
class QChart;
class QComboBox;
class QIODevice;
class QImage;
class QObject;
class QPoint;
class QPlainTextEdit;
class QTableView;
class QWidget;

namespace db { class Database; class Query; class Transaction; }

// What a file dialog of the service asks: a save or an open dialog with its
// title, filter (as "Description|*.ext|...") and proposed file name.
struct Pedido_Arquivo
{
    bool Salvar = true;
    QString Titulo;
    QString Filtro;
    QString Nome_Proposto;
};

class TFUtil_Arquivos
{
public:
    virtual ~TFUtil_Arquivos() = default;

    // ---- seams
    // Chooses a file for a dialog of the service; returns "" when cancelled.
    // Empty: the platform's file dialog.
    std::function<QString(const Pedido_Arquivo &)> Escolhe_Arquivo;
    // The application title the proposed backup names carry.
    QString Titulo_Aplicacao = QStringLiteral("Salvora 2019");
    // Folder of the executable (hourglass animation, barcode pictures).
    QString Pasta_Programa;
    // Called between copying the database and writing the archive, and after
    // the database copy is taken: a test uses it to write meanwhile.
    std::function<void()> Durante_Copia_Base;
    // Called by a restore before each file of the archive takes its place
    // (name relative to the folder), and once more with "" after the restored
    // database opened; false stands for a failure of that step, so a test can
    // break the swap half-way.
    std::function<bool(const QString &)> Antes_De_Trocar;
    // Called by a restore at the points where a crash matters: "extracao"
    // (archive extracted, nothing moved), "troca" before each move of a file
    // (with the moves done so far) and once after the last, "concluida"
    // (the restored database opened, the kept files not yet removed). True
    // makes the restore stop there as the end of the process would: nothing
    // is cleaned up or put back, and the journal is left for the next start.
    std::function<bool(const QString &Etapa, int Movimentos)> Simula_Queda;
    // How much a restore may extract: a setting, its defaults in the type.
    ziparchive::Limits Limites_Restauracao;

    // ---- backup and restore of the shared data folder
    // 0 = cancelled, 1 = failed, 2 = done. Without Arquivo a save dialog asks.
    // The database the connection `Banco` uses is copied consistently while
    // other workstations keep working (the engine's backup lock), and the
    // archive being written is never put into itself.
    int Faz_Backup(db::Database *Banco, const QString &Pasta, bool So_Base, const QString &Arquivo = QString());
    // 0 = cancelled, no file or refused (other workstations connected),
    // 1 = failed, 2 = done. All or nothing: the archive is extracted beside
    // the folder and checked first (it holds the database, the database opens,
    // every entry agrees with its checksum and size, limits on size), then
    // each file takes its place while the one it replaces is kept aside; on
    // any failure, up to the reopening of the restored database, the kept
    // files go back. Reopens the connection afterwards.
    int Restaurar_Backup(db::Database *Banco, const QString &Pasta, const QString &Arquivo = QString());
    // Backup and restore call this first to put the zip engine in place. The
    // engine (libzip) is a shared library the program is linked with, so there
    // is no file to write.
    void Extrai_ZipDll() {}
    // "Backup_" + title + "_" + dd_mm_yyyy + ".zip".
    QString Nome_Backup_Proposto(const QDate &Data) const;
    // Number of connections to the database other than `Banco`'s own.
    static int Outras_Conexoes(db::Database *Banco);

    // ---- streams (blocks framed by a 4-byte little-endian signed length)
    static bool ReadMemoryStreamFromStream(QIODevice *Stream, QByteArray &Memoria);
    static void WriteMemoryStreamToStream(QIODevice *Stream, const QByteArray &Memoria);
    static bool ReadBitmapFromStream(QIODevice *Stream, QImage &Figura);
    static void WriteBitmapToStream(QIODevice *Stream, const QImage *Figura);

    // ---- files and folders
    int Faz_Backup_Sem_Arq_Base(const QString &Pasta, const QString &Arquivo, bool Silencioso);
    int Compactar_Arquivos(const QStringList &Arquivos, const QString &Arquivo, bool Mensagens);
    int Compactar_Arquivos(QPlainTextEdit *Lista, const QString &Arquivo, bool Mensagens);
    static void Ajusta_Figura(const QString &Origem, const QString &Destino, int Altura, int Largura);
    // A launcher file Nome + ".desktop" in the special folder (this platform's
    // shortcut), pointing at Destino and started in its folder.
    void Cria_Atalho(const QString &Nome, const QString &Destino, int Pasta_Especial, bool Apagar);
    static void Ler_Arquivo_Unicode(QStringList &Linhas, const QString &Arquivo);
    static void Ler_Arquivo_Unicode(QPlainTextEdit *Memo, const QString &Arquivo);
    static void Abre_Arquivo_ShellExecute(const QString &Arquivo);
    static void CreatePath(const QString &Caminho);
    static bool Apaga_Diretorio(const QString &Pasta);
    // The folder a shell special-folder code names (0x0000 desktop, 0x0005
    // documents, 0x0007 autostart...), on this desktop; "" for an unknown code.
    static QString GetSpecialFolderPath(int Codigo);
    QString Get_Save_Path(const QStringList &Itens, int Indice) const;
    void Extrai_HourGlass();

    // ---- forms and controls
    static void OnKeyPress_So_Numeros_Inteiros(QChar &Key);
    static void OnKeyPress_So_Numeros_Reais(QChar &Key);
    static void Enabled_Component(QObject *Controle, bool Habilitar);
    static void Troca_Cor(QWidget *Controle, const QColor &Cor, const QColor &Cor_Check);
    static void Set_Focus(QObject *Dono, const QString &Nome, bool Frames);
    static void Traduz(QWidget *Form, const QString &Pasta);
    static void Combo_Vorn(QComboBox *Origem, QComboBox *Destino);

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

    // ---- system commands (futil_arquivos_sistema.cpp)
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
    // The chart's left axis from the smallest value of its series (whole
    // part) minus Inferior (0 when Inferior is -12345) to the largest plus Superior.
    static void Set_Range_Grafico(QChart *Grafico, double Superior, double Inferior);
    // Replaces the main window's current MDI child by a new form from Classe,
    // frameless and maximized; saves the old child's grid layouts and loads
    // the new one's (Save_Colunas_Grid); copies Form's caption into Titulo.
    // Not re-entrant: a call during another returns nullptr.
    QWidget *Cria_MDI_Form(const std::function<QWidget *()> &Classe, QWidget *&Form, QWidget *Principal,
                           QWidget *Desabilitar, QWidget *Titulo, const QString &Pasta);


protected:
    QString Escolhe(const Pedido_Arquivo &Pedido);
    // The restore proper, after the questions; true when the restored
    // database is open in place.
    // `Motivo` receives why, when the user can act on it.
    bool restauraTudoOuNada(db::Database *Banco, const QString &Pasta, const QString &Origem, const QString &NomeBase,
                            QString *Motivo = nullptr);
    // The name under which `Banco`'s engine reaches a file of the data folder:
    // `Local` for this process's own engine, the live name's folder plus
    // `Relativa` for a server.
    static QString nomeParaBanco(db::Database *Banco, const QString &Local, const QString &Relativa);
    // Whether the database `Nome` opens with `Banco`'s login and is a
    // practice database: every table of the program's definition and the one
    // options row. When it opens but is not, `Motivo` says so.
    static bool abreBase(db::Database *Banco, const QString &Nome, QString *Motivo = nullptr);
    // Asks whether the existing file Arquivo may be replaced; true for "Sim".
    // Shared by the backup routines before they write an archive.
    bool Pergunta_Substituir(const QString &Arquivo);

private:
    struct InstanceLock;
    std::shared_ptr<InstanceLock> m_instanceLock;
    struct InstanceServer;
    std::shared_ptr<InstanceServer> m_instanceServer;
    os::RunResult executa(const QString &Programa, const QStringList &Argumentos, bool Aguardar = true);
    QString localiza(const QString &Programa) const;

public:
    // ---- language, password box, grid export and layouts, dynamic forms, dragging
    // Selects the dictionary language (1 Portuguese, 2 English) and rewrites
    // the dialogs' texts in it.
    void Set_Language(int Idioma);
    // Modal box with a password edit; the typed text on OK, "" otherwise.
    // Shown through Mostra_Modal, so tests answer it with the modal executor.
    static QString PasswordInputBox(const QString &Caption, const QString &Prompt);
    // Chooses the export file and its format (1-based filter index); false
    // when cancelled. Empty: the platform's save dialog.
    std::function<bool(const Pedido_Arquivo &, QString &Arquivo, int &Filtro)> Escolhe_Exportacao;
    // Exports the grid's visible columns (titles, then rows) in the format
    // chosen in the "Exportar Registros" dialog; true when a file was written.
    bool Exportar_DBGrid(QTableView *Grid, bool Mensagem);
    // Writes the grid in one of the seven formats (filter order: 1 xls,
    // 2 csv ",", 3 csv ";", 4 doc, 5 html, 6 txt ",", 7 txt ";") to Arquivo as named.
    static bool Exporta_Grid_Arquivo(QTableView *Grid, const QString &Arquivo, int Formato, QString *Erro = nullptr);
    // Saves (Salvar) or loads the column layout of each data grid of the main
    // window's visible frame: Pasta + frame title + "_" + grid + ".ini".
    void Save_Colunas_Grid(QWidget *Principal, const QString &Pasta, bool Salvar);
    // Creates one more form with the factory. When forms of the class "T" +
    // Nome (or named Nome, Nome_N) exist, the one named Nome is renamed
    // Nome + "_" + (their count + 1) first, so the new form can take Nome.
    static QWidget *Cria_Form_Dinamico(const std::function<QWidget *()> &Classe, QWidget *&Form, const QString &Nome);
    // Called on a mouse press: while Ctrl is held the control follows the
    // mouse (within its parent) until the button is released. Inicio_Global is
    // the press point on the screen; without it, the cursor's position.
    static void MoveObject(QWidget *Controle, Qt::KeyboardModifiers Shift, const QPoint *Inicio_Global = nullptr);
};
