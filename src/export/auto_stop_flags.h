#pragma once
// "Auto add stop flag": a movie with buttons that start it playing again
// stops where each such button appears, so the viewer has time to press it.
#include <cstdint>
#include <vector>

class button_object;
class group_object;
class vistrel;

// True when the button's click actions hold a Play action.
bool ButtonHasPlayAction(const button_object& button);

// Appends the start time of every button with a Play action among the
// group's children, groups inside it included.
void CollectGroupStopTimes(const group_object& group, std::vector<uint32_t>& times);

// Adds a stop flag at the start of every button with a Play action (in
// groups too) to the movie's own flags, all in ascending time order; equal
// times are all kept. Meant for the export's copy of a movie.
void AddAutomaticStopFlags(vistrel& movie);
