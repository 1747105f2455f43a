/*
 * Fills and reads combo boxes whose items carry an integer in their data role, so dialogs select
 * and read back by code, store identifier or channel number rather than by displayed text. Each
 * fill clears the list first.
 */
#include "gui/wizard/choice_lists.h"

#include "db/database.h"
#include "model/calibrator.h"
#include "model/codes.h"

#include <QComboBox>

void FillCodeList(QComboBox* list, int base, int count)
{
    list->clear();
    for (int code = 0; code < count; ++code)
        list->addItem(Codes::Text(base, code), code);
}

void FillTextList(QComboBox* list, const QStringList& texts)
{
    list->clear();
    for (int i = 0; i < texts.size(); ++i)
        list->addItem(texts.at(i), i);
}

void FillPickList(QComboBox* list, const TPickList& pick)
{
    list->clear();
    // Stops at the shorter of the two parallel sequences, so surplus texts or identifiers are
    // dropped.
    for (size_t i = 0; i < pick.Ids.size() && i < size_t(pick.Texts.size()); ++i)
        list->addItem(pick.Texts.at(qsizetype(i)), pick.Ids[i]);
}

void FillColdJunctionList(QComboBox* list, const TCalibrator& process)
{
    list->clear();
    list->addItem(QStringLiteral("Виртуальный"), 0);
    for (const TMeasureChannel& channel : process.Channels)
        list->addItem(QStringLiteral("Канал ") + QString::number(channel.ChannelNumber), int(channel.ChannelNumber));
}

bool SelectByData(QComboBox* list, int value)
{
    const int index = list->findData(value);
    // findData gives -1 when no item matches, and index -1 clears the selection.
    list->setCurrentIndex(index);
    return index >= 0;
}

int SelectedData(const QComboBox* list, int none)
{
    // Reads the current item's data, and gives none when the list has no selection.
    return list->currentIndex() >= 0 ? list->currentData().toInt() : none;
}
