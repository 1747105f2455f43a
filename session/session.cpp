#include "session/session.h"

TSession::TSession()
    : Link(Log)
{
}

TSession::~TSession() = default;
