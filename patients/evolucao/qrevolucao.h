#pragma once
// The printed patient record: per patient, on new pages, the data sheet
// ("FICHA DO PACIENTE", with the antecedents) and one section per chosen
// additional-information option with its text.
#include "platform/report/pagelist.h"
#include <QImage>
#include <QList>
#include <QString>
#include <array>

struct TFicha_Paciente
{
    QString num_registro, tipo_sanguineo, nome, sexo, data_nasc, convenio, rg, cpf, endereco, bairro, cidade, estado,
        cep, fones, estado_civil, cor, naturalidade, email, profissao;
    // In the order of TDmPacientes::Antecedentes.
    std::array<bool, 16> a{};
    std::array<QString, 16> b;
};

struct TSecao_Impressa
{
    QString titulo, texto;
};

struct TPaciente_Impresso
{
    int cod = 0;
    QString nome;
    TFicha_Paciente ficha;
    QList<TSecao_Impressa> secoes;  // in the order of the boxes
};

class TQrEvolucao
{
public:
    QString Modo_Chamada;
    bool Ficha = true;          // "FICHA DO PACIENTE" ticked
    bool Antecedentes = true;   // unless "sem_antecedentes.ini"
    QImage Logo;                // null: no logo, titles centred

    report::Document Monta(const QList<TPaciente_Impresso> &Pacientes) const;
};
