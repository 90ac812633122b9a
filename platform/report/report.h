#pragma once
// The report engine in one include: the page list, the band engine that
// lays bands out into it, and what draws and exports it.
#include "platform/report/pagelist.h"
#include "platform/report/bandreport.h"
#include "platform/report/output.h"
