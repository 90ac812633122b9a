#pragma once
// GoogleTest shows a QString in a failure message as its text, and a list of
// them as a list of texts, instead of their bytes.
#include <QString>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
