#pragma once
#include <QObject>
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
// of the window's normal, not maximised, rectangle. Other sections and keys of the file are kept. Lines end with CR LF.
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

    // Writes the form's placement; false when the file cannot be written.
    bool save(QWidget *form);
    // Applies the stored placement (call it before the form is shown; the
    // window state takes effect when it is shown). False when the file or
    // the section is missing or unreadable: the form is left as it is.
    bool restore(QWidget *form);

    // Reads one key of a section; empty when absent.
    static QString readValue(const QString &fileName, const QString &section, const QString &key);

private:
    QString sectionFor(const QWidget *form) const;
    QString m_fileName;
    QString m_section;
};

} // namespace ui
