// A plugin-like module built apart from libmivosr that reaches a model only through its
// interfaces: it asks for the second interface, reads the folders, walks the entities and
// their attributes, creates an attribute, catches the result codes the model throws by type, and
// gives back every reference it took.
#include "foundation/Com.h"
#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "model/IAttributeOv.h"
#include "model/IEntityOv.h"
#include "model/IKroInfoOv.h"
#include "model/IModelOv.h"
#include "values/ErrCodeOv.h"
#include "values/ValTypOv.h"

#include <cstdint>

namespace {

// Gives a reference back however the scope ends.
class ReleaseOnExit {
public:
    explicit ReleaseOnExit(ko::com::IUnknown* object) : object_(object) {}
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;
    ~ReleaseOnExit() { object_->Release(); }

private:
    ko::com::IUnknown* object_;
};

} // namespace

extern "C" {

// The installation and plugin-library folders as the model's IKroInfoOv answers them.
MIVOSR_API ko::com::HRESULT PluginReadKroFolders(Orvel::IModelOv* model,
                                                 ko::xel::StringBase* kroDir,
                                                 ko::xel::StringBase* kroBinDir) {
    void* object = nullptr;
    const ko::com::HRESULT result = model->QueryInterface(Orvel::IID_IKroInfoOv, &object);
    if (result != ko::com::S_OK)
        return result;
    auto* kroInfo = static_cast<Orvel::IKroInfoOv*>(object);
    ReleaseOnExit release(kroInfo);
    *kroDir = kroInfo->GetKroDir();
    *kroBinDir = kroInfo->GetKroBinDir();
    return ko::com::S_OK;
}

// The result code GetEnum throws for the name (ERR_OK when it finds the enumeration).
MIVOSR_API Orvel::cErrCodeOv PluginGetEnumCode(Orvel::IModelOv* model,
                                               const ko::xel::StringBase* name) {
    model->AddRef();
    ReleaseOnExit release(model);
    try {
        model->GetEnum(*name);
    } catch (Orvel::cErrCodeOv code) {
        return code;
    }
    return Orvel::ERR_OK;
}

// Walks every entity and its attributes, counting the attributes, then gives the first entity
// a new attribute named newName and answers the code that asking for an unknown attribute
// throws.
MIVOSR_API Orvel::cErrCodeOv PluginWalkAndCreate(Orvel::IModelOv* model,
                                                 const ko::xel::StringBase* newName,
                                                 std::int32_t* attributes) {
    *attributes = 0;
    for (std::int32_t e = 0; e < model->CountEntityItems(); ++e) {
        Orvel::IEntityOv* entity = model->GetEntityItem(e);
        for (std::int32_t a = 0; a < entity->CountAttributeItems(); ++a)
            if (!entity->GetAttributeItem(a)->GetAppName().IsEmpty())
                ++*attributes;
    }
    Orvel::IEntityOv* first = model->GetEntityItem(0);
    first->CreateAttribute(*newName, Orvel::TYP_I32, 0, 1);
    try {
        first->GetAttribute(ko::xel::StringBase(u"no such attribute"));
    } catch (Orvel::cErrCodeOv code) {
        return code;
    }
    return Orvel::ERR_OK;
}

} // extern "C"
