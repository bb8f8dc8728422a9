/*
 * Computes a dot product and, from a vector's product with itself, the length for normalising.
 */
#include "sound/vec3.h"

#include <cmath>

float vec3_dot(const vec3& a, const vec3& b) { return a.z * b.z + a.y * b.y + a.x * b.x; }

float vec3_normalize(vec3& v) {
  const float length = std::sqrt(vec3_dot(v, v));
  if (length != 0) {
    v.x /= length;
    v.y /= length;
    v.z /= length;
  }
  return length;
}
