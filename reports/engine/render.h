#pragma once
// Painting and exporting a prepared report: on any QPainter (the preview), on a paged
// device (QPrinter, QPdfWriter), to a PDF file, and as CSV or plain text.

#include "reports/engine/prepared_report.h"

#include <QFont>
#include <QString>

class QPainter;
class QPagedPaintDevice;

// The font a template font stands for; families named in templates map to the
// metric-compatible faces installed here (Arial to Liberation Sans, and so on).
QFont MakeReportFont(const TTemplateFont& font);

// Height in px that a memo's text needs inside the given width, gaps included.
double MeasureTextHeight(const TPreparedObject& memo, double width);

// Paints one page in px at 96 dpi with the origin at the paper's top-left corner; the
// caller sets up the painter's scale for its device.
void PaintPage(QPainter& painter, const TPreparedPage& page);

// Paints pages [from, to] (0-based, to = -1: the last) on a paged device, one device
// page per report page with the report page's paper size. False when the device
// cannot be painted on.
bool PaintReport(const TPreparedReport& report, QPagedPaintDevice& device, int from = 0, int to = -1);

// `name` made fit to be a file's name: every character a file name cannot hold (a "/"
// as in "№ 1/2026", a "\", ":", "*", "?", quotes, "<", ">", "|", control characters)
// becomes "-", and blanks and dots at either end go.
QString FileNameFit(const QString& name);

// Files; false with a reason for the operator in `error`. A file that could not be
// written completely is not left behind.
bool ExportPdf(const TPreparedReport& report, const QString& path, QString* error, const QString& title = QString());
bool ExportCsv(const TPreparedReport& report, const QString& path, QString* error);
bool ExportText(const TPreparedReport& report, const QString& path, QString* error);

// The export contents. CSV: one line per row of objects (objects sharing a top edge),
// cells in columns by their left edge, separated by ";", quoted when needed.
// Text: each page as lines of characters, objects at their positions, pages separated
// by a form feed.
QString CsvText(const TPreparedReport& report);
QString PlainText(const TPreparedReport& report);
