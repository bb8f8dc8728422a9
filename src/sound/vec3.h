#pragma once
// Two vector routines of the sound playback engine (positions of sounds).
struct vec3 {
  float x = 0, y = 0, z = 0;
};

// a.z * b.z + a.y * b.y + a.x * b.x, summed in that order.
float vec3_dot(const vec3& a, const vec3& b);
// Scales v to length 1 (unless its length is 0) and returns the length.
float vec3_normalize(vec3& v);
