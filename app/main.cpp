/*
 * Passes the process arguments to tovask_main and returns its exit code.
 */
#include "app/program.h"

int main(int argc, char** argv) {
    return tovask_main(argc, argv);
}
