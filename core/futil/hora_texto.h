#pragma once
// The one reading of a time typed as text. Fields differ in what they take
// (a free text, a mask), so the form is an argument, not a second parser.
#include <QString>
#include <QTime>

namespace futil {

enum class TimeForm {
    // "H:m" or "H:m:s", spaces around ignored: "8:5", "08:30", "8:30:15".
    Free,
    // "H:mm", spaces around ignored: the minutes in two digits, no seconds
    // ("8:30", "08:30"; not "8:5" nor "8:30:00").
    TwoDigitMinutes,
    // Exactly "hh:mm" as a mask shows it: two ASCII digits each, nothing
    // missing or around ("08:3 ", " 8:30" are refused).
    Mask,
};

// The time the text reads as in that form, 00:00 to 23:59(:59); an invalid
// QTime when it does not read.
QTime parseTime(const QString &Texto, TimeForm Forma);

} // namespace futil
