#pragma once

class TFPrincipal;

// Gives the documents to the program: who prints (the logged user), the
// patient and doctor queries the placeholders read, and the export formats
// of the preview.
void Liga_Documentos(TFPrincipal *Principal);
