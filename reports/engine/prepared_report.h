#pragma once
// A prepared report: the pages of a laid-out report with every object placed and its
// text resolved. It is what the preview shows, the printer and the PDF writer paint,
// and the CSV and text exports read.

#include "reports/engine/template_model.h"

#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPicture>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

enum class TPreparedKind { Text, Line, Shape, Picture, Placeholder };

struct TPreparedObject {
    TPreparedKind Kind = TPreparedKind::Text;
    QString Name;               // the template object it came from
    QRectF Rect;                // px at 96 dpi from the paper's top-left corner

    // Text (memos; placeholders show their class name)
    QString Text;
    QFont Font;
    QColor TextColor = QColor(0, 0, 0);
    THAlign HAlign = THAlign::Left;
    TVAlign VAlign = TVAlign::Top;
    bool WordWrap = true;
    double GapX = 2, GapY = 1, LineSpacing = 2;
    int Rotation = 0;

    TTemplateFrame Frame;
    QColor Fill;                // invalid: transparent

    QLineF Line;                // lines
    TShapeKind Shape = TShapeKind::Rectangle;
    double Curve = 0;
    QImage Image;               // pictures
    QPicture Vector;            // pictures given as drawing commands (charts), kept as vectors
};

struct TPreparedPage {
    double PaperWidthMm = 210;
    double PaperHeightMm = 297;
    bool Landscape = false;
    std::vector<TPreparedObject> Objects;
    QSizeF SizePx() const { return QSizeF(PaperWidthMm * kPxPerMm, PaperHeightMm * kPxPerMm); }
};

struct TPreparedReport {
    std::vector<TPreparedPage> Pages;
    // What the operator should know: unknown names, broken expressions, objects shown
    // as placeholders, scripts that were not run. Each text once, in order.
    QStringList Warnings;
    bool ContainsScript = false;
    int PageCount() const { return int(Pages.size()); }
};

// A template object as it prints before any data is filled in: its font, frame, fill,
// alignment, and for memos the text as written, expressions unresolved. Rect is the
// object's place in its band. The designer draws templates with it; every run of a
// report starts its objects from it.
TPreparedObject PreparedObjectOf(const TTemplateView& view, const TTemplateFont& inheritedFont);
// The stroke of a line object drawn in `rect`: diagonal, vertical or horizontal.
QLineF LineOfView(const TTemplateView& view, const QRectF& rect);
