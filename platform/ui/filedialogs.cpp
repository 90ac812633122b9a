/*
 * Wraps QFileDialog for opening and saving one file, remembering the folder of the last accepted
 * file for the whole process. Both entry points build a dialog starting in fileDialogFolder and
 * hand it to run, which forces Qt's own dialog, localises the dates column and records the folder
 * on acceptance.
 */
#include "platform/ui/filedialogs.h"
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStandardPaths>

namespace ui {

namespace {

QString &lastFolder()
{
    static QString folder;
    return folder;
}

// The dialog's model writes its dates in the system's locale, which on a
// machine set up in English gives "13 Dec 2026": the program's locale
// writes them instead.
class LocalDates : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Column 3 of QFileSystemModel is the modification date; other columns and roles pass
        // through unchanged.
        if (role == Qt::DisplayRole && index.column() == 3)
            if (auto *files = qobject_cast<QFileSystemModel *>(sourceModel())) {
                const QDateTime when = files->lastModified(mapToSource(index));
                if (when.isValid())
                    return QLocale().toString(when, QLocale::ShortFormat);
            }
        return QIdentityProxyModel::data(index, role);
    }
};

QString run(QFileDialog &dialog, QString *selectedFilter)
{
    // Proxy models apply only to Qt's own dialog, not a native one, so the native dialog is turned
    // off first.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new LocalDates(&dialog));
    // A cancelled dialog returns an empty string and leaves both the remembered folder and
    // *selectedFilter unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString file = dialog.selectedFiles().constFirst();
    lastFolder() = QFileInfo(file).absolutePath();
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return file;
}

} // namespace

QString fileDialogFolder()
{
    // Falls back from the remembered folder to Documents to home, skipping any that no longer
    // exists.
    if (!lastFolder().isEmpty() && QDir(lastFolder()).exists())
        return lastFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists())
        return documents;
    return QDir::homePath();
}

void resetFileDialogFolder() { lastFolder().clear(); }

QString openFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    QFileDialog dialog(parent, caption, fileDialogFolder(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return run(dialog, nullptr);
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter,
                     QString *selectedFilter, bool confirmOverwrite)
{
    const QFileInfo given(proposed);
    QString folder = fileDialogFolder();
    // The proposed path's folder is used only while no folder is remembered: then
    // "/tmp/report.csv" starts in /tmp and preselects report.csv.
    if (lastFolder().isEmpty() && !proposed.isEmpty() && given.isAbsolute() && given.absoluteDir().exists())
        folder = given.absolutePath();
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    if (!proposed.isEmpty())
        dialog.selectFile(given.fileName());
    return run(dialog, selectedFilter);
}

} // namespace ui
