/*
 * Defines the single codec table, holding the archive-records family's command lines and frame
 * functions, and finds codecs by id or by device type. A device whose profile names a codec
 * missing from the table gets nullptr.
 */
#include "link/frame_codec.h"

namespace {

// The verification and series archives read by "ARCHR" and "SERIESR" (link/archive_frames.h).
constexpr TFrameCodec kArchiveRecordsCodec{
    .Id = TLinkCodec::ArchiveRecords,
    .RemoteCommand = [] { return QStringLiteral("REMOTE"); },
    .RecordHeaderCommand = [](int record) { return QStringLiteral("ARCHR %1 I").arg(record); },
    .RecordPointCommand = [](int record, int point) { return QStringLiteral("ARCHR %1 P %2").arg(record).arg(point); },
    .SeriesItemCommand = [](int series, int item) { return QStringLiteral("SERIESR %1 %2").arg(series).arg(item); },
    .FrameBytesOf = &FrameBytesOf,
    .IsTextReply = &IsTextReply,
    .DecodeArchiveReply = &DecodeArchiveReply,
    .JudgeRemoteReply = &JudgeRemoteReply,
};

// FrameCodecOf searches this list in order, so a new codec must be listed here to be found.
constexpr const TFrameCodec* kCodecs[] = {&kArchiveRecordsCodec};

} // namespace

const TFrameCodec* FrameCodecOf(TLinkCodec id)
{
    for (const TFrameCodec* codec : kCodecs)
        if (codec->Id == id)
            return codec;
    return nullptr;
}

const TFrameCodec* FrameCodecOfDevice(int deviceType)
{
    return FrameCodecOf(DeviceProfileOf(deviceType).LinkCodec);
}

const TFrameCodec& FirstLinkCodec()
{
    for (const uint8_t type : DeviceTypesWith(&TDeviceProfile::HasLink))
        if (const TFrameCodec* codec = FrameCodecOfDevice(type))
            return *codec;
    // This is the fallback when no family with a link maps to a listed codec, so the caller still
    // gets a codec.
    return kArchiveRecordsCodec;
}
