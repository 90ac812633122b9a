#pragma once
// What the rooms of the utility service share about the application: its
// title and folder, and the questions on files they ask (which file, and
// whether to replace one). The backup, files and system rooms inherit it
// virtually, so TFUtil (futil.h) holds it once.
#include <QString>
#include <functional>

// What a file dialog of the service asks: a save or an open dialog with its
// title, filter (as "Description|*.ext|...") and proposed file name.
struct Pedido_Arquivo
{
    bool Salvar = true;
    QString Titulo;
    QString Filtro;
    QString Nome_Proposto;
};

class TFUtil_Aplicacao
{
public:
    virtual ~TFUtil_Aplicacao() = default;

    // Chooses a file for a dialog of the service; returns "" when cancelled.
    // Empty: the platform's file dialog.
    std::function<QString(const Pedido_Arquivo &)> Escolhe_Arquivo;
    // The application title the proposed backup names, the save paths and
    // the instance lock carry.
    QString Titulo_Aplicacao = QStringLiteral("Salvora 2019");
    // Folder of the executable (hourglass animation, barcode pictures).
    QString Pasta_Programa;

protected:
    QString Escolhe(const Pedido_Arquivo &Pedido);
    // Asks whether the existing file Arquivo may be replaced; true for "Sim".
    // Shared by the backup routines before they write an archive.
    bool Pergunta_Substituir(const QString &Arquivo);
};
