// The control channel's default view of the application: the view stack of the view
// manager and the application's transition state. Installed by startVirtualBoard when
// the application has not set hooks of its own.
#pragma once

#include "sim/ControlChannel.h"

namespace tavro {

class ViewStackHooks : public ControlHooks {
public:
    int listViews(ViewRecord* out, int capacity) override;
    bool isSettled() override;
};

extern ViewStackHooks gViewStackHooks;

}  // namespace tavro
