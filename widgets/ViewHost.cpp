/*
 * Keeps the one registered host, without owning it, and ends the process if it is requested before
 * registration.
 */
#include "widgets/ViewHost.h"

#include <stdlib.h>

#include "runtime/Log.h"

namespace tavro {

namespace {
ViewHost* gViewHost = nullptr;
}  // namespace

void setViewHost(ViewHost* host) {
    gViewHost = host;
}

ViewHost& viewHost() {
    if (gViewHost == nullptr) {
        LOG_ERROR("no view host: the application layer registers one before any view");
        abort();
    }
    return *gViewHost;
}

}  // namespace tavro
