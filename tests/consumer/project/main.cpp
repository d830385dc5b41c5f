// The installed package, found by find_package(qxres CONFIG) and linked as
// qxres::qxres.
#include "../host.h"

int main(int argc, char** argv) {
    return run_host(argc, argv);
}
