#pragma once
// The program's file dialogs: the toolkit's own (the same on every desktop,
// in the Portuguese of installPortugueseTranslations, with dates written the
// Brazilian way), opening in the folder the user last chose a file in during
// this run, or in the user's documents folder; never in the program's folder.
#include <QString>

class QWidget;

namespace ui {

// Empty when the user cancels.
QString openFileName(QWidget *parent, const QString &caption, const QString &filter);
// `proposed` is a file name, or a path whose folder is used only when no
// folder was chosen yet in this run. Without `confirmOverwrite` the caller
// asks about an existing file itself.
QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter,
                     QString *selectedFilter = nullptr, bool confirmOverwrite = true);

// The folder the next dialog opens in.
QString fileDialogFolder();
// Forgets the folder chosen last (the documents folder again).
void resetFileDialogFolder();

} // namespace ui
