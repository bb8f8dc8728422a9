/*
 * Turns type codes into objects and moves single elements between an archive and memory. Reading
 * takes one code byte, builds an empty object through make_object and lets that object read its
 * own record. Writing puts the byte down first and the record after it, so both directions must
 * keep this order.
 */
#include "items/object_factory.h"

#include <string>

#include "items/button_object.h"
#include "items/group_object.h"
#include "items/image_cache.h"
#include "items/shape_objects.h"
#include "items/sound_object.h"
#include "items/text_objects.h"

ObjectPtr make_object(unsigned type) {
  switch (type) {
    case OBJ_RECT: return ObjectPtr(new rect_object(0, 0));
    case OBJ_LINE: return ObjectPtr(new line_object(0, 0));
    case OBJ_ELLIPSE: return ObjectPtr(new ellipse_object(0, 0));
    case OBJ_TEXT: return ObjectPtr(new text_object(0, 0));
    case OBJ_IMAGE: return ObjectPtr(new image_object(0, 0));
    case OBJ_NOTE: return ObjectPtr(new note_object(0, 0));
    case OBJ_BUTTON: return ObjectPtr(new button_object(0, 0));
    case OBJ_SOUND: return ObjectPtr(new sound_object(0, 0));
    case OBJ_LOADING_BAR: return ObjectPtr(new loading_bar_object(0, 0));
    case OBJ_CONTROL_BAR: return ObjectPtr(new control_bar_object(0, 0));
    case OBJ_TEXT_FIELD: return ObjectPtr(new text_field_object(0, 0));
    case OBJ_GROUP: return ObjectPtr(new group_object(0, 0));
    case OBJ_COLORFUL_NOTE: return ObjectPtr(new colorful_note_object(0, 0));
    default: return nullptr;
  }
}

ObjectPtr read_object_element(platform::Archive& ar, int depth) {
  using platform::ArchiveException;
  // Taken before the code byte is read, so both error messages give the offset of that byte and
  // not of the one after it.
  const uint64_t at = ar.position();
  const uint8_t code = ar.read_u8();
  // Depth 32 still loads; 33 is refused before an object is built or its record read.
  if (depth > max_group_depth)
    throw ArchiveException(ArchiveException::bad_data,
                           "groups nested deeper than " + std::to_string(max_group_depth) + " at byte " +
                               std::to_string(at));
  ObjectPtr object = make_object(code);
  if (!object)
    throw ArchiveException(ArchiveException::bad_data,
                           "unknown object type code " + std::to_string(code) + " at byte " + std::to_string(at));
  // A group needs the depth handed on for the limit above to reach its children; plain serialize
  // has no parameter for it.
  if (auto* group = dynamic_cast<group_object*>(object.get()))
    group->serialize_nested(ar, depth);
  else
    object->serialize(ar);
  return object;
}

void write_object_element(platform::Archive& ar, timeline_object& object) {
  ar.write_u8(object.type());
  object.serialize(ar);
}
