#pragma once
// A patient registered once: what the register keeps unique (the name, the
// registration number, the RG, the CPF) is held in the transaction that
// writes the patient (db::holdOnce) before it is checked there, so two
// workstations registering the same patient at once never both write him:
// the second waits for the first, then finds him. The patient form and the
// booking dialog both register through these.
#include <QString>

namespace db { class Transaction; }

namespace patients {

// What the user reads when another workstation keeps registering the same
// patient (or number) for longer than a hold waits.
QString registeringElsewhereText();

// Holds a patient's name, as the register compares it (normalizedName),
// until `tr` ends.
void holdName(db::Transaction &tr, const QString &name);
// Holds a value of another column the register keeps unique (NUM_REGISTRO,
// RG, CPF), as it is compared: the text unchanged.
void holdValue(db::Transaction &tr, const QString &column, const QString &value);

// The next registration number: the highest of 1 to 8 digits plus one, "0"
// when there is none; read on `tr` along the index the practice's
// definition has for it, so it costs the same in a register of any size.
QString nextRegistrationNumber(db::Transaction &tr);
// The statement that reads it (its one column, NUM: NULL when none).
QString nextRegistrationNumberSql();
// Takes the next registration number for a patient written on `tr`: held
// until `tr` ends and taken by nobody when it returns. It never waits for
// another workstation: a number another one is registering right now is
// its, and this one takes the next, so two registering at once get numbers
// one apart (a registration given up leaves its number unused).
QString takeRegistrationNumber(db::Transaction &tr);

} // namespace patients
