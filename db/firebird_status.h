#pragma once
// The engine's own words for a failed call of the Firebird client.

#include <QString>

#include <ibase.h>

// The messages of a status vector, joined with "; ".
QString FirebirdStatusText(const ISC_STATUS* status);
