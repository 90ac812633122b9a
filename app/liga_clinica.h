#pragma once
// Gives the main window the clinical screens: the exam, medicine, group,
// treatment, text-template, evolution-model and exam-set frames, and the
// document dialogs their buttons open.
class TFPrincipal;

void Liga_Clinica(TFPrincipal *Principal);
