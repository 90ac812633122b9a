#pragma once
// The utility service's backup and restore of the shared data folder, with
// the seams tests use to break them half-way, and the other zip archives it
// writes (a folder without its database, a list of files). TFUtil (futil.h)
// inherits it.
#include "core/futil/futil_aplicacao.h"
#include "platform/zip/archive.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class QPlainTextEdit;

namespace db { class Database; }

class TFUtil_Backup : public virtual TFUtil_Aplicacao
{
public:
    // ---- seams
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

    // ---- other archives
    int Faz_Backup_Sem_Arq_Base(const QString &Pasta, const QString &Arquivo, bool Silencioso);
    int Compactar_Arquivos(const QStringList &Arquivos, const QString &Arquivo, bool Mensagens);
    int Compactar_Arquivos(QPlainTextEdit *Lista, const QString &Arquivo, bool Mensagens);

protected:
    // The restore proper, after the questions; true when the restored
    // database is open in place.
    // `Motivo` receives why, when the user can act on it; `Deixados` the
    // archive's entries left out (the server's side file of the database).
    bool restauraTudoOuNada(db::Database *Banco, const QString &Pasta, const QString &Origem, const QString &NomeBase,
                            QString *Motivo = nullptr, QStringList *Deixados = nullptr);
    // After a restore stands: the server's side file left beside the
    // database `Base` (a path in the data folder) is removed, unless a
    // backup holds the database at that moment.
    static void removeLateralSobrando(db::Database *Banco, const QString &Base);
    // The name under which `Banco`'s engine reaches a file of the data folder:
    // `Local` for this process's own engine, the live name's folder plus
    // `Relativa` for a server.
    static QString nomeParaBanco(db::Database *Banco, const QString &Local, const QString &Relativa);
    // Whether the database `Nome` opens with `Banco`'s login and is a
    // practice database: every table of the program's definition and the one
    // options row. When it opens but is not, `Motivo` says so.
    static bool abreBase(db::Database *Banco, const QString &Nome, QString *Motivo = nullptr);
};
