/*
 * Entry point: passes the command line to runTarvu, returning its result.
 */
#include "TarvuApplication.h"

int main(int argc, char** argv) {
    return tarvu::runTarvu(argc, argv);
}
