#include "runtime/AppServices.h"

namespace tavro {

AppServices* gAppServices = nullptr;

}  // namespace tavro
