// Fuzz target for the archive frame decoder and the judgement of line replies: any byte
// string, as the receive worker may hand it over, must be decoded without reading past
// its end and give one of the four results.
//
// Input: the first byte picks the command the reply answers (by its low two bits:
// "ARCHR", "SERIESR", "REMOTE" or an unknown one); the rest is the reply.

#include "link/archive_frames.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static constexpr uint8_t kTypes[] = {CommandArchive, CommandSeries, CommandRemote, 42};
    const uint8_t type = kTypes[data[0] & 3];
    // A copy of exactly the reply bytes, so that the sanitizer sees any read past them.
    const std::vector<uint8_t> reply(data + 1, data + size);
    const uint8_t* bytes = reply.empty() ? nullptr : reply.data();

    if (type == CommandRemote) {
        const TRemoteJudgement j = JudgeRemoteReply(bytes, reply.size());
        if (j.Positive && j.ReplyText.size() + 2 != reply.size())
            std::abort();
        return 0;
    }
    TArchiveDecodeState state;
    const size_t pointsBefore = state.Points.size();
    const TDecodeOutcome out = DecodeArchiveReply(type, bytes, reply.size(), state);
    if (out.Result > ParseCrcError || out.LogIds.empty())
        std::abort();
    // Only an accepted point frame adds a point.
    const bool pointAdded = state.Points.size() == pointsBefore + 1;
    const bool pointFrame = type == CommandArchive && out.Result == ParseAccepted
        && (reply.size() == POVER_ARCH_POINT_BYTE_COUNT || reply.size() == POVER_ARCH_POINT_BYTE_COUNT - 2);
    if (pointAdded != pointFrame)
        std::abort();
    return 0;
}
