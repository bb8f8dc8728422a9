#pragma once
// Objects by type code: making an empty object of a class, and reading and
// writing one "type byte + record" element of the project file (the store's
// list and a group's children).
#include "items/timeline_object.h"
#include "platform/archive.h"

// Builds an empty object of the class of a type code (start and end 0), or
// null for a code without a class.
ObjectPtr make_object(unsigned type);
// Reads one "type byte + record" element. An unknown code or a group nested
// deeper than max_group_depth stops the load with an ArchiveException
// (bad_data): objects carry no length, so nothing after it can be trusted.
ObjectPtr read_object_element(platform::Archive& ar, int depth = 0);
void write_object_element(platform::Archive& ar, timeline_object& object);
constexpr int max_group_depth = 32;
