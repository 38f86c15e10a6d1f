// Server text files from arbitrary bytes. What decodes must encode again, and a second
// round trip must hold the same lines in the same encoding; the lossy decoder never fails.

#include "fuzzcheck.h"

#include "platform/textfile.h"

#include <cstdint>

using namespace selvin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TextFile lossy = TextFile::decodeLossy(bytes);
    QString reason;
    const std::optional<TextFile> file = TextFile::decode(bytes, &reason);
    if (!file) {
        FUZZ_CHECK(!reason.isEmpty());
        return 0;
    }
    FUZZ_CHECK(lossy.lines == file->lines && lossy.encoding == file->encoding);
    const FinalLineBreak finalBreak = file->endedWithLineBreak ? FinalLineBreak::Yes : FinalLineBreak::No;
    const std::optional<QByteArray> encoded = file->encode(finalBreak, &reason);
    FUZZ_CHECK(encoded.has_value());
    const std::optional<TextFile> again = TextFile::decode(*encoded, &reason);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->lines == file->lines && again->encoding == file->encoding);
    FUZZ_CHECK(again->encode(finalBreak) == encoded);
    return 0;
}
