/*
 * Holds the program's one Session and the process-wide program folder, and builds file paths from
 * them. Data-folder paths are the folder's text joined directly to a name; program-folder paths
 * are joined with a slash.
 */
#include "core/session/sessao.h"
#include <QCoreApplication>
#include <QSysInfo>

namespace {

QString &pastaPrograma()
{
    static QString pasta;
    return pasta;
}

} // namespace

Session &session()
{
    static Session s;
    return s;
}

QString Session::Arquivo_Dados(const QString &Nome) const
{
    // The data folder carries its own trailing separator, so none is added here.
    return Pasta_Dados().isEmpty() ? QString() : Pasta_Dados() + Nome;
}

QString Session::Arquivo_Por_Computador(const QString &Sufixo) const
{
    return Arquivo_Dados(Nome_Computador() + Sufixo);
}

QString Session::Arquivo_Por_Usuario(int Codigo, const QString &Sufixo) const
{
    return Arquivo_Dados(QString::number(Codigo) + Sufixo);
}

QString Session::Pasta_Programa()
{
    if (pastaPrograma().isEmpty())
        return QCoreApplication::applicationDirPath();
    return pastaPrograma();
}

void Session::Define_Pasta_Programa(const QString &Pasta)
{
    QString p = Pasta;
    // Strips trailing slashes and backslashes but keeps at least one character: "C:/app//" becomes
    // "C:/app", while "/" stays "/".
    while (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\'))))
        p.chop(1);
    pastaPrograma() = p;
}

QString Session::Arquivo_Programa(const QString &Nome) { return Pasta_Programa() + QLatin1Char('/') + Nome; }

// Cut to 128 characters and lowered, so the same machine names its files alike whatever case the
// system reports.
QString Session::Nome_Computador() { return QSysInfo::machineHostName().left(128).toLower(); }
