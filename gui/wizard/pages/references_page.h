#pragma once
// "Эталонные средства измерений": the reference thermometers and thermocouples of the
// laboratory's directory, with their record buttons. A stage entry of a multi-function
// process shows this page.

#include "db/browse_query.h"
#include "gui/wizard/pages/wizard_page.h"

class QPushButton;
class TRecordGrid;

class TReferencesPage : public TWizardPage
{
    Q_OBJECT
public:
    TReferencesPage(TWizardContext& context, QWidget* parent);

    TPageEntry Enter(int stage) override;
    void Refresh(const TRecordChange& change) override;

    // The record buttons.
    void AddEtr();
    void EditEtr();
    void DeleteEtr();
    void AddEtc();
    void EditEtc();
    void DeleteEtc();

    TRecordGrid* Thermometers() const { return EtrGrid; }
    TRecordGrid* Thermocouples() const { return EtcGrid; }

private:
    TBrowseQuery EtrList, EtcList;
    TRecordGrid* EtrGrid;
    TRecordGrid* EtcGrid;
};
