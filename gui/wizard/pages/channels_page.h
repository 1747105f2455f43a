#pragma once
// "Каналы измерения": the measuring channels of the stage with the parameters of the chosen
// one, and the generation channels with the one the process uses. Leaving it needs a
// generation channel, collects the reference instruments the channels name and has the
// points page rebuild the points.

#include "db/browse_query.h"
#include "gui/wizard/pages/wizard_page.h"

class QComboBox;
class QTableWidget;
class TPointsPage;
class TRecordGrid;

class TChannelsPage : public TWizardPage
{
    Q_OBJECT
public:
    TChannelsPage(TWizardContext& context, TPointsPage& points, QWidget* parent);

    TPageEntry Enter(int stage) override;
    TPageLeave Leave() override;
    void Refresh(const TRecordChange& change) override;
    QWidget* FieldWidget(TWizardField field) const override;

    // The record buttons.
    void AddChannel();
    void CopyChannel();
    void EditChannel();
    void DeleteChannel();
    void AddGenChannel();
    void EditGenChannel();
    void DeleteGenChannel();

    TRecordGrid* Channels() const { return ChannelGrid; }
    QTableWidget* Parameters() const { return ParameterView; }
    TRecordGrid* GenChannels() const { return GenChannelGrid; }
    QComboBox* GenChannelChoice() const { return GenChoice; }

private:
    void FillGenChannelChoice();
    void ShowChannelParameters();
    bool IsMultiFunction() const;

    TPointsPage& Points;
    TBrowseQuery ChannelList, ChannelParamList, GenChannelList;
    TRecordGrid* ChannelGrid;
    QTableWidget* ParameterView;
    TRecordGrid* GenChannelGrid;
    QComboBox* GenChoice;
};
