#include "documents/models/consultas_impressao.h"
#include "platform/db/query.h"
#include <QLocale>

namespace consultas_impressao {

QString Data_Por_Extenso(const QDate &data)
{
    static const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    return data.toString(QStringLiteral("dd")) + QStringLiteral(" de ") + br.monthName(data.month(), QLocale::LongFormat)
           + QStringLiteral(" de ") + data.toString(QStringLiteral("yyyy"));
}

void Monta_Paciente(db::Query &q)
{
    q.setName(QStringLiteral("qy_imp_modelo"));
    QStringList linhas{QStringLiteral("select p.bairro, p.cep, p.cidade, p.cod, p.convenio, p.cor, p.data_nasc, p.email,"),
                       QStringLiteral("p.endereco, p.estado, p.estado_civil, p.fone, p.celular, p.naturalde, p.nome,"),
                       QStringLiteral("p.num_registro, p.profissao, p.sexo, p.rg, p.cpf"),
                       QStringLiteral("from pacientes p"),
                       QStringLiteral("where cod <>0")};
    for (int i = 5; i <= 10; ++i)
        linhas << QString();
    linhas << QStringLiteral("order by nome");
    q.setSqlLines(linhas);
    struct Rotulo { const char *campo; const char *rotulo; };
    const Rotulo rotulos[] = {{"BAIRRO", "Bairro"}, {"CIDADE", "Cidade"}, {"CONVENIO", "Convênio"}, {"COR", "Cor"},
                              {"DATA_NASC", "Nascimento"}, {"EMAIL", "Email"}, {"ENDERECO", "Endereço"},
                              {"ESTADO", "UF"}, {"ESTADO_CIVIL", "Estado Civil"}, {"FONES", "Telefone"},
                              {"NATURALDE", "Naturalidade"}, {"NOME", "Paciente"}, {"NUM_REGISTRO", "Nº Registro"},
                              {"PROFISSAO", "Profissão"}, {"SEXO", "Sexo"}, {"sexo1", "Sexo"},
                              // The field is named "Hoje" and that is its label.
                              {"Hoje", "Hoje"}};
    q.addCalculatedField(QStringLiteral("FONES"));
    q.addCalculatedField(QStringLiteral("sexo1"));
    q.addCalculatedField(QStringLiteral("Hoje"));
    for (const Rotulo &r : rotulos)
        q.fieldMeta(QString::fromLatin1(r.campo)).displayLabel = QString::fromUtf8(r.rotulo);
    for (const char *oculto : {"COD", "SEXO", "FONE", "CELULAR"})
        q.fieldMeta(QString::fromLatin1(oculto)).visible = false;
    q.onCalcFields = [](db::Query &r) {
        r.setCalcValue(QStringLiteral("sexo1"), r.field(QStringLiteral("SEXO")).asString() == QLatin1String("M")
                                                    ? QStringLiteral("Masculino") : QStringLiteral("Feminino"));
        r.setCalcValue(QStringLiteral("Hoje"), Data_Por_Extenso(QDate::currentDate()));
        const QString fone = r.field(QStringLiteral("FONE")).asString();
        const QString celular = r.field(QStringLiteral("CELULAR")).asString();
        QString fones = fone.trimmed().size() > 5 ? fone : QString();
        if (celular.trimmed().size() > 5)
            fones = fones.isEmpty() ? celular : fones + QStringLiteral(" - ") + celular;
        r.setCalcValue(QStringLiteral("FONES"), fones);
    };
}

void Monta_Medico(db::Query &q)
{
    q.setName(QStringLiteral("qy_imp_modelo1"));
    QStringList linhas{QStringLiteral("select cod_usuario, nome, descricao, crm, especialidade from usuarios")};
    for (int i = 1; i <= 12; ++i)
        linhas << QString();
    q.setSqlLines(linhas);
    q.fieldMeta(QStringLiteral("COD_USUARIO")).visible = false;
    q.fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Médico");
    q.fieldMeta(QStringLiteral("DESCRICAO")).displayLabel = QStringLiteral("Descrição");
    q.fieldMeta(QStringLiteral("ESPECIALIDADE")).displayLabel = QStringLiteral("Especialidade");
}

} // namespace consultas_impressao
