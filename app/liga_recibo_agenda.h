#pragma once
// The day view's "Recibo": the receipt of the selected appointment.
class TFrAgenda;

// Gives the day view's "Recibo" button its command: the receipt dialog in
// print mode for the selected appointment (its patient, its consultation
// value). Registered patients only; the day view keeps the button's rules.
void Liga_Recibo_Agenda(TFrAgenda *Agenda);
