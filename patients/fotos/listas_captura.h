#pragma once
// The device settings as the two capture screens hold them: one drop-down
// list per setting of the video source, loaded from the source with its
// current value selected, and the remembered choices of this workstation
// applied to the source in a fixed order.
#include "platform/capture/source.h"

class QComboBox;
class QWidget;

struct TListas_Captura
{
    QComboBox *Dispositivo = nullptr, *Entrada = nullptr, *Padrao = nullptr, *Cor = nullptr, *Resolucao = nullptr;

    // Creates the five lists (named as the screens name them) under `pai`.
    void cria(QWidget *pai);
    // The device list with the source's current device selected.
    void carregaDispositivos(capture::Source *s);
    // Standards, sizes, colour formats and inputs, each with the source's
    // current value selected.
    void carregaConfiguracoes(capture::Source *s);
    void carregaResolucoes(capture::Source *s);
    // The remembered input, standard and colour format, in that order, then
    // the size list again and the remembered size; a line that names no
    // choice leaves the device's current value.
    void aplicaDesejados(capture::Source *s, const capture::Settings &desejado, bool tambemEntradaPadraoCor);
    // The five lines to remember: each list's text, empty when it has no entry.
    capture::Settings escolhidos() const;
};
