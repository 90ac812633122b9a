#pragma once
#include <QString>
#include <exception>
#include <functional>

// Runs a step whose failure must not stop what follows (the shut-down writes:
// the program closes whatever happens to them). A failure is logged with the
// step's name, never swallowed unseen. True when the step succeeded.
bool quietly(const char *step, const std::function<void()> &f);

// Where the failures go; tests read them. The default writes a warning.
void setQuietlyLogger(std::function<void(const QString &line)> logger);
