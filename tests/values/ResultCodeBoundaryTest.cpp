// Result codes are thrown by value across the library boundary: a module built apart and loaded
// at run time throws codes the host catches by type, and catches the codes the host throws.
#include "values/ErrCodeOv.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

void HostThrowsWriteProtected() {
    throw Orvel::ERR_WRITE_PROTECTED;
}

TEST(ResultCodes, AreCaughtByTypeOnBothSidesOfTheBoundary) {
    void* plugin = dlopen(MIVOSR_TEST_PLUGIN_DIR "/ValuesPlugin.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    auto* pluginThrow =
        reinterpret_cast<void (*)(Orvel::cErrCodeOv)>(dlsym(plugin, "PluginThrowResultCode"));
    auto* pluginCatch =
        reinterpret_cast<Orvel::cErrCodeOv (*)(void (*)())>(dlsym(plugin, "PluginCatchResultCode"));
    ASSERT_NE(pluginThrow, nullptr);
    ASSERT_NE(pluginCatch, nullptr);

    Orvel::cErrCodeOv caught = Orvel::ERR_OK;
    try {
        pluginThrow(Orvel::ERR_NOT_SET);
    } catch (Orvel::cErrCodeOv code) {
        caught = code;
    }
    EXPECT_EQ(caught, Orvel::ERR_NOT_SET);
    EXPECT_EQ(pluginCatch(HostThrowsWriteProtected), Orvel::ERR_WRITE_PROTECTED);
    dlclose(plugin);
}

} // namespace
