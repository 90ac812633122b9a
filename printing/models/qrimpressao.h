#pragma once
#include "platform/report/pagelist.h"
#include <QMarginsF>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace db { class Query; }
class TFVisualizacao;

// The model report: a print model, a body text and a patient turned into a
// document of one page per copy, with the placeholders filled from the
// patient, the doctor and the copy, and the body in the model's ESPAÇO block.
// Created on first use and kept; every hand-over sets all of its fields.
class TQrImpressao : public QObject
{
    Q_OBJECT
public:
    explicit TQrImpressao(QObject *parent = nullptr);
    ~TQrImpressao() override;

    // ---- set before a print
    QString Texto_Laudo;                 // the document body
    bool Visualizacao_Modelo = false;    // design preview: sample sentence, placeholders as they stand
    int Cod_Paciente_Laudo = 0;
    QString Tam_Folha_Laudo;             // "M": half sheet, landscape
    int Cod_Modelo_Laudo = 0;
    QString Nome_Documento;              // "Receita": names the print job with the patient
    QMarginsF Margens_Mm;                // left, top, right, bottom, from the model

    // Reads the model row: margins, sheet size and the model's code.
    void prepara_laudo(int Cod_Modelo);

    // The queries the placeholders are filled from (see consultas_impressao.h
    // for their layout). Not owned.
    db::Query *Qy_Paciente = nullptr;
    db::Query *Qy_Medico = nullptr;

    // The generation (the report's before-print work and the layout): the
    // user's copy rows rebuilt, every object read from its state, the page
    // list made. Problems that do not stop it (a damaged object, text that
    // did not fit, copy rows not saved) are in Avisos afterwards, each once.
    report::Document Gera();
    QStringList Avisos;
    // Why the last generation was refused (a model whose pictures cost more
    // than their budget), in words; empty when it was not. A refused
    // generation has no pages.
    QString Recusa;
    // The doctor of the last generation.
    int Cod_Medico_Laudo = -1;
    QString Nome_Medico_Laudo;

    // Generates and opens the preview of the result; warnings are shown
    // first, a refusal instead (no preview then: null). The preview keeps
    // its own copy of the pages.
    TFVisualizacao *Visualiza();

    // The sample sentence the ESPAÇO block shows in a design preview.
    static QString Frase_Exemplo();
};

extern TQrImpressao *QrImpressao;
// Creates QrImpressao when it does not exist yet.
TQrImpressao *Qr_Impressao();

// The hand-over every document dialog makes: the chosen model, the body and
// the patient become a previewed document. Returns the preview window.
// `Documento` ("Receita", "Pedido de Exames") names the print job, with the
// patient's name.
TFVisualizacao *Imprime_Documento(int Cod_Modelo, const QString &Texto, int Cod_Paciente,
                                  const QString &Documento = QString());
// The designer's preview of a model as it stands.
TFVisualizacao *Visualiza_Modelo(int Cod_Modelo);
