/*
 * Builds the session's own calibrator link over the first codec, logging into Log.
 */
#include "session/session.h"

#include "link/frame_codec.h"

TSession::TSession()
    : OwnLink(MakeCalibratorLink(Log, FirstLinkCodec()))
    , Link(*OwnLink)
{
}

TSession::~TSession() = default;
