// Both byte-to-wide paths on arbitrary bytes: UTF-8 and a double-byte language table.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "graphics/WideString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint16_t> table;
    if (table.empty()) {
        // Lead bytes 0x81..0xFE, every pair a character: the widest a page can be.
        table.assign(65792, 0);
        for (int b = 0x81; b < 0xFF; b++) table[size_t(b)] = 0xFFFE;
        for (size_t i = 256; i < table.size(); i++) table[i] = uint16_t(0x4E00 + i % 20000);
    }
    const char* bytes = reinterpret_cast<const char*>(data);
    int length = int(size > 4096 ? 4096 : size);
    wchar_t out[81];
    tavro::toWide(tavro::CP_UTF8, bytes, length, out, 81);
    char back[6 * 81 + 1];
    tavro::toUtf8(out, back, sizeof(back));
    tavro::toWideWithTable(table.data(), bytes, length, out, 81);
    tavro::toWideWithTable(nullptr, bytes, length, out, 81);
    tavro::isUtf8(bytes, size_t(length));
    // The zero-terminated forms read only up to the terminator.
    std::vector<char> terminated(bytes, bytes + length);
    terminated.push_back(0);
    tavro::toWide(tavro::CP_UTF8, terminated.data(), -1, out, 81);
    tavro::toWideWithTable(table.data(), terminated.data(), -1, out, 81);
    tavro::isUtf8(terminated.data());
    return 0;
}
