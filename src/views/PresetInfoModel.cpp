#include "views/PresetInfoModel.h"

#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "model/PresetModel.h"

namespace
{
juce::String styleName (int type)
{
    return ConstVar::getInstance()->getTypeName (type);
}
} // namespace

PresetInfoModel::PresetInfoModel (PresetModel& preset)
    : patchIndex (preset.getIntValue (SharedKeys::ppID))
    , bank (preset.getIntValue (SharedKeys::ppBank))
    , name (preset.getStringValue (SharedKeys::ppName))
    , notes (preset.getStringValue (SharedKeys::ppNotes))
    , author (preset.getStringValue (SharedKeys::ppAuthor))
    , type (styleIndexOf (preset.getIntValue (SharedKeys::ppType)))
{
    typeName = styleName (type);
}

PresetInfoModel::PresetInfoModel (const PresetInfoModel& other)
    : patchIndex (other.patchIndex)
    , bank (other.bank)
    , name (other.name)
    , notes (other.notes)
    , author (other.author)
    , typeName (styleName (other.type))
    , type (other.type)
{
}

PresetInfoModel& PresetInfoModel::operator= (const PresetInfoModel& other)
{
    if (this != &other)
    {
        patchIndex = other.patchIndex;
        bank = other.bank;
        name = other.name;
        notes = other.notes;
        author = other.author;
        type = other.type;
        typeName = styleName (type);
    }
    return *this;
}

PresetInfoModel::~PresetInfoModel() = default;

juce::String PresetInfoModel::getTypeName() const
{
    return styleName (type);
}

int PresetInfoModel::styleIndexOf (int type)
{
    return ConstVar::isValidTypeIndex (type) ? type : 0;
}
