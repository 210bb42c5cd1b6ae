// The graphic system: display preparation, stock drawing objects, width tables, language
// and code page, the resource file, and screen blanking.
#pragma once

#include "runtime/Object.h"

namespace tavro {

class Party;

class GraphicSystem : public Object {
public:
    GraphicSystem() = default;
    // Application thread, once at start-up, before SurfaceEngine::initialize. Answers 0.
    int initialize(Party* application);
    // Application thread. Blanks (1) or unblanks (0) the panel through the display back
    // end; the render loop draws nothing while blanked.
    void setScreenBlank(int on);
    int getScreenBlank() const { return mBlank; }

private:
    Party* mApplication = nullptr;
    int mBlank = 0;
};

extern GraphicSystem gGraphicSystem;

}  // namespace tavro
