#pragma once
// Which practice a workstation is connected to. A restore puts another
// practice under every workstation that was away meanwhile (its connection
// lost), with the same patients' codes: what such a workstation loaded
// before must never be written into it. Every database carries an identity
// (its creation stamp and a mark each restore writes anew); the session
// keeps the one its screens were loaded from, and the reconnection compares
// the two. When they differ, nothing that was open before is written: every
// commit is refused while a window open at that moment stays open.
#include <QString>

namespace db { class Database; class Transaction; }

namespace pratica {

// The identity of the practice behind `banco` (connected): the engine's
// creation stamp of the database file and the restore's mark (0 when no
// restore ever marked it).
QString Le_Identidade(db::Database &banco);

// Gives the database a new mark (a restore does it to the restored copy
// before it takes the live one's place). Throws the engine's error.
void Grava_Nova_Identidade(db::Database &banco);

// The identity the screens on `banco` were loaded from; empty before its
// first connection.
QString Identidade_Sessao(const db::Database &banco);
// Takes the identity of `banco` as the one its screens are loaded from: at
// start-up and after a restore made by this workstation, whose screens
// reload from it.
void Adota_Identidade(db::Database &banco);
// Forgets it and the refusal on it (the connection goes).
void Esquece_Identidade(const db::Database &banco);

// After a reconnection: true when `banco` is still the practice the screens
// were loaded from (or no identity was known yet). False when another
// practice is there now: the session takes the new identity, the log says
// so, and every window open now is fenced off (see Cercado) until it closes.
bool Confere_Apos_Reconexao(db::Database &banco);

// What the user reads when the practice was restored under the workstation.
QString Mensagem_Base_Restaurada();

// A window opened before the practice was replaced is still open: commits
// are refused.
bool Cercado();
// Puts the refusal in place on `banco`: a commit that may write, while
// Cercado(), is rolled back and refused with Mensagem_Base_Restaurada().
void Instala_Cerca(db::Database &banco);
// Forgets the fence and every identity (tests, and a new session).
void Limpa_Cerca();

// While it lives, the forms loaded from a practice that was replaced are
// being closed: nothing they hold can be written, so none asks whether to
// save it (a "Sim" would only be refused, and the form would stay open,
// fencing off every write of the workstation).
class Descarte
{
public:
    Descarte();
    ~Descarte();
    Descarte(const Descarte &) = delete;
    Descarte &operator=(const Descarte &) = delete;
};
bool Descartando();

// While it lives, the engine's own upkeep (ending a backup state) commits
// even behind the fence: it writes nothing a screen loaded.
class Manutencao
{
public:
    Manutencao();
    ~Manutencao();
    Manutencao(const Manutencao &) = delete;
    Manutencao &operator=(const Manutencao &) = delete;
};

} // namespace pratica
