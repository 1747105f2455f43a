#include "link/communicator.h"

TRDLCommunicator::TRDLCommunicator() = default;
TRDLCommunicator::~TRDLCommunicator() = default;

QString TRDLCommunicator::DevicePathOf(const QString& portName)
{
    return QStringLiteral("/dev/") + portName;
}
