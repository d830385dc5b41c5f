/* The installed header, compiled as strict C11 with the flags pkg-config gives. */
#include "host.h"

int main(int argc, char** argv) {
    return run_host(argc, argv);
}
