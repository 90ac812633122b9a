#pragma once
// The journal that makes a restore of the data folder recoverable after a
// crash. The restore swaps files one by one (each old file kept aside, each
// restored one renamed into its place); a crash half-way would leave a data
// folder of mixed practices. The journal says, durably and before the first
// move, which folders and which names take part, so that the next start can
// put the previous practice back or finish the restore, before anything
// opens the database.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace restauracao {

// The journal's name in the data folder, and the prefixes of the restore's
// working folders beside it.
extern const char *const Nome_Diario;
extern const char *const Prefixo_Novos;       // the extracted archive
extern const char *const Prefixo_Anteriores;  // the replaced files, kept aside

struct Recuperacao;

class Diario
{
public:
    Diario() = default;
    Diario(const Diario &) = delete;
    Diario &operator=(const Diario &) = delete;
    // Closing releases the lock and leaves the file as it is.
    ~Diario();

    // Makes the journal in `pasta` (never through a link, never over an
    // existing one) and locks it for as long as this object lives, so a
    // start on another workstation leaves a running restore alone. False when
    // there is one already: a restore running elsewhere or an interrupted one.
    bool cria(const QString &pasta, QString *error);
    // Before the first move: the two working folders (names in the data
    // folder), every name that is swapped and the folders the swap makes,
    // durably on disk. With each name goes the identity (device and inode) of
    // the restored copy in the extraction folder and of the file it replaces,
    // if any: a rename keeps a file's identity, so whatever the moves reached
    // before an interruption, each file is recognised where it lies, and
    // only a file proven to be a restored copy is ever taken out of the
    // practice or deleted.
    bool iniciaTroca(const QString &novos, const QString &anteriores, const QStringList &nomes,
                     const QStringList &pastasNovas);
    // The file the swap is about to set aside for name `i` (as listed) is
    // still the one recorded, or there is still none.
    bool antigoIntacto(int i) const;
    bool temAntigo(int i) const;
    // After the restored database opened in place: everything the swap
    // did is flushed to disk first, then the journal says it is finished.
    bool conclui();
    // The restore is given up: the previous practice is put back, exactly as
    // the next start would do it (the same steps, as often as needed), and
    // the journal goes only once that is proven done.
    Recuperacao desfaz();
    // The restore is done: the replaced files are deleted and the journal goes.
    Recuperacao finaliza();
    // The restore is over (done or undone): the journal goes.
    void remove();
    // Lets the file be and drops the lock, as the end of the process would.
    void abandona();

private:
    bool gravaFase(char fase);
    // Ends the restore from what this journal holds, as a start-up recovery
    // would from the phase given; the lock goes unless that failed.
    Recuperacao encerraNaFase(char fase);
    struct Item
    {
        QString nome;
        quint64 novoDev = 0, novoIno = 0;
        bool antigo = false;
        quint64 antigoDev = 0, antigoIno = 0;
    };
    QList<Item> m_itens;
    QString m_novos, m_anteriores;
    QStringList m_pastasNovas;
    int m_fd = -1;
    QString m_pasta;
    QString m_caminho;
};

enum class Resultado {
    Nada,         // no interrupted restore (leftover working folders removed)
    Extracao,     // interrupted before any file of the practice moved
    Desfeita,     // interrupted during the swap: the previous practice is back
    Concluida,    // interrupted after the restored database opened: finished
    EmAndamento,  // a restore is running now (another workstation)
    Falhou,       // could not be put right; nothing was deleted
};

struct Recuperacao
{
    Resultado resultado = Resultado::Nada;
    QString mensagem;  // what the program says about it; empty for Nada
};

// Run at start-up on the shared data folder, before the database is opened:
// finishes or undoes an interrupted restore and removes the extraction
// folders a crash left behind. Every step is a rename that replaces nothing
// or the deletion of a proven restored copy (or, once the restore finished,
// of a proven replaced file), so it may itself be interrupted any number of
// times: the next run takes up from what it finds. `antesDeMover` (tests)
// runs before each such step with its number in this run.
Recuperacao Recupera(const QString &pasta, const std::function<void(int)> &antesDeMover = {});

// Moves `de` to `para` by one rename that never replaces anything at `para`.
bool Move(const QString &de, const QString &para);

} // namespace restauracao
