// A temporary device root whose /system/tavro is the build's system image, with the
// graphic system started on it once per test program.
#pragma once

#include <unistd.h>

#include <string>

#include "graphics/GraphicSystem.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace test {

class SystemRoot : public TempRoot {
public:
    SystemRoot() {
        makeDirs(at("/system"));
        std::string image = std::string(TAVRO_BINARY_DIR) + "/system/tavro";
        symlink(image.c_str(), at("/system/tavro").c_str());
    }
};

// Starts the graphic system on the build's system image (fonts, width tables, code
// pages, resource file) the first time it is called; that root stays the device root
// for the program's life (tests with roots of their own restore it afterwards).
inline void startGraphics() {
    static bool started = false;
    static SystemRoot root;
    if (started) return;
    started = true;
    gGraphicSystem.initialize(nullptr);
}

}  // namespace test
}  // namespace tavro
