#pragma once
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QVariant>
#include <QRect>
#include <QString>

class QWidget;

namespace ui {

// Keeps a window's placement in an INI file, one section per form (the
// form's objectName unless a section is set), in the layout the program's
// placement files have always had:
//
//   [FPrincipal]
//   Flags=0
//   ShowCmd=1
//   MinMaxPos=-1,-1,-1,-1
//   NormPos=10,20,810,620
//   PixelsPerInch=96
//
// ShowCmd is the Windows show command (1 normal, 2 minimised, 3 maximised);
// NormPos the left, top, right and bottom edges (right and bottom exclusive)
// of the window's normal, not maximised, rectangle. Other sections of the file
// are kept. Lines end with CR LF.
//
// Properties of the form's controls can be kept with the placement, in the
// same section, one "Name.Property=value" line each (a tick as True or False):
//
//   Ckmanual.Checked=True
//
// The value a control has when it is added is its default: a missing file,
// entry or unreadable value gives the default back on restore.
class FormStorage : public QObject
{
    Q_OBJECT
public:
    enum ShowCmd { SwShowNormal = 1, SwShowMinimized = 2, SwShowMaximized = 3 };

    explicit FormStorage(QObject *parent = nullptr);

    QString iniFileName() const { return m_fileName; }
    void setIniFileName(const QString &fileName) { m_fileName = fileName; }
    // Empty: the form's objectName.
    QString iniSection() const { return m_section; }
    void setIniSection(const QString &section) { m_section = section; }

    // Keeps `property` (a Qt property, named in any letter case: "Checked")
    // of `control`. An invalid default takes the control's value now.
    void addStoredProp(QObject *control, const QString &property, const QVariant &defaultValue = QVariant());

    // Controls named in `leaveAlone` are neither restored nor written this
    // time: whatever the file holds for them stays.

    // Writes the form's placement and the stored properties (the section is
    // rewritten whole); false when the file cannot be written.
    bool save(QWidget *form, const QList<const QObject *> &leaveAlone = {});
    // Applies the stored placement (call it before the form is shown; the
    // window state takes effect when it is shown), then the stored
    // properties. False when the placement is missing or unreadable: the
    // window is then left where it is (the properties still get their stored
    // value or their default).
    bool restore(QWidget *form, const QList<const QObject *> &leaveAlone = {});
    // Only the stored properties, in the section of `form` (or the section
    // set); the placement lines of the file stay as they are.
    bool saveProps(const QWidget *form = nullptr, const QList<const QObject *> &leaveAlone = {});
    void restoreProps(const QWidget *form = nullptr, const QList<const QObject *> &leaveAlone = {});

    // Reads one key of a section; empty when absent.
    static QString readValue(const QString &fileName, const QString &section, const QString &key);

private:
    struct StoredProp
    {
        QPointer<QObject> control;
        QString key;       // "Name.Property" as the file spells it
        QByteArray name;   // the Qt property
        QVariant defaultValue;
    };
    QString sectionFor(const QWidget *form) const;
    QList<QPair<QString, QString>> propEntries(const QString &section, const QList<const QObject *> &leaveAlone) const;
    QString m_fileName;
    QString m_section;
    QList<StoredProp> m_props;
};

} // namespace ui
