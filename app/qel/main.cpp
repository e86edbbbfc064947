// Entry point of Qelvane: the operator's application and the SDK runtime
// in one executable.

int main(int argc, char* argv[]) {
    (void)argc;
    (void)argv;
    return 0;
}
