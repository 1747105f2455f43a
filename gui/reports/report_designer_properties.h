#pragma once
// The designer's property panel: what the selected object, band or page has, each value
// editable. Every edit is one undoable step that writes only the attributes it is about;
// an object's font is written as its own (no longer the band's) once it is changed.

#include <QWidget>
#include <functional>
#include <vector>

class QFormLayout;
class TDesignerDocument;
class TTemplateBand;
class TTemplateElement;
class TTemplatePage;
class TTemplateView;

class TDesignerProperties : public QWidget
{
    Q_OBJECT
public:
    TDesignerProperties(TDesignerDocument& document, QWidget* parent = nullptr);

    void SetElement(TTemplateElement* element);
    TTemplateElement* Element() const { return Current; }
    // Shows the values the template has now.
    void Refresh();

    // The editor of a property by its label (tests drive the panel through it).
    QWidget* Editor(const QString& label) const;

private:
    void Rebuild();
    void AddViewRows(TTemplateView& view);
    void AddBandRows(TTemplateBand& band);
    void AddPageRows(TTemplatePage& page);
    void AddNameRow(TTemplateElement& element);
    void AddGeometryRows(TTemplateView& view);
    void AddFontRows(TTemplateView& view);
    void AddFrameRows(TTemplateView& view, bool sides);
    void AddFillRow(TTemplateView& view);
    void AddMemoRows(TTemplateView& view);
    void AddRow(const QString& label, QWidget* editor);
    // Applies an edit as one step, unless the panel is filling in values.
    void Edit(const QString& label, const std::function<void(TTemplateElement&)>& edit, int mergeKey = -1);

    TDesignerDocument& Document;
    TTemplateElement* Current = nullptr;
    QWidget* Body = nullptr;
    QFormLayout* Form = nullptr;
    std::vector<std::pair<QString, QWidget*>> Editors;
    std::vector<std::function<void()>> Refreshers;
    bool Filling = false;
};
