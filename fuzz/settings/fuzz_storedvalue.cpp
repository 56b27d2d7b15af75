// Stored value blocks of any content: decoding is all or nothing, and what
// decodes survives encoding and decoding again; scrambling always reverses.
#include "settings/PSetting.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray block(reinterpret_cast<const char *>(data), qsizetype(size));
    if (block.size() >= 4) {
        qint32 kind = 0;
        // The kind is read little-endian from the first four bytes, shifted on an unsigned value
        // so that a top byte of 0x80 or more gives a negative kind; bytes 01 00 00 00 give kind 1.
        for (int i = 3; i >= 0; --i)
            kind = qint32(quint32(kind) << 8 | std::uint8_t(block[i]));
        bsv::TPSettingValue v, again;
        // Only a payload that decodes is checked: it must encode, decode again under the same kind
        // and give equal fields.
        if (bsv::PSettingCodec::DecodePayload(kind, block.mid(4), v)) {
            const QByteArray encoded = bsv::PSettingCodec::EncodePayload(v);
            if (!bsv::PSettingCodec::DecodePayload(kind, encoded, again))
                std::abort();
            if (again.Kind != v.Kind || again.Text != v.Text || again.Int != v.Int || again.Bool != v.Bool ||
                !(again.Float == v.Float))
                std::abort();
        }
    }
    // The key is the first seven bytes or fewer, and the seed is the first byte; an empty block
    // gives an empty key and seed 0.
    const QByteArray key = block.left(7);
    const quint8 seed = block.isEmpty() ? 0 : quint8(block[0]);
    if (bsv::PSettingCodec::Unscramble(bsv::PSettingCodec::Scramble(block, key, seed), key) != block)
        std::abort();
    double d = 0;
    if (bsv::PSettingCodec::ExtendedToDouble(block.left(10), d)) {
        // back starts at 1, not at d's 0, so a call that reports success without writing shows up
        // unless d is 1.
        double back = 1;
        if (!bsv::PSettingCodec::ExtendedToDouble(bsv::PSettingCodec::DoubleToExtended(d), back) || back != d)
            std::abort();
    }
    return 0;
}
