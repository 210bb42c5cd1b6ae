// Code-page tables from glibc's iconv, in the 131,584-byte layout the player reads:
// 65,792 little-endian 16-bit entries; entry b is 0xFFFE for a lead byte, else the code
// point of single byte b (a page without lead bytes: b itself); entry
// (lead + 1) × 256 + trail is the code point of that pair (0: none).
//   tavro-codepage --out DIR
#include <errno.h>
#include <iconv.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

struct Page {
    const char* file;
    const char* iconvName;
};
const Page kPages[] = {
    {"c_936.bin", "CP936"},    {"c_950.bin", "CP950"},    {"c_932.bin", "CP932"},
    {"c_949_kr.bin", "CP949"}, {"c_874_th.bin", "CP874"}, {"c_866_ru.bin", "CP866"},
    {"c_850_la.bin", "CP850"}, {"c_860_pu.bin", "CP860"}, {"c_20280_it.bin", "IBM280"},
};

// Converts bytes to one UTF-32 code point: 1 with the value, 0 when the bytes are not one
// whole character, -1 when they are an incomplete start.
int convert(iconv_t cd, const unsigned char* bytes, size_t length, uint32_t* out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
    size_t inLeft = length;
    uint32_t result[4] = {0, 0, 0, 0};
    char* outPtr = reinterpret_cast<char*>(result);
    size_t outLeft = sizeof(result);
    size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    if (rc == size_t(-1)) return errno == EINVAL ? -1 : 0;
    if (inLeft != 0 || sizeof(result) - outLeft != 4) return 0;
    *out = result[0];
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* outDir = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--out") == 0) outDir = argv[i + 1];
    }
    if (outDir == nullptr) {
        fprintf(stderr, "usage: tavro-codepage --out DIR\n");
        return 2;
    }
    for (const Page& page : kPages) {
        iconv_t cd = iconv_open("UTF-32LE", page.iconvName);
        if (cd == iconv_t(-1)) {
            fprintf(stderr, "tavro-codepage: iconv has no %s\n", page.iconvName);
            return 1;
        }
        std::vector<uint16_t> table(65792, 0);
        int leads = 0, pairs = 0;
        for (int b = 0; b < 256; b++) {
            unsigned char one = static_cast<unsigned char>(b);
            uint32_t cp = 0;
            int rc = convert(cd, &one, 1, &cp);
            if (rc == 1 && cp <= 0xFFFF) {
                table[b] = uint16_t(cp);
                continue;
            }
            if (rc != -1) continue;
            // A byte that starts a character it cannot finish alone: a lead byte.
            int found = 0;
            for (int t = 0; t < 256; t++) {
                unsigned char two[2] = {one, static_cast<unsigned char>(t)};
                if (convert(cd, two, 2, &cp) == 1 && cp <= 0xFFFF && cp != 0) {
                    table[(b + 1) * 256 + t] = uint16_t(cp);
                    found++;
                }
            }
            if (found > 0) {
                table[b] = 0xFFFE;
                leads++;
                pairs += found;
            }
        }
        iconv_close(cd);
        // Pages without lead bytes keep every single byte as its own code point (the
        // reader's rule, which keeps ASCII whole even in the EBCDIC page).
        if (leads == 0) {
            for (int b = 0; b < 256; b++) table[b] = uint16_t(b);
        }
        std::string out = std::string(outDir) + "/" + page.file;
        std::string temp = out + ".tmp";
        FILE* f = fopen(temp.c_str(), "wb");
        bool ok = f != nullptr;
        for (size_t i = 0; ok && i < table.size(); i++) {
            unsigned char le[2] = {static_cast<unsigned char>(table[i] & 0xFF),
                                   static_cast<unsigned char>(table[i] >> 8)};
            ok = fwrite(le, 1, 2, f) == 2;
        }
        if (f != nullptr) ok = fclose(f) == 0 && ok;
        if (!ok || rename(temp.c_str(), out.c_str()) != 0) {
            fprintf(stderr, "tavro-codepage: cannot write %s\n", out.c_str());
            return 1;
        }
        printf("%-15s %-7s %3d lead bytes, %5d pairs\n", page.file, page.iconvName, leads, pairs);
    }
    return 0;
}
