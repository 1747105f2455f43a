#pragma once
// A prepared report kept in a file: the pages exactly as laid out, so that a protocol
// can be looked at, printed or exported again later without the process, the database
// or the template it came from.

#include "reports/engine/prepared_report.h"

#include <QString>

// The file name suffix of prepared reports, without the dot.
inline constexpr const char* kPreparedReportSuffix = "prep";

// Writes the report; a file that could not be written completely is not left behind.
// False with a reason for the operator in `error`.
bool SavePreparedReport(const TPreparedReport& report, const QString& path, QString* error);

// Reads a report written by SavePreparedReport. Anything else, a damaged file or one
// from a later version of the program gives false with a reason, and `report` is left
// as it was.
bool LoadPreparedReport(const QString& path, TPreparedReport* report, QString* error);
