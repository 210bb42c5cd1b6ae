// The last picture shown by the power-off sequence.
#pragma once

#include <stdint.h>

#include "widgets/View.h"

namespace tavro {

class PowerOffView : public View {
public:
    // Application thread, as View's constructor.
    PowerOffView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    // Application thread, in the render pass: the picture, copied. Answers 0.
    int onDraw() override;
};

}  // namespace tavro
