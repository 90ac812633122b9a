#pragma once
// The journal that makes a restore of the data folder recoverable after a
// crash. The restore swaps files one by one (each old file kept aside, each
// restored one renamed into its place); a crash half-way would leave a data
// folder of mixed practices. The journal says, durably and before the first
// move, which folders and which names take part, so that the next start can
// put the previous practice back or finish the restore, before anything
// opens the database.
#include <QString>
#include <QStringList>

namespace restauracao {

// The journal's name in the data folder, and the prefixes of the restore's
// working folders beside it.
extern const char *const Nome_Diario;
extern const char *const Prefixo_Novos;       // the extracted archive
extern const char *const Prefixo_Anteriores;  // the replaced files, kept aside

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
    // folder) and every name that is swapped, durably on disk.
    bool iniciaTroca(const QString &novos, const QString &anteriores, const QStringList &nomes);
    // After the restored database opened in place: everything the swap
    // did is flushed to disk first, then the journal says it is finished.
    bool conclui();
    // The restore is over (done or undone): the journal goes.
    void remove();
    // Lets the file be and drops the lock, as the end of the process would.
    void abandona();

private:
    bool gravaFase(char fase);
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
// folders a crash left behind.
Recuperacao Recupera(const QString &pasta);

} // namespace restauracao
