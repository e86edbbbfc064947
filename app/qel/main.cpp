// Entry point of Qelvane: the operator's application and the SDK runtime
// in one executable (run_qelvane.h). What escapes start-up is reported here.

#include <exception>
#include <iostream>

#include "run_qelvane.h"

int main(int argc, char* argv[]) {
    try {
        return tavin::app::qel::run_qelvane(argc, argv);
    } catch (const std::exception& e) {
        // The singletons are released by now.
        std::cerr << "Error: " << e.what() << std::endl;
        return 1;
    } catch (...) {
        // Anything else would end the process through std::terminate.
        std::cerr << "Error: unknown exception" << std::endl;
        return 1;
    }
}
