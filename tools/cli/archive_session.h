#pragma once
// The archive browser of the program driven without its dialog: the port is opened and the
// calibrator put under remote control, an archive listed place by place and a place read
// and converted, with the same requests, retries and conversion as "Чтение архива прибора".
// The browser's 150 ms timer is a timer of this session's event loop.

#include "archive/archive_browser.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TCalibrator;
class TDiagnosticLog;
class TCalibratorLink;

class TArchiveSession
{
public:
    // Reads through `link` into `process`; `log` receives what the browser logs.
    TArchiveSession(TCalibrator& process, TCalibratorLink& link, TDiagnosticLog& log);
    ~TArchiveSession();

    // Opens the port and sends "REMOTE"; false when the port cannot be opened or the
    // calibrator does not answer as it should.
    bool Connect();
    // Lists the 25 places of an archive (TArchiveBrowser::VerificationArchive or
    // SeriesArchive): one row of texts per place, the place number first and
    // TArchiveBrowser::EmptyPlaceText() second for an unused place. False when the
    // calibrator stopped answering.
    bool List(int archiveType, std::vector<QStringList>& rows);
    // Reads place `row` (0-based) of the archive listed last and converts it into the
    // process; false when the read failed.
    bool Read(int row);

    // Receives every notice of the browser (the cause of a failure, a conversion warning).
    std::function<void(const QString&)> Tell;
    // Answers "take the record without point N?"; none: not taken.
    std::function<bool(const QString&)> TakeIncomplete;
    // How the last listing or read ended, and why.
    TArchiveBrowser::TReadEnd End() const { return Browser.End; }
    QString EndText() const { return Browser.EndText; }
    // Whether the last "REMOTE" was answered as it should be.
    bool Connected() const { return Browser.Connected; }

private:
    void RunUntilIdle();

    TCalibrator& Process;
    TCalibratorLink& Link;
    TArchiveBrowser Browser;
    bool Shown = false;
};
