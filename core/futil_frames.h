#pragma once
// The part of the shared utility service that handles list frames, grids and frame switching.
// TFUtil (futil.h) inherits it.

class TFUtil_Frames
{
public:
    virtual ~TFUtil_Frames() = default;
};
