#pragma once
// The template under edit in the designer: the engine's report with its model, every
// change made through an undoable step, and saving through the engine's writer. A
// change touches only the attributes it is about (moving an object rewrites its Left and
// Top and nothing else), so a saved template keeps everything else of its file.

#include "reports/engine/report.h"

#include <QByteArray>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUndoStack>
#include <functional>
#include <memory>

// What the data tree hands to the page by drag and drop: a field of a data set, a
// report variable or a system variable.
struct TDesignerDropItem {
    enum TKind { Field, Variable, SystemVariable };
    TKind Kind = Field;
    QString DataSet;   // fields only
    QString Name;

    // The memo text that prints the item: [Set."Field"], [Variable].
    QString Expression() const;

    static QString MimeType();
    QByteArray Encode() const;
    static std::optional<TDesignerDropItem> Decode(const QByteArray& data);
};

class TDesignerDocument : public QObject
{
    Q_OBJECT
public:
    // `report` holds the template to edit (a file just read, or a new empty report) with
    // the program's data sets and variables; `path` is its file, empty for a new one.
    TDesignerDocument(TReport& report, const QString& path, QObject* parent = nullptr);
    ~TDesignerDocument() override;

    TReport& Report() { return Engine; }
    TReportTemplate& Template() { return Engine.Template(); }
    QUndoStack& UndoStack() { return Steps; }
    QString FilePath() const { return Path; }
    bool IsModified() const { return !Steps.isClean(); }
    // Whether the element is still part of the template (an undone insertion is not).
    bool Contains(const TTemplateElement* element) const;

    // --- editing: each call is one undoable step ---------------------------------------
    // Applies `edit` to the element; no step when nothing changed. Consecutive steps with
    // the same merge key (>= 0) on the same element become one (arrow-key moves, typing).
    bool Change(TTemplateElement* element, const QString& step, const std::function<void(TTemplateElement&)>& edit,
                int mergeKey = -1);
    // Moves an object to `topLeft` (px relative to `band`), into that band when it sits
    // on another one. Only Left and Top change.
    void MoveView(TTemplateView* view, TTemplateBand* band, QPointF topLeft);
    // Sets the geometry; only the attributes whose values differ are written.
    void SetViewGeometry(TTemplateView* view, const QRectF& rect, const QString& step);
    TTemplateBand* AddBand(TTemplatePage* page, TBandKind kind, const QString& dataSet = QString());
    TTemplateView* AddView(TTemplateBand* band, TViewKind kind, const QRectF& rect);
    // A memo printing the dropped item at `at` (px relative to the band). A data band
    // that is bound to no data set takes the set of a dropped field.
    TTemplateView* DropItem(TTemplateBand* band, const TDesignerDropItem& item, QPointF at);
    // The width, px, of the memo a drop makes: room for what it prints, never less than
    // the usual new memo.
    double DroppedMemoWidth(const TDesignerDropItem& item) const;
    // Removes a band or object (a band with its objects).
    void Remove(TTemplateElement* element);

    // Saves through the engine's writer. The variables written are the template's own
    // (what its file had; the names without values for a new template), not the
    // process values the preparation published; the list of data sets gains the sets
    // bound in the designer. False with a reason in `error`.
    bool Save(const QString& path, QString* error);

    // A free place for a new object of `size` in the band: right of the objects there,
    // or at the left edge when there is no room.
    static QPointF FreePlace(const TTemplateBand& band, const QSizeF& size);
    // The font an element prints with: its own, or what its band and page give it.
    static TTemplateFont FontOf(const TTemplateElement& element);

Q_SIGNALS:
    // The template changed (an edit, an undo or a redo).
    void Changed();
    void PathChanged(const QString& path);

private:
    void Push(QUndoCommand* command);

    TReport& Engine;
    QString Path;
    QUndoStack Steps;
    TReportVariables FileVariables;
    QSet<QString> BoundAtOpen;   // data sets the template's bands and objects named when opened
};

// Default sizes of new objects in px (25 x 5 mm memos, 5 mm bands).
constexpr double kNewMemoWidth = 94.48825;
constexpr double kNewMemoHeight = 18.89765;
constexpr double kNewBandHeight = 18.89765;
