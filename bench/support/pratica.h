// What the patient benchmarks share: a practice of many patients, filled at
// once on the engine, and the program's modules of the patient register
// over it, made once per run.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class TDmDB;
class TFUtil;
class TDmUsuarios;
class TDmOpcoes;
class TDmLogs;
class TDmExames;
class TDmPacientes;
class TDmConvenios;
class TFPrincipal;
class TFrPacientes;

namespace db { class Database; }

namespace bench {

// Fills a new practice (on an open connection) with three doctors and
// `pacientes` patients, each doctor with a third of them, and 20 health
// plans "PLANO 0" to "PLANO 19" the patients are on in turn; a tenth of the
// patients live in "CAMPINAS" (the rest in "SAO PAULO") and a tenth are in
// the black list. `nome` is the SQL expression of the name of the patient
// numbered :i; empty, names as a practice has them: a few hundred first and
// last names repeated, so a search by a name finds many patients, each
// followed by the patient's number. The indexes then know how their keys
// spread, as those of a restored or long-used practice do, so the engine
// chooses its plans as it would there.
void preenchePacientes(db::Database &d, int pacientes, const QString &nome = QString());

// The statement the patient list counts its total with, made from the lines
// of its list statement as it ran (DmPacientes->Qy_Lista) the way the list
// frame makes it: the list's own tables and conditions, its key alone, no
// order. A floor that counts runs the very statement the program runs.
QStringList listCountLines(const QStringList &listLines);

// The program's modules of the patient register over the practice at
// `base`, as the main window has them after a log-in of an administrator:
// its data folder beside the database, messages answered "No", the plans'
// lookup open and the patient list frame made.
struct Programa
{
    explicit Programa(const QString &base);
    ~Programa();
    Programa(const Programa &) = delete;
    Programa &operator=(const Programa &) = delete;

    // The code of the practice's first doctor.
    int primeiroMedico();

    std::unique_ptr<TDmDB> dm;
    std::unique_ptr<TFUtil> util;
    std::unique_ptr<TDmUsuarios> usuarios;
    std::unique_ptr<TDmOpcoes> opcoes;
    std::unique_ptr<TDmLogs> logs;
    std::unique_ptr<TDmExames> exames;
    std::unique_ptr<TDmPacientes> pacientes;
    std::unique_ptr<TDmConvenios> convenios;
    std::unique_ptr<TFPrincipal> principal;
    TFrPacientes *frame = nullptr;  // owned by the main window
};

} // namespace bench
