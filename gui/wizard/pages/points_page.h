#pragma once
// "Точки работы": the reference of the points in common, the units of the tolerance, and the
// points with their record buttons. Leaving it (or the channels before it) stamps the
// reference into every point and stores them.

#include "db/browse_query.h"
#include "gui/wizard/pages/wizard_page.h"

class QComboBox;
class TRecordGrid;

class TPointsPage : public TWizardPage
{
    Q_OBJECT
public:
    TPointsPage(TWizardContext& context, QWidget* parent);

    TPageEntry Enter(int stage) override;
    TPageLeave Leave() override;
    void Refresh(const TRecordChange& change) override;

    // The channels step was left with its reference instruments collected: the choice is
    // filled afresh, taken over and the points rebuilt. False when a store failed.
    bool RebuildAfterChannels();

    // The record buttons; "Удалить" removes the last point.
    void AddPoint();
    void EditPoint();
    void DeletePoint();

    QComboBox* Reference() const { return ReferenceChoice; }
    QComboBox* Units() const { return UnitChoice; }
    TRecordGrid* Points() const { return PointGrid; }

private:
    void FillReferenceChoice();
    void FillUnits();
    // The chosen reference is the process's; the columns follow it.
    void ApplyReferenceChoice();
    // The reference chosen in the list, taken over.
    void TakeOverReference();

    TBrowseQuery PointList;
    QComboBox* ReferenceChoice;
    QComboBox* UnitChoice;
    TRecordGrid* PointGrid;
    bool Filling = false;       // the reference list is being filled: no choice made
};
