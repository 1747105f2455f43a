#pragma once
// Choice lists of the setup dialogs: each item carries an integer (a code, a store
// identifier, a channel number) that the dialog reads back instead of the item's text.

#include <QStringList>

class QComboBox;
class TCalibrator;
struct TPickList;

// The texts of codes 0 .. count-1 of the code table with base `base`.
void FillCodeList(QComboBox* list, int base, int count);
// `texts` carrying 0, 1, 2 …
void FillTextList(QComboBox* list, const QStringList& texts);
// The entries of a store's pick list, each carrying its identifier.
void FillPickList(QComboBox* list, const TPickList& pick);
// The cold-junction choice "Канал Тхс": "Виртуальный" carrying 0, then "Канал N" for every
// channel of the process, carrying its number N.
void FillColdJunctionList(QComboBox* list, const TCalibrator& process);

// Selects the first item carrying `value`; no item is selected when none does.
// Returns whether one was found.
bool SelectByData(QComboBox* list, int value);
// The integer of the selected item; `none` when nothing is selected.
int SelectedData(const QComboBox* list, int none = -1);
