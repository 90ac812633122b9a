#pragma once
#include <QString>

namespace os {

// Where this user's settings of this workstation live (created on demand),
// ending with "/". Per-workstation files named for the program folder or the
// system folder ("config_placa.ini" and the like) go here under their own
// names: the program folder may be shared or read-only, and two users must
// not meet in one file.
QString configFolder();
// This user's own temporary folder (created on demand, private to the user),
// ending with "/".
QString tempFolder();

// Tests point both at folders of their own; an empty text restores the default.
void setConfigFolder(const QString &folder);
void setTempFolder(const QString &folder);

} // namespace os
