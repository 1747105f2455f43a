#pragma once
// "Удаление...": every list of the program that deletes a record asks this first.

// Asks "Подтвердите удаление" with "Да" and "Нет"; true for "Да".
bool ConfirmDeletion();
