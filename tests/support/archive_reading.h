#pragma once
// Reading a place of the calibrator's archive through the archive browser, as an
// operator does it, in the widget tests that run against the simulator.

#include "gui/main/archive_dialog.h"
#include "gui/wizard/process_type_form.h"
#include "support/gui_env.h"
#include "support/wait.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <functional>

// Once the browser opens: waits for the calibrator, lists the archive of `type`
// (0 verification, 1 series), selects place `row` and reads it. The process type
// selection that follows is handed to `choose` and then accepted. Arm it before the
// command that opens the browser.
inline void WhenArchiveBrowserOpensReadPlace(int type, int row, std::function<void(TProcessTypeForm*)> choose,
                                              int waitMs = 10000)
{
    WhenModal<TArchiveDialogForm>(
        [=](TArchiveDialogForm* dialog) {
            auto* refresh = dialog->findChild<QPushButton*>(QStringLiteral("Button3"));
            auto* read = dialog->findChild<QPushButton*>(QStringLiteral("Button2"));
            auto* list = dialog->findChild<QTableWidget*>(QStringLiteral("ListView1"));
            ASSERT_TRUE(WaitUntil([&] { return refresh->isEnabled(); }, waitMs));
            if (type == 1)
                dialog->findChild<QRadioButton*>(QStringLiteral("ArchiveType1"))->click();
            refresh->click();
            ASSERT_TRUE(WaitUntil([&] { return refresh->isEnabled() && list->rowCount() == 25; }, waitMs));
            list->selectRow(row);
            WhenModal<TProcessTypeForm>(
                [choose](TProcessTypeForm* form) {
                    choose(form);
                    form->accept();
                },
                waitMs * 3);
            read->click();
        },
        waitMs);
}
