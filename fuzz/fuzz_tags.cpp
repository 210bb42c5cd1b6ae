// The tag-to-row rules on arbitrary metadata strings: the input is split at NUL bytes
// into a path and the tag values (an empty piece is a missing tag).
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "library/AudioTagReader.h"
#include "library/Collation.h"
#include "library/MediaTypes.h"
#include "library/SongTags.h"
#include "library/TagAnalysis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size && pieces.size() <= 10; ++i) {
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back() += static_cast<char>(data[i]);
    }
    pieces.resize(11);
    tavro::TagTexts tags;
    for (int i = 0; i < 10; ++i)
        if (!pieces[static_cast<size_t>(i) + 1].empty())
            tags.tags[i] = pieces[static_cast<size_t>(i) + 1].c_str();
    char md5[33];
    tavro::fingerprint(pieces[0].c_str(), md5);
    tavro::CursorItem item;
    tavro::buildTagItem(&item, pieces[0].c_str(), md5, 1, tags, nullptr, nullptr);
    // The first layout's 19 keys, then the added columns'.
    if (item.count() < 19 || strcmp(item.key(18), "coverimg_path") != 0) __builtin_trap();
    // Several values joined once are joined alike again; every text has a sort key.
    for (const std::string& piece : pieces) {
        std::string joined = tavro::joinValues(tavro::splitValues(piece));
        if (tavro::joinValues(tavro::splitValues(joined)) != joined) __builtin_trap();
        if (tavro::gCollation.sortKey(piece.c_str()).empty()) __builtin_trap();
    }
    // Library texts never carry a single quote.
    const char* texts[] = {"name", "title", "album", "artist", "genre"};
    for (const char* key : texts) {
        const char* v = item.get(key);
        if (v == nullptr || strchr(v, '\'') != nullptr) __builtin_trap();
    }
    char quoted[64];
    tavro::quoteSql(pieces[0].c_str(), quoted, sizeof quoted);
    if (strlen(quoted) >= sizeof quoted) __builtin_trap();
    return 0;
}
