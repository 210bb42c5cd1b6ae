#include "runtime/Shell.h"

namespace tavro {

int callShell(const char*) {
    return -1;
}
int runCommand(const char*, char* output) {
    if (output) output[0] = 0;
    return -1;
}
int callMount(const char*, const char*) {
    return 0;
}
int callUmount(const char*) {
    return -1;
}

}  // namespace tavro
