// A workstation that never stops storing: imports a verification record, saves it through
// the wizard (it becomes completed) and saves the previous completed process again
// unchanged, over and over, until it is killed. Prints one line per unit it committed.
//
//   pelicor-store-loop DATABASE

#include "db/process_store.h"
#include "process/process_actions.h"
#include "support/sample_process.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    TDatabase db;
    if (!db.OpenDatabase(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s\n", qPrintable(db.LastError()));
        return 1;
    }
    int previous = 0;
    for (int round = 1;; ++round) {
        TCalibrator process;
        process.StartNewProcess();
        process.DeviceType = 1;
        process.ArchiveSource = 1;
        process.General.Stage = 6;
        process.General.ProcessType = 1;
        process.General.ProcessKind = 4;
        for (int n = 1; n <= 8; ++n)
            process.Channels.push_back(SampleChannel(n, 5, 5, float(round * 10 + n)));
        for (int n = 1; n <= 5; ++n)
            process.Points.push_back(SamplePoint(process, n));
        if (!StoreNewProcess(db, process))
            return 1;
        std::printf("imported %d\n", process.PartyId);
        if (!SaveWholeProcess(db, process, process.ArchiveSource))
            return 1;
        std::printf("completed %d\n", process.PartyId);
        if (previous != 0) {
            TCalibrator again;
            if (!TProcessStore(db).LoadWholeProcess(again, previous) || !SaveWholeProcess(db, again, again.ArchiveSource))
                return 1;
            std::printf("resaved %d\n", previous);
        }
        std::fflush(stdout);
        previous = process.PartyId;
    }
}
