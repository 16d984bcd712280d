// STEP physical files: header section from the header instances, data section entity by
// entity, each instance numbered by its entity's base number and its position.
#include "exchange/StepFileWriter.h"

#include "exchange/ExchangeTextOutput.h"
#include "exchange/StepHeaderEntities.h"
#include "exchange/StepRecordWriter.h"
#include "exchange/StepTimeStamp.h"
#include "exchange/WriteWholeFile.h"
#include "model/ToEntityOv.h"
#include "model/ToInstOv.h"
#include "model/ToStructureOv.h"

#include <new>
#include <vector>

using ko::xel::StringBase;

namespace {

constexpr char16_t kHeaderSchema[] = u"header_schema";
constexpr char16_t kDefaultSchema[] = u"trelk_mur1";

// Switches the store's filter off for one save (or one header look-up): the base numbers and
// the last header instances count all local instances, which are taken by position from the
// live list.
class FilterOff {
public:
    explicit FilterOff(ToStructureOv& store) : store_(store), saved_(store.IsFilterActive()) {
        store_.SetFilterActive(0);
    }
    FilterOff(const FilterOff&) = delete;
    FilterOff& operator=(const FilterOff&) = delete;
    ~FilterOff() { store_.SetFilterActive(saved_); }

private:
    ToStructureOv& store_;
    std::int32_t saved_;
};

// The header entity of that name, created with its attributes under the header schema when
// missing; null when it cannot be.
ToEntityOv* HeaderEntity(ToStructureOv& store, const char16_t* name) {
    if (ToEntityOv* entity = store.GetEntityByName(name)) {
        return entity;
    }
    store.SetSchema(kHeaderSchema);
    ToEntityOv* entity = store.CreateEntity(name, -1);
    if (entity != nullptr) {
        Orvel::AddStepHeaderAttributes(*entity, false);
    }
    return entity;
}

// Sets the values of a text attribute of a new header instance, when it has that attribute.
void SetDefault(ToInstOv& instance, const char16_t* name,
                std::initializer_list<StringBase> values) {
    if (instance.GetChannelIndex(name) != 0) {
        instance.SetVal(name, 1, static_cast<std::int32_t>(values.size()), values.begin(),
                        Orvel::TYP_STRING);
    }
}

// The last instance of the entity, or a new one whose defaults fill sets.
template <class Fill> ToInstOv* HeaderInstance(ToEntityOv* entity, Fill fill) {
    if (entity == nullptr) {
        return nullptr;
    }
    const std::int32_t count = entity->CountInstances(WHICH_ALL);
    if (count > 0) {
        return entity->GetInstanceByIndex(count);
    }
    Orvel::cErrCodeOv code = Orvel::ERR_OK;
    ToInstOv* instance = entity->CreateInstance(&code);
    if (instance != nullptr) {
        fill(*instance);
    }
    return instance;
}

// The values of a header attribute as texts separated by ","; all of them or only the first
// (an empty text when there is none). A value that cannot be read is ''.
void PutHeaderTexts(ExchangeTextOutput& out, ToInstOv& instance, const char16_t* name, bool all) {
    const std::int32_t count = instance.CountValues(StringBase(name));
    StringBase value;
    for (std::int32_t i = 1; i <= (all ? count : 1); ++i) {
        if (i > 1) {
            out.Put(',');
        }
        if (i > count || instance.GetVal(StringBase(name), &value, i, 1) != Orvel::ERR_OK) {
            value = StringBase();
        }
        PutStepText(out, value);
    }
}

// The header records up to FILE_SCHEMA: each field after its text, from the description (0) or
// the name (1) instance; a field without attribute is this save's time stamp.
struct HeaderField {
    const char* before;
    int instance;
    const char16_t* attribute;
    bool all;
};
constexpr HeaderField kHeaderFields[] = {
    {"FILE_DESCRIPTION((", 0, u"description", true},
    {"),", 0, u"implementation_level", false},
    {");\nFILE_NAME(", 1, u"name", false},
    {",", 1, nullptr, false},
    {",\n(", 1, u"author", true},
    {"),(", 1, u"organization", true},
    {"),", 1, u"preprocessor_version", false},
    {",", 1, u"originating_system", false},
    {",", 1, u"authorisation", false},
};

void WriteHeader(ExchangeTextOutput& out, ToInstOv& description, ToInstOv& name,
                 ToInstOv& fileSchema, const StringBase& schema, const StringBase& stamp) {
    for (const HeaderField& field : kHeaderFields) {
        out.Put(field.before);
        if (field.attribute == nullptr) {
            PutStepText(out, stamp);
        } else {
            PutHeaderTexts(out, field.instance == 0 ? description : name, field.attribute,
                           field.all);
        }
    }
    out.Put(");\nFILE_SCHEMA((");
    const std::int32_t identifiers = fileSchema.CountValues(StringBase(u"schema_identifiers"));
    for (std::int32_t i = 1; i <= identifiers; ++i) {
        if (i > 1) {
            out.Put(',');
        }
        PutStepText(out, schema);
    }
    out.Put("));\n");
}

// The data section: the entities of the file's schema (or of none) with their base numbers.
Orvel::cErrCodeOv WriteData(ExchangeTextOutput& out, ToStructureOv& store,
                            const StringBase& schema) {
    std::vector<ToEntityOv*> written;
    std::size_t instances = 0;
    const std::int32_t entities = store.CountEntities();
    for (std::int32_t e = 1; e <= entities; ++e) {
        ToEntityOv* entity = store.GetEntityByIndex(e);
        const StringBase entitySchema = entity->GetSchema();
        if (entitySchema.IsEmpty() || entitySchema.EqualsNoCase(schema)) {
            written.push_back(entity);
            instances += static_cast<std::size_t>(entity->CountInstances(WHICH_ALL));
        }
    }
    // One index of all record numbers, sized once, before the first record refers to any.
    StepRecordNumbers numbers;
    numbers.Reserve(instances);
    std::int32_t base = 0;
    for (ToEntityOv* entity : written) {
        const std::int32_t count = entity->CountInstances(WHICH_ALL);
        for (std::int32_t i = 1; i <= count; ++i) {
            if (const ToInstOv* instance = entity->GetInstanceByIndex(i)) {
                numbers.Add(instance, base + i);
            }
        }
        base += count;
    }
    StepRecordWriter records(out, store, numbers);
    base = 0;
    for (ToEntityOv* entity : written) {
        const std::int32_t count = entity->CountInstances(WHICH_ALL);
        for (std::int32_t i = 1; i <= count; ++i) {
            if (ToInstOv* instance = entity->GetInstanceByIndex(i)) {
                const Orvel::cErrCodeOv code = records.WriteRecord(*instance, base + i);
                if (code != Orvel::ERR_OK) {
                    return code;
                }
            }
        }
        base += count;
    }
    return Orvel::ERR_OK;
}

} // namespace

