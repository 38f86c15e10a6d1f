// Config.ini of a server from arbitrary bytes. The first bytes name the section and the key
// looked up; a value found holds no line break, and lookups ignore letter case.

#include "fuzzcheck.h"

#include "common/iniprofile.h"

#include <cstdint>

using namespace selvin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 256 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Section and key come from a short prefix, so the fuzzer can aim at names in the text.
    const int sectionLength = data[0] % 8;
    const int keyLength = data[1] % 8;
    if (size < size_t(2 + sectionLength + keyLength))
        return 0;
    // Printable ASCII only: letter case is then the same under every rule of comparison.
    const auto name = [&](qsizetype from, int length) {
        QString text;
        for (char c : bytes.mid(from, length))
            text += QChar(0x20 + uchar(c) % 95);
        return text;
    };
    const QString section = name(2, sectionLength);
    const QString key = name(2 + sectionLength, keyLength);
    const QByteArray content = bytes.mid(2 + sectionLength + keyLength);

    const std::optional<QString> value = IniProfile::valueFromBytes(content, section, key);
    const QString text = IniProfile::decode(content);
    FUZZ_CHECK(IniProfile::value(text, section, key) == value);
    FUZZ_CHECK(IniProfile::value(text, section.toUpper(), key.toLower()) == value);
    if (value)
        FUZZ_CHECK(!value->contains(u'\n') && !value->contains(u'\r'));
    return 0;
}
