#include "model/IKernelSettingsImpOv.h"

#include "values/ToConvertOv.h"
#include "values/ToGenValsOv.h"

namespace Orvel {

void IKernelSettingsImpOv::GetNoValue(const cValTypOv& type, ToGenValsOv& values) {
    const ToConvertOv& c = *converter_;
    switch (type) {
    case TYP_U8:
        values.SetValue(c.NoValueByte);
        break;
    case TYP_I16:
        values.SetValue(c.NoValueShort);
        break;
    case TYP_I32:
        values.SetValue(c.NoValueLong);
        break;
    case TYP_I64:
        values.SetValue(c.NoValueInt64);
        break;
    case TYP_F32:
        values.SetValue(c.NoValueFloat);
        break;
    case TYP_F64:
        values.SetValue(c.NoValueDouble);
        break;
    case TYP_TIME:
        values.SetValue(c.NoValueTime);
        break;
    case TYP_STRING:
        values.SetValue(c.NoValueString);
        break;
    default:
        break; // no marker of this type is handed out
    }
}

} // namespace Orvel
