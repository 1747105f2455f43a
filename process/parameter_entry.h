#pragma once
// The additional-parameter entry: the inputs of a channel or a point that the calibrator's
// archive does not carry, asked from the operator before the process is evaluated. The
// setup wizard's dialog implements it; tests script it.

class TCalibrator;
struct TMeasureChannel;

class TAdditionalParameterEntry
{
public:
    virtual ~TAdditionalParameterEntry() = default;
    // Opens the entry modally for `channel` of `process`: index −1 shows the channel page,
    // k ≥ 0 the page of point k. The entry writes what the operator confirms into the
    // process. True when confirmed, false when cancelled.
    virtual bool Open(TCalibrator& process, TMeasureChannel& channel, int index) = 0;
};
