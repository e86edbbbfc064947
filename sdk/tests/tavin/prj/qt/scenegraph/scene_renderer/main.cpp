// The GL suite needs a Qt GUI application (and the display that the test
// runner gives each test) before any test makes a GL context.
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

#include <QGuiApplication>

#include <gmock/gmock.h>

namespace {

// Mesa unloads its driver when the display closes, at exit, and the thread
// checker ends the process when a library its suppressions ignore is
// unloaded (the leak checker could not name what it still held either):
// every loaded library stays in memory.
void keep_libraries_loaded()
{
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name != nullptr && *info->dlpi_name != '\0')
                static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    // Outside the iteration, which holds the loader's lock.
    for (const auto& name : names)
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    QGuiApplication application(argc, argv);
    const int result = RUN_ALL_TESTS();
    keep_libraries_loaded();
    return result;
}
