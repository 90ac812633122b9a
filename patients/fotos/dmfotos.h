#pragma once
// The patient's photographs: FOTOS rows, each the index of the JPEG file
// Pasta_Dados + "f" + COD + ".jpg".
//
// The rows are written in the patient form's unit of work
// (DmPacientes->Trans_Exames_Pacientes), like its attachments: they become
// visible to others when the form saves and vanish with their files when it
// closes without saving. So a new patient's photographs (code 0) never
// leave the form that took them.
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include <QList>
#include <QObject>
#include <functional>

class TDmFotos : public QObject
{
    Q_OBJECT
public:
    explicit TDmFotos(QObject *parent = nullptr);
    ~TDmFotos() override;

    db::Query Qy_Lista;  // COD, COD_PACIENTE of :cod_paciente, by COD
    db::QueryModel Ds_Lista;
    db::Query Qy_Ins;    // COD_PACIENTE; returns COD
    db::Query Qy_Up;     // COD_PACIENTE by COD
    db::Query Qy_Del;    // by COD

    // The family writer of one FOTOS row: -2 for an update without a key;
    // otherwise the key written. Without Commit the row waits in the form's
    // unit of work; with Commit it is written and committed at once on a
    // transaction of its own (a saved patient's photograph). Atualizar has
    // no list to refresh here.
    int Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, int Cod_Paciente);
    // Inserts a FOTOS row and hands its key to `Coloca`, which places the
    // file; the row is committed (with Commit) only once that returned true,
    // so nobody ever sees a row before its file. When `Coloca` returns false
    // the row goes again and -1 is returned. Without Commit the row waits in
    // the form's unit of work, as with Insere_Altera.
    int Insere_Com_Arquivo(int Cod_Paciente, bool Commit, const std::function<bool(int Codigo)> &Coloca);
    // The codes of a patient's photographs in code order; for the unsaved
    // patient (0) only the ones this unit of work made.
    QList<int> Lista(int Cod_Paciente);
    // Deletes a row in the unit of work; its file goes when that commits.
    // With Commit the delete is committed at once and the file goes with it.
    void Exclui(int Codigo, bool Commit = false);

    static QString Arquivo_Foto(int Codigo);
};

extern TDmFotos *DmFotos;
// DmFotos, created on first use.
TDmFotos *Cria_DmFotos();
