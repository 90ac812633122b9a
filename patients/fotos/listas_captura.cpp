/*
 * Fills five combo boxes from a capture source and reads the user's choices back as Settings. Each
 * fill blocks the box's signals, so loading never triggers its handlers. aplicaDesejados selects
 * remembered choices by text and pushes each one to the source. It then reloads the resolution
 * list before choosing a size.
 */
#include "patients/fotos/listas_captura.h"
#include <QComboBox>
#include <functional>

namespace {

void carrega(QComboBox *c, const QStringList &itens, int atual)
{
    const QSignalBlocker b(c);
    c->clear();
    c->addItems(itens);
    // Keeps atual when it is in range, else falls back to the first item, or -1 when there are
    // none.
    c->setCurrentIndex(atual >= 0 && atual < itens.size() ? atual : (itens.isEmpty() ? -1 : 0));
}

QComboBox *lista(QWidget *pai, const char *nome)
{
    auto *c = new QComboBox(pai);
    c->setObjectName(QString::fromLatin1(nome));
    return c;
}

// Selects the choice a remembered line names, and tells the source; false
// when the line names none.
bool escolhe(QComboBox *c, const QString &linha, const std::function<void(int)> &define)
{
    if (linha.isEmpty())
        return false;
    QStringList itens;
    for (int i = 0; i < c->count(); ++i)
        itens << c->itemText(i);
    // Matching is left to capture::choiceIndex; a negative index means no item matches.
    const int i = capture::choiceIndex(itens, linha);
    if (i < 0)
        return false;
    // With the box's signals blocked, the source learns of the choice only through define.
    const QSignalBlocker b(c);
    c->setCurrentIndex(i);
    define(i);
    return true;
}

} // namespace

void TListas_Captura::cria(QWidget *pai)
{
    Dispositivo = lista(pai, "EdDispositivo");
    Entrada = lista(pai, "EdEntrada");
    Padrao = lista(pai, "EdPadrao_Video");
    Cor = lista(pai, "EdPadrao_Cor");
    Resolucao = lista(pai, "EdResolucao");
}

void TListas_Captura::carregaDispositivos(capture::Source *s) { carrega(Dispositivo, s->devices(), s->currentDevice()); }

void TListas_Captura::carregaConfiguracoes(capture::Source *s)
{
    carrega(Padrao, s->standards(), s->currentStandard());
    carrega(Resolucao, s->sizes(), s->currentSize());
    carrega(Cor, s->colorFormats(), s->currentColorFormat());
    carrega(Entrada, s->inputs(), s->currentInput());
}

void TListas_Captura::carregaResolucoes(capture::Source *s) { carrega(Resolucao, s->sizes(), s->currentSize()); }

void TListas_Captura::aplicaDesejados(capture::Source *s, const capture::Settings &d, bool tambemEntradaPadraoCor)
{
    if (tambemEntradaPadraoCor) {
        escolhe(Entrada, d.input, [s](int i) { s->setInput(i); });
        escolhe(Padrao, d.standard, [s](int i) { s->setStandard(i); });
        escolhe(Cor, d.colorFormat, [s](int i) { s->setColorFormat(i); });
    }
    // Reloaded after the other settings and before choosing a size, so the size is matched against
    // the current list.
    carregaResolucoes(s);
    escolhe(Resolucao, d.size, [s](int i) { s->setSize(i); });
}

capture::Settings TListas_Captura::escolhidos() const
{
    // A list that is empty or disabled gives empty text; the device's text is read regardless.
    auto texto = [](QComboBox *c) { return c->count() > 0 && c->isEnabled() ? c->currentText() : QString(); };
    return capture::Settings{Dispositivo->currentText(), texto(Entrada), texto(Padrao), texto(Cor), texto(Resolucao)};
}
