// Replays a fuzz target's seed corpus (every file of a folder) without libFuzzer, so the
// corpus runs as an ordinary test.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Appends the file's bytes to out in blocks of up to 64 KiB. False means that the file could not
// be opened.
static bool readAll(const std::string& path, std::vector<uint8_t>& out) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    fclose(f);
    return true;
}

int main(int argc, char** argv) {
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        DIR* dir = opendir(argv[i]);
        // A missing folder fails the run at once, so a mistyped path cannot pass as an empty
        // corpus.
        if (dir == nullptr) {
            fprintf(stderr, "no corpus at %s\n", argv[i]);
            return 1;
        }
        while (struct dirent* e = readdir(dir)) {
            // Skips "." and ".." along with hidden files.
            if (e->d_name[0] == '.') continue;
            std::vector<uint8_t> data;
            if (!readAll(std::string(argv[i]) + "/" + e->d_name, data)) continue;
            // The result is ignored: a target reports a failure by ending the process, which fails
            // the test.
            LLVMFuzzerTestOneInput(data.data(), data.size());
            ++files;
        }
        closedir(dir);
    }
    printf("replayed %d inputs\n", files);
    return 0;
}
