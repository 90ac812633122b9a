#pragma once
// The part of the shared utility service that handles files, folders, processes, backup and restore and the other system routines.
// TFUtil (futil.h) inherits it.

class TFUtil_Arquivos
{
public:
    virtual ~TFUtil_Arquivos() = default;
};
