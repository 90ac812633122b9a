#pragma once
// The model report: a print model, a body text and a patient turned into a
// document of one page per copy, with the placeholders filled from the
// patient, the doctor and the copy, and the body in the model's ESPAÇO block.
// Each print is one request in and one result out; nothing is kept between
// prints but the user's copy rows in the database.
#include "platform/report/pagelist.h"
#include <QMarginsF>
#include <QString>
#include <QStringList>

class TFVisualizacao;

// What one print is.
struct PrintRequest
{
    int Cod_Modelo_Laudo = 0;
    QString Texto_Laudo;             // the document body
    int Cod_Paciente_Laudo = 0;      // whose data fill the patient's placeholders
    QString Nome_Documento;          // "Receita": names the print job, with the patient
    bool Visualizacao_Modelo = false;  // design preview: sample sentence, placeholders as they stand
};

// What one print made.
struct PrintResult
{
    report::Document Documento;
    // Problems that did not stop it (a damaged object, text that did not
    // fit, copy rows not saved), each once, in words.
    QStringList Avisos;
    // Why it was refused (a model whose pictures cost more than their
    // budget), in words; empty when it was not. A refused print has no pages.
    QString Recusa;
    // The doctor it printed for: the logged doctor, or the agenda's doctor
    // for anyone else.
    int Cod_Medico_Laudo = -1;
    QString Nome_Medico_Laudo;
};

// The page a model prints on, from its row.
struct ModelSheet
{
    bool found = false;              // false: the model no longer exists
    QString Tam_Folha_Laudo;         // "M": half sheet, landscape
    QMarginsF Margens_Mm;            // left, top, right, bottom
    int vias = 1;                    // copies, at least one
    QString nome;
};

// The model report. It keeps nothing between prints (each is one request in
// and one result out), so its routines need no instance.
class TQrImpressao
{
public:
    // Reads the model's row: margins, sheet size, copies and name.
    static ModelSheet prepara_laudo(int Cod_Modelo);
    // The generation (the report's before-print work and the layout): the
    // model's row and objects read, the user's copy rows rebuilt where the
    // database takes writes, the placeholders asked of their source once,
    // the page list made.
    static PrintResult Gera(const PrintRequest &Pedido);
    // Generates and opens the preview of the result; warnings are shown
    // first, a refusal instead (no preview then: null). The preview keeps
    // its own copy of the pages. This is the hand-over every document dialog
    // makes.
    static TFVisualizacao *Visualiza(const PrintRequest &Pedido);
    // The sample sentence the ESPAÇO block shows in a design preview.
    static QString Frase_Exemplo();
};

// The designer's preview of a model as it stands.
TFVisualizacao *Visualiza_Modelo(int Cod_Modelo);