void BuildStepHeader(ToStructureOv* store, const StringBase& schema, const StringBase& timeStamp,
                     const StringBase&, ToInstOv*& description, ToInstOv*& name,
                     ToInstOv*& fileSchema) {
    description = name = fileSchema = nullptr;
    if (store == nullptr) {
        return;
    }
    FilterOff filterOff(*store);
    const bool complete = store->GetEntityByName(u"file_description") != nullptr &&
                          store->GetEntityByName(u"file_name") != nullptr &&
                          store->GetEntityByName(u"file_schema") != nullptr;
    ToEntityOv* descriptionEntity = HeaderEntity(*store, u"file_description");
    ToEntityOv* nameEntity = HeaderEntity(*store, u"file_name");
    ToEntityOv* schemaEntity = HeaderEntity(*store, u"file_schema");
    if (!complete) {
        store->SetSchema(schema);
    }
    description = HeaderInstance(descriptionEntity, [](ToInstOv& instance) {
        SetDefault(instance, u"description", {u"STEP Export"});
        SetDefault(instance, u"implementation_level", {u"2;1"});
    });
    name = HeaderInstance(nameEntity, [&](ToInstOv& instance) {
        SetDefault(instance, u"name", {u"STEP Physical File"});
        SetDefault(instance, u"time_stamp", {timeStamp});
        SetDefault(instance, u"author", {u" "});
        SetDefault(instance, u"organization", {u"Veltrona", u"mivosr"});
        SetDefault(instance, u"preprocessor_version", {u"2.5"});
        SetDefault(instance, u"originating_system", {u"Orvel"});
        SetDefault(instance, u"authorisation", {u" "});
    });
    fileSchema = HeaderInstance(schemaEntity, [&](ToInstOv& instance) {
        SetDefault(instance, u"schema_identifiers", {schema});
    });
}

Orvel::cErrCodeOv WriteStepFile(ToStructureOv* store, std::FILE* file, const StringBase& fileName) {
    if (store == nullptr) {
        return Orvel::ERR_NULL_OBJECT;
    }
    FilterOff filterOff(*store);
    StringBase schema = store->GetSchema();
    if (schema.IsEmpty()) {
        schema = kDefaultSchema;
    }
    const StringBase stamp = StepTimeStamp();
    ExchangeTextOutput out(file);
    out.Put("ISO-10303-21;\nHEADER;\n");
    ToInstOv* description = nullptr;
    ToInstOv* name = nullptr;
    ToInstOv* fileSchema = nullptr;
    BuildStepHeader(store, schema, stamp, fileName, description, name, fileSchema);
    if (description == nullptr || name == nullptr || fileSchema == nullptr) {
        out.Flush();
        return Orvel::ERR_STEP_HEADER;
    }
    WriteHeader(out, *description, *name, *fileSchema, schema, stamp);
    out.Put("ENDSEC;\nDATA;\n");
    const Orvel::cErrCodeOv code = WriteData(out, *store, schema);
    if (code != Orvel::ERR_OK) {
        out.Flush();
        return code;
    }
    out.Put("ENDSEC;\nEND-ISO-10303-21;");
    return out.Flush() ? Orvel::ERR_OK : Orvel::ERR_PLUGIN_STATE;
}

Orvel::cErrCodeOv SaveStepFile(ToStructureOv* store, const StringBase& fileName) {
    if (store == nullptr) {
        return Orvel::ERR_NULL_OBJECT;
    }
    return WriteWholeFile(fileName,
                          [&](std::FILE* file) { return WriteStepFile(store, file, fileName); });
}
