#pragma once
// The look of the three control bars, one for the pictures the editing view
// draws below the page (tools/make_toolbar_images) and the bar movies the SWF
// export copies into a movie (tools/make_playbars), so that the movie plays
// with the bar the editor shows.
//
// A bar is drawn in pixels of a strip kHeight high: a left piece of `left`
// pixels with the play, pause and stop marks, a right piece of `right` pixels
// at the right end with a loudness wedge, and between them the progress
// groove, which runs from kGrooveLeft in the left piece to kGrooveIntoRight
// pixels into the right piece. The editor's picture holds the left piece, a
// 10-pixel column that stretches over the middle and the right piece; the
// movie's bar lays the same pieces out over the stage's width.
namespace controlbar {

struct Rgb {
  int r, g, b;
};

struct Look {
  int left, right;  // widths of the left and the right piece
  Rgb face;         // the strip
  Rgb mark;         // the play, pause and stop marks and the wedge
  Rgb groove;       // the progress groove: the face darkened
};

inline constexpr Look kLooks[3] = {
    {216, 88, {64, 64, 64}, {230, 230, 230}, {40, 40, 40}},
    {223, 94, {48, 84, 150}, {250, 250, 250}, {30, 53, 94}},
    {250, 110, {200, 200, 206}, {40, 40, 48}, {125, 125, 129}},
};

inline constexpr int kHeight = 23;
// Play: a triangle; pause: two bars; stop: a square (x, y, width, height).
inline constexpr double kPlay[3][2] = {{8, 5}, {17, 11.5}, {8, 18}};
inline constexpr int kPauseBars[2][4] = {{26, 5, 3, 13}, {32, 5, 3, 13}};
inline constexpr int kStop[4] = {44, 6, 11, 11};
inline constexpr int kGrooveLeft = 66, kGrooveTop = 10, kGrooveHeight = 3, kGrooveIntoRight = 12;
// The wedge: from `kWedgeFrom` to `kWedgeTo` pixels before the right end,
// its low side at kWedgeBottom, its high end at kWedgeTop.
inline constexpr int kWedgeFrom = 40, kWedgeTo = 8, kWedgeTop = 5, kWedgeBottom = 17;

}  // namespace controlbar
