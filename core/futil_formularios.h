#pragma once
// The part of the shared utility service that handles validation, confirmation, clearing and keyboard conventions of forms.
// TFUtil (futil.h) inherits it.

class TFUtil_Formularios
{
public:
    virtual ~TFUtil_Formularios() = default;
};
