// STEP data records: fields, values by type and the column counter.
#include "exchange/StepRecordWriter.h"

#include "exchange/FormatStepReal.h"
#include "model/ToAttributeOv.h"
#include "model/ToChannelOv.h"
#include "model/ToEntityOv.h"
#include "model/ToInstOv.h"
#include "model/ToStructureOv.h"
#include "values/StringUtilities.h"
#include "values/ValElementType.h"

using ko::xel::StringBase;

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The units the ANSI code page would not read back as themselves from a byte.
bool NeedsWideEscape(char16_t unit) {
    return (unit >= 0x80 && unit <= 0x9F) || unit > 0xFF;
}

// An enumeration value the reader takes as one: letters, digits and underscores, and not one of
// the three logicals.
bool IsEnumerationWord(const StringBase& upper) {
    // A lone T, F or U would read back as a logical. The caller passes upper case, so small
    // letters need no test here.
    if (upper.IsEmpty() ||
        (upper.Size() == 1 && (upper == u"T" || upper == u"F" || upper == u"U"))) {
        return false;
    }
    for (std::uint32_t i = 0; i < upper.Size(); ++i) {
        const char16_t c = *upper.At(i);
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_')) {
            return false;
        }
    }
    return true;
}

} // namespace

// Takes the text unit by unit, gathering neighbouring wide units into one run. The units A,
// apostrophe, 0xE9, 0x20AC come out as 'A''/X/E9\X2\20AC\X0\'.
void PutStepText(ExchangeTextOutput& out, const StringBase& text) {
    out.Put('\'');
    const char16_t* p = text.CStr();
    const char16_t* const end = p + text.Size();
    while (p != end) {
        const char16_t unit = *p;
        // This test comes first, so the branches below see only units up to 0xFF, for which two
        // hex digits are enough.
        if (NeedsWideEscape(unit)) {
            out.Put("\\X2\\", 4);
            for (; p != end && NeedsWideEscape(*p); ++p) {
                // The highest four bits go first, which gives four digits for every unit: 0x0080
                // becomes 0080.
                for (int shift = 12; shift >= 0; shift -= 4) {
                    out.Put(kHex[(*p >> shift) & 0xF]);
                }
            }
            out.Put("\\X0\\", 4);
            // The inner loop already stands behind the run, so the increment at the end must be
            // skipped.
            continue;
        }
        // Only the slash is escaped, which is enough to break the pattern: the plain text /X/41 is
        // written as /X/2FX/41.
        const bool startsEscape = unit == u'/' && end - p >= 3 && p[1] == u'X' && p[2] == u'/';
        if (unit == u'\'') {
            out.Put("''", 2);
        } else if (unit < 0x20 || unit >= 0x7F || unit == u'\\' || startsEscape) {
            const char escape[5] = {'/', 'X', '/', kHex[unit >> 4], kHex[unit & 0xF]};
            out.Put(escape, 5);
        } else {
            out.Put(static_cast<char>(unit));
        }
        ++p;
    }
    out.Put('\'');
}

StepRecordWriter::StepRecordWriter(ExchangeTextOutput& out, ToStructureOv& store,
                                   const StepRecordNumbers& numbers)
    : out_(out), store_(store), numbers_(numbers) {}

void StepRecordWriter::PrepareEntity_(ToEntityOv* entity) {
    entity_ = entity;
    name_ = ko::xel::NarrowString(MakeUpper(entity->GetEntityName()));
    fields_.clear();
    const std::int32_t count = entity->CountAttributes();
    // Attributes are numbered from 1. Field keeps that number, because skipped inverse attributes
    // make it differ from the index in fields_.
    for (std::int32_t a = 1; a <= count; ++a) {
        // Inverse attributes are the other side of a reference the file holds already.
        if (entity->GetAttrBez(a, ATTR_INVERSE) != 0) {
            continue;
        }
        fields_.push_back({a, entity->GetAttributeAggrType(a) == AGGR_SEQUENCE,
                           entity->GetAttrBez(a, ATTR_LOGICAL), entity->GetAttrBez(a, ATTR_DEFTYPE),
                           entity->GetAttrBez(a, ATTR_GAP_COUNT)});
    }
}

