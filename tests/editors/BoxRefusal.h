// What an editor says when it refuses a number box of a content record: the box's name and the range the game's
// table of ranges gives the record's member.
#pragma once

#include "UGH_data.h"

#include <string>
#include <string_view>

inline std::string BoxRefusal(const std::string& name, TNumberFile file, std::string_view member)
{
    const TNumberField* field = FindNumberField(file, member);
    if (!field) return name + ": a whole number";
    return name + ": a whole number from " + std::to_string(field->Low) + " to " + std::to_string(field->High);
}
