#pragma once
// The filter of the process list, owned by the main window.

#include "model/datetime.h"

#include <cstdint>

struct TPartyFilter {
    int32_t PartyNumber = 0;    // 0 = any
    uint8_t ByDate = 0;         // date condition is on
    TDateTime BeginDate = 0.0;
    TDateTime EndDate = 0.0;
    uint8_t Order = 1;          // 0 id, 1 id descending, 2 date and time, 3 date and time descending
    uint8_t ByProcess = 0;      // process-type condition is on
    int8_t ProcessType = 0;     // 0 or less = any
    int8_t ProcessKind = 0;     // 0 or less = any
};
