// The letter-rail flows' world: artists of one song each (the song and its album named
// after the artist) in the script of a UI language, enough after the letter a flow jumps
// to that a page fills below its first artist; and where that letter sits on the rail.
#pragma once

#include <stdio.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "library/Collation.h"
#include "library/LetterIndex.h"
#include "screens/common/Layout.h"
#include "tests/e2e/PlayerRun.h"
#include "tests/e2e/Touches.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/Process.h"
#include "tests/support/TestEnv.h"
#include "widgets/ListView.h"

namespace tavro {
namespace e2e {

struct RailWorld {
    const char* name;
    int language;  // the UI language the player starts in
    std::vector<const char*> artists;
    const wchar_t* letter;  // the letter a flow jumps to
    const char* first;      // the first artist under it
};

const RailWorld kLatinRail = {
    "latin",
    0,
    {"Alba", "Bruno", "Cleo",  "Dario", "Elio", "Flora", "Gina",  "Hugo", "Ines", "Juno",
     "Kai",  "Lena",  "Milo",  "Nora",  "Otto", "Pia",   "Quinn", "Rosa", "Sven", "Uma",
     "Vera", "Wilco", "Wanda", "Xenia", "Yara", "Yoko",  "Zappa", "Zora"},
    L"W",
    "Wanda"};

// Cyrillic sorts before Latin in Russian; Latin names come after the last Cyrillic one.
const RailWorld kRussianRail = {"russian",
                                6,
                                {"Аквариум",       "Алиса",     "Браво",
                                 "Високосный год", "Город 312", "ДДТ",
                                 "Земфира",        "Звери",     "Кино",
                                 "Король и Шут",   "Ленинград", "Любэ",
                                 "Мумий Тролль",   "Наутилус",  "Ночные снайперы",
                                 "Порнофильмы",    "Пикник",    "Сплин",
                                 "Танцы Минус",    "Ундервуд",  "Фактор-2",
                                 "Хлеб",           "Чайф",      "Шортпарис",
                                 "Элизиум",        "Юта",       "Ясвена",
                                 "Queen",          "Muse"},
                                L"П",
                                "Пикник"};

// Kana fall under their row (katakana and hiragana alike); Latin comes first in Japanese.
const RailWorld kJapaneseRail = {"japanese",
                                 3,
                                 {"あいみょん",
                                  "いきものがかり",
                                  "エレファントカシマシ",
                                  "オフコース",
                                  "かりゆし58",
                                  "くるり",
                                  "ケツメイシ",
                                  "こぶくろ",
                                  "スピッツ",
                                  "しらいし",
                                  "サカナクション",
                                  "たま",
                                  "チャットモンチー",
                                  "つばき",
                                  "ナンバーガール",
                                  "ねごと",
                                  "はっぴいえんど",
                                  "ふくろう",
                                  "ポルノグラフィティ",
                                  "まらしぃ",
                                  "ミドリ",
                                  "ゆず",
                                  "ラブサイケデリコ",
                                  "りんご",
                                  "わかば",
                                  "Perfume",
                                  "YUI"},
                                 L"さ",
                                 "サカナクション"};

// The world's songs on the demo root's first card, scanned into its library, and the
// player told to start in the world's language.
inline bool makeRailWorld(const std::string& root, const RailWorld& world) {
    const std::string music = root + "/cards/sd1/Music/Rail";
    int seed = 40;
    for (size_t i = 0; i < world.artists.size(); ++i) {
        char folder[16];
        snprintf(folder, sizeof folder, "/a%02d", int(i));
        const std::string album = music + folder;
        const std::string name = world.artists[i];
        if (!test::makeDirs(album) ||
            !test::noiseSong(album + "/1.flac", 1, seed++,
                             {"title=" + name, "artist=" + name, "album=" + name, "track=1"}))
            return false;
    }
    return test::runProgram(
               {binaryDir() + "/tavro-scan", "--root", root, "/mnt/firstsd/Music/Rail"}) == 0 &&
           storeNote(root, "system_language_id", world.language);
}

// The panel point of a letter on the rail of a list below the title bar, in the rail of
// a UI language (this process's collation is set to it); (-1, -1) when it has none.
inline Touch railPoint(int language, const wchar_t* letter) {
    gCollation.setLanguage(language);
    const Rect list = layout::belowTitle(layout::kScreenWidth, layout::kScreenHeight);
    const int n = gLetterIndex.count();
    int i = 0;
    for (; i < n; ++i) {
        wchar_t l[LetterIndex::kLabelMax];
        gLetterIndex.label(i, l);
        if (wcscmp(l, letter) == 0) break;
    }
    if (i == n) return Touch{-1, -1};
    return Touch{list.right - ListView::kRailWidth / 2,
                 list.top + (i * list.height() + list.height() / 2) / n};
}

}  // namespace e2e
}  // namespace tavro
