#pragma once
// The serial link to a calibrator of device type 1. The process object owns one for
// the whole run; the port itself is opened only while the archive browser is shown.

#include <QString>
#include <cstdint>

class TRSCommunicator
{
public:
    TRSCommunicator() = default;
    virtual ~TRSCommunicator() = default;
    TRSCommunicator(const TRSCommunicator&) = delete;
    TRSCommunicator& operator=(const TRSCommunicator&) = delete;

    // The port dialog's switch "Запись диагностической информации"; off at every start.
    bool Diagnostics = false;
};

class TRDLCommunicator : public TRSCommunicator
{
public:
    TRDLCommunicator();
    ~TRDLCommunicator() override;

    // The operator's port choice (settings and the port dialog).
    QString PortName;               // as listed, for example ttyUSB0; "" = none chosen
    QString DevicePath;             // what is opened: "/dev/" followed by the port name
    uint8_t BaudIndex = 3;          // 0..9, "9600"
    uint8_t ParityIndex = 0;        // 0..2, "Нет"
    uint8_t StopBitsIndex = 0;      // 0..1, "1"

    // The second copy of the diagnostics switch that the transport reads.
    bool Verbose = false;

    // The device path of a port name.
    static QString DevicePathOf(const QString& portName);
};
