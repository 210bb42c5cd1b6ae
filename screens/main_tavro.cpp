// The player's entry.
#include "screens/PlayerMain.h"

int main(int argc, char** argv) { return tavro::playerMain(argc, argv); }
