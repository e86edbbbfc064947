// Entry point of Qelvane: the operator's application and the SDK runtime
// in one executable.

#include <exception>
#include <iostream>

#include "tavin/pb/schema_registration.h"

int main(int argc, char* argv[]) {
    (void)argc;
    (void)argv;
    // Every schema file and extension registered itself before main; a
    // link that dropped generated code shows here, before any message is
    // built, parsed or converted.
    try {
        tavin::pb::check_schema_registration();
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    return 0;
}
