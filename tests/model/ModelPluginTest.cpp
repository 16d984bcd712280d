// A module built apart from the library and loaded at run time uses a model through its
// interfaces: it gets the second interface and the folders, catches the model's result codes by
// type, and leaves the count where it found it.
#include "model/IModelOv.h"
#include "model/ToEntityOv.h"
#include "model/ToStructureOv.h"
#include "tests/model/ModelFakes.h"
#include "tests/model/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using ko::xel::StringBase;

// Each case loads the plugin with dlopen, finds its entry points by name with dlsym, and hands
// them a model built on this side of the boundary. The plugin answers through result codes and out
// parameters, which are then compared with what was put into the model. The function pointers are
// valid only until dlclose, so every plugin call comes before it.
TEST(ModelPlugin, UsesTheModelThroughItsInterfaces) {
    // RTLD_NOW binds every undefined function at load, so an unresolved symbol fails the assertion
    // below instead of a later call.
    void* plugin = dlopen(MIVOSR_TEST_PLUGIN_DIR "/ModelPlugin.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    auto* readFolders =
        reinterpret_cast<ko::com::HRESULT (*)(Orvel::IModelOv*, StringBase*, StringBase*)>(
            dlsym(plugin, "PluginReadKroFolders"));
    auto* getEnumCode =
        reinterpret_cast<Orvel::cErrCodeOv (*)(Orvel::IModelOv*, const StringBase*)>(
            dlsym(plugin, "PluginGetEnumCode"));
    ASSERT_NE(readFolders, nullptr);
    ASSERT_NE(getEnumCode, nullptr);

    ReleaseTally tally;
    TestModel model;
    model.InsertEnum_(new FakeEnum(tally, u"units"));
    Orvel::SetKroDirectories(u"/opt/kro/", u"/opt/kro/plugins/");

    StringBase kroDir, kroBinDir;
    EXPECT_EQ(readFolders(&model, &kroDir, &kroBinDir), ko::com::S_OK);
    EXPECT_EQ(kroDir, u"/opt/kro/");
    EXPECT_EQ(kroBinDir, u"/opt/kro/plugins/");
    const StringBase unknown(u"colours"), known(u"units");
    // Only "units" was inserted, so "colours" must come back as an error code and not as an
    // exception crossing into the test.
    EXPECT_EQ(getEnumCode(&model, &unknown), Orvel::ERR_ENUMERATION);
    EXPECT_EQ(getEnumCode(&model, &known), Orvel::ERR_OK);
    EXPECT_EQ(CountOf(model), 1u);

    // The folders are set through a free function, not on the model, so they are emptied here to
    // keep them from later tests.
    Orvel::SetKroDirectories(StringBase(), StringBase());
    dlclose(plugin);
}

TEST(ModelPlugin, WalksEntitiesAndCreatesAnAttribute) {
    void* plugin = dlopen(MIVOSR_TEST_PLUGIN_DIR "/ModelPlugin.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    auto* walkAndCreate =
        reinterpret_cast<Orvel::cErrCodeOv (*)(Orvel::IModelOv*, const StringBase*, std::int32_t*)>(
            dlsym(plugin, "PluginWalkAndCreate"));
    ASSERT_NE(walkAndCreate, nullptr);

    mivosr_test::StorePtr store = mivosr_test::NewStore();
    store->SetSchema(u"base");
    ToEntityOv* base = store->CreateEntity(u"zbase", 0);
    base->AddAttribute(u"id", Orvel::TYP_I64);
    store->SetSchema(u"app");
    ToEntityOv* test = store->CreateSubEntity(u"Test", base, 0);
    test->AddAttribute(u"name", Orvel::TYP_STRING);
    // Test was created after zbase; the sort brings it to index 1, the first position.
    store->SortEntities(0); // Test first
    ToEntityOv* first = store->GetEntityByIndex(1);
    ASSERT_EQ(first, test);

    const StringBase newName(u"count");
    std::int32_t attributes = 0;
    // An error code is expected here even though the new attribute does get created, as the type
    // lookup of "count" below confirms.
    EXPECT_EQ(walkAndCreate(store.get(), &newName, &attributes), Orvel::ERR_ATTR_NOT_FOUND);
    EXPECT_EQ(attributes, 3);
    EXPECT_EQ(test->GetAttributeDataType(u"count"), Orvel::TYP_I32);
    dlclose(plugin);
}

} // namespace
