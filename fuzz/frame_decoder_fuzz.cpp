// Fuzz target for the archive frame decoder and the judgement of line replies: any byte
// string, as the receive worker may hand it over, must be decoded without reading past
// its end and give one of the four results.
//
// Input: the first byte picks the request the reply answers (by its low two bits: a
// record header, a point, a series item or "REMOTE"); the rest is the reply.

#include "link/archive_frames.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // A copy of exactly the reply bytes, so that the sanitizer sees any read past them.
    const std::vector<uint8_t> reply(data + 1, data + size);
    const uint8_t* bytes = reply.empty() ? nullptr : reply.data();

    if ((data[0] & 3) == 3) {
        const TRemoteJudgement j = JudgeRemoteReply(bytes, reply.size());
        if (j.Positive && j.ReplyText.size() + 2 != reply.size())
            std::abort();
        return 0;
    }
    static constexpr TArchiveRequest kRequests[] = {TArchiveRequest::Header, TArchiveRequest::Point,
                                                    TArchiveRequest::SeriesItem};
    const TArchiveRequest request = kRequests[data[0] & 3];
    const TDecodeOutcome out = DecodeArchiveReply(request, bytes, reply.size());
    if (out.Result > ParseCrcError || out.LogIds.empty())
        std::abort();
    // Only a frame of the request's own length is ever accepted.
    const size_t frame = FrameBytesOf(request);
    if (out.Result == ParseAccepted && reply.size() != frame && reply.size() != frame - 2)
        std::abort();
    (void)IsTextReply(bytes, reply.size());
    return 0;
}
