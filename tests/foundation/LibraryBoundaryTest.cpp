// The allocator and the exception types work across the library boundary: a module built apart
// from libmivosr and loaded at run time exchanges strings and lists with the test and throws
// exceptions the test catches by type.
#include "foundation/Exception.h"
#include "foundation/StringBase.h"
#include "foundation/Vector.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <new>

namespace {

using ko::xel::StringBase;
using ko::xel::Vector;

class LibraryBoundary : public testing::Test {
protected:
    void SetUp() override {
        plugin_ = dlopen(MIVOSR_TEST_PLUGIN_DIR "/FoundationPlugin.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(plugin_, nullptr) << dlerror();
    }
    void TearDown() override {
        if (plugin_)
            dlclose(plugin_);
    }
    template <class Function> Function* Entry(const char* name) {
        void* entry = dlsym(plugin_, name);
        EXPECT_NE(entry, nullptr) << name;
        return reinterpret_cast<Function*>(entry);
    }

private:
    void* plugin_ = nullptr;
};

TEST_F(LibraryBoundary, BuffersMadeOnOneSideAreFreedOnTheOther) {
    alignas(StringBase) unsigned char stringStorage[sizeof(StringBase)];
    Entry<void(void*)>("PluginMakeString")(stringStorage);
    auto* made = std::launder(reinterpret_cast<StringBase*>(stringStorage));
    EXPECT_EQ(*made, u"made by the plugin");
    made->Append(u'!'); // reallocated here
    made->~StringBase();

    alignas(Vector<StringBase>) unsigned char listStorage[sizeof(Vector<StringBase>)];
    Entry<void(void*)>("PluginMakeList")(listStorage);
    auto* list = std::launder(reinterpret_cast<Vector<StringBase>*>(listStorage));
    ASSERT_EQ(list->Size(), 3u);
    EXPECT_EQ(*list->At(2), u"third");
    list->PushBack(StringBase(u"fourth")); // the plugin's buffer grows here
    list->~Vector<StringBase>();

    StringBase ours(u"made by the test");
    auto* ourList = new (listStorage) Vector<StringBase>();
    ourList->PushBack(ours);
    Entry<void(StringBase*, Vector<StringBase>*)>("PluginGrowAndFree")(&ours, ourList);
    EXPECT_EQ(ours, u"made by the test and grown by the plugin");
}

TEST_F(LibraryBoundary, ExceptionsThrownInThePluginAreCaughtByType) {
    try {
        Entry<void()>("PluginOverflow")();
        FAIL() << "no exception";
    } catch (const ko::xel::exception::OutOfRange& e) {
        EXPECT_STREQ(e.GetFile(), "SafeInteger.h");
        EXPECT_EQ(e.GetCode(), static_cast<std::int32_t>(0x8ABC7007u));
    }
}

} // namespace
