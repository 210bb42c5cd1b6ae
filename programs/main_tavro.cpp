// The player's entry: the player with the virtual board wired in for device roots.
#include "screens/shell/PlayerMain.h"
#include "sim/Simulator.h"

int main(int argc, char** argv) {
    return tavro::playerMain(argc, argv, tavro::startSimulator);
}