Orvel::cErrCodeOv StepRecordWriter::WriteRecord(ToInstOv& instance, std::int32_t number) {
    // Instances of one entity in a row share the prepared name and fields; alternating entities
    // cause a new preparation for each record.
    if (instance.GetMyEntity() != entity_) {
        PrepareEntity_(instance.GetMyEntity());
    }
    out_.Put('#');
    out_.PutInteger(number);
    out_.Put('=');
    out_.Put(name_.CStr(), name_.Size());
    out_.Put('(');
    // The counter is an estimate, not the exact column: 7 stands for the number and the
    // punctuation before the first field. A name of 15 characters starts it at 22.
    counter_ = static_cast<std::int32_t>(name_.Size()) + 7;
    bool first = true;
    for (const Field& field : fields_) {
        if (!first) {
            out_.Put(',');
        }
        first = false;
        // The break comes after the comma and before the value, so a value itself is not split.
        BreakLineAt_(61);
        const Orvel::cErrCodeOv code = WriteField_(instance, field);
        if (code != Orvel::ERR_OK) {
            return code;
        }
        // Each gap is an extra empty place after the field: a value 5 with two gaps becomes 5,$,$.
        for (std::int32_t gap = 0; gap < field.gaps; ++gap) {
            out_.Put(",$", 2);
        }
    }
    out_.Put(");\n", 3);
    return Orvel::ERR_OK;
}

Orvel::cErrCodeOv StepRecordWriter::WriteField_(ToInstOv& instance, const Field& field) {
    std::int32_t count = 0;
    ToChannelOv* channel = nullptr;
    // An untouched channel of an unbound in-memory instance holds nothing; asking for it would
    // only give it storage.
    if (instance.WhichInstance() != INST_INTERNAL || instance.IsThereAChannel(field.attribute)) {
        const Orvel::cErrCodeOv code = instance.CountValues(field.attribute, count);
        channel = instance.GetChannelByIndex(field.attribute);
        if (channel == nullptr) {
            // Leaving the field out would shift every later field into the wrong attribute.
            return code != Orvel::ERR_OK ? code : Orvel::ERR_NOT_SUPPORTED;
        }
    }
    // An empty sequence is written as (), while an empty single field needs a $ to hold its place.
    if (field.sequence) {
        out_.Put('(');
    } else if (count < 1) {
        PutEmpty_();
    }
    Orvel::cErrCodeOv code = Orvel::ERR_OK;
    // A count above 0 can come only from the branch above, which returns when there is no channel,
    // so channel is not null here.
    if (count >= 1) {
        // The value type known at run time selects the C++ type: the first function gets a tag
        // naming it and calls the matching WriteValues_, the second handles types without a
        // written form.
        code = Orvel::VisitValType<ToInstOv*>(
            channel->GetValueType(),
            [&](auto element) {
                return WriteValues_<typename decltype(element)::type>(*channel, count, field);
            },
            [&] {
                // No value of these types has a form the reader takes.
                for (std::int32_t position = 1; position <= count; ++position) {
                    if (position > 1) {
                        out_.Put(',');
                        BreakLineAt_(61);
                    }
                    PutEmpty_();
                }
                return Orvel::ERR_OK;
            });
    }
    if (field.sequence) {
        out_.Put(')');
    }
    return code;
}

template <class T>
Orvel::cErrCodeOv StepRecordWriter::WriteValues_(ToChannelOv& channel, std::int32_t count,
                                                 const Field& field) {
    // One object serves all positions. It is written out only after GetValue returned ERR_OK, so a
    // value from an earlier position is not repeated for an unset one: 4, unset, 7 gives 4,$,7.
    T value{};
    for (std::int32_t position = 1; position <= count; ++position) {
        if (position > 1) {
            out_.Put(',');
            BreakLineAt_(61);
        }
        const Orvel::cErrCodeOv code = channel.GetValue(position, &value);
        if (code == Orvel::ERR_NOT_SET) {
            // An empty place keeps the later values at their positions.
            PutEmpty_();
        } else if (code != Orvel::ERR_OK) {
            return code;
        } else {
            PutValue_(value, field);
        }
    }
    return Orvel::ERR_OK;
}

void StepRecordWriter::PutEmpty_() {
    out_.Put('$');
    // One for the $ and one for the comma that may follow.
    counter_ += 2;
}

