#pragma once
// What is program-wide for one run: the open database, the link to the calibrator, the
// program settings and the diagnostic log. The main window owns the one session of the
// program; pelicor-cli and the tests make their own or only the part they need. Nothing
// else makes a database connection, a link or a diagnostic log for the run, and a part
// that needs only one of them is handed that one.

#include "db/database.h"
#include "link/communicator.h"
#include "link/diagnostic_log.h"
#include "model/settings_file.h"

#include <memory>

class TSession
{
public:
    // The log starts empty: it holds this run only.
    TSession();
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // Declared in the order they are needed: the log first, since the link writes into it
    // until the link is gone; the link last, so that its port closes first.
    TDiagnosticLog Log;
    TProgramSettings Settings;
    TDatabase Database;

private:
    std::unique_ptr<TCalibratorLink> OwnLink;

public:
    // The link of the family the program talks to, over that family's frame codec.
    TCalibratorLink& Link;
};