void StepRecordWriter::BreakLineAt_(std::int32_t column) {
    // The counter never goes below 0, so a column of 0 or less forces a break.
    if (counter_ >= column) {
        out_.Put('\n');
        counter_ = 0;
    }
}

void StepRecordWriter::PutValue_(std::uint8_t value, const Field&) {
    out_.PutInteger(value);
    // A fixed estimate, whatever the number of digits; the other integer overloads count the same
    // way.
    counter_ += 3;
}

void StepRecordWriter::PutValue_(std::int16_t value, const Field& field) {
    // Logicals are held as 16-bit integers, and every value other than 0 and 1 is written as
    // unknown.
    if (field.logical != 0) {
        out_.Put(value == 0 ? ".F." : value == 1 ? ".T." : ".U.", 3);
    } else {
        out_.PutInteger(value);
    }
    counter_ += 4;
}

void StepRecordWriter::PutValue_(std::int32_t value, const Field&) {
    out_.PutInteger(value);
    counter_ += 3;
}

void StepRecordWriter::PutValue_(std::int64_t value, const Field&) {
    out_.PutInteger(value);
    counter_ += 8;
}

void StepRecordWriter::PutValue_(std::uint64_t value, const Field&) {
    out_.PutInteger(value);
    counter_ += 8;
}

void StepRecordWriter::PutValue_(float value, const Field&) {
    char text[kStepRealCapacity];
    out_.Put(text, static_cast<std::size_t>(FormatStepFloat(value, text)));
    counter_ += 12;
}

void StepRecordWriter::PutValue_(double value, const Field&) {
    char text[kStepRealCapacity];
    const std::int32_t length = FormatStepReal(value, text);
    out_.Put(text, static_cast<std::size_t>(length));
    // Here the real length is known and counted, plus one for the comma; the float overload adds a
    // flat 12.
    counter_ += length + 1;
}

void StepRecordWriter::PutValue_(const Orvel::ToTimeOv& value, const Field&) {
    if (value == store_.NOVALUE_T()) {
        PutEmpty_();
        return;
    }
    char digits[24];
    // 14 digits for date and time to the second are followed by nine for the fraction.
    value.FormatDigits(23, digits);
    // Nanoseconds, then microseconds, then milliseconds go while they are all zeros.
    std::size_t length = 23;
    // Whole groups of three zeros are cut: a fraction of 500000000 shrinks from 23 digits to 17
    // and keeps 500. The limit of 14 protects zeros that belong to the time itself.
    while (length > 14 && digits[length - 1] == '0' && digits[length - 2] == '0' &&
           digits[length - 3] == '0') {
        length -= 3;
    }
    out_.Put('\'');
    out_.Put(digits, length);
    out_.Put('\'');
    // 14 digits, two apostrophes and a comma make 17; fraction digits are not counted.
    counter_ += 17;
}

void StepRecordWriter::PutValue_(const StringBase& value, const Field& field) {
    const auto length = static_cast<std::int32_t>(value.Size());
    // The longer the text, the earlier the break: 20 characters break from column 57 on, and 77 or
    // more always start a new line.
    BreakLineAt_(77 - length);
    if (value.EqualsNoCase(store_.NOVALUE_CS())) {
        PutEmpty_();
        return;
    }
    // Counts the two delimiters and a comma, but not the extra characters of escapes.
    counter_ += length + 3;
    // With deftype 1, Steel becomes .STEEL. without apostrophes. A value that is no enumeration
    // word, such as "a b" or a lone T, falls through and is quoted in its original case.
    if (field.deftype == 1) {
        const StringBase upper = MakeUpper(value);
        if (IsEnumerationWord(upper)) {
            out_.Put('.');
            out_.PutAscii(upper);
            out_.Put('.');
            return;
        }
    }
    PutStepText(out_, value);
}

// The numbers must be complete before the first record is written, since a reference may point to
// a record further down.
void StepRecordWriter::PutValue_(ToInstOv* value, const Field&) {
    // A reference to an instance the file holds no record of has no number to point to.
    const std::int32_t number = value != nullptr ? numbers_.Find(value) : 0;
    if (number == 0) {
        PutEmpty_();
        return;
    }
    out_.Put('#');
    out_.PutInteger(number);
    counter_ += 5;
}
