// Twips are the window's design unit: 1,440 to the inch, whatever the screen.
// The window is drawn up in twips and placed in pixels, each length converted
// through the screen's logical resolution (dots per inch), so that it keeps
// its size in inches on any screen.
#ifndef ARREVANCE_APP_WINDOW_TWIPS_H_
#define ARREVANCE_APP_WINDOW_TWIPS_H_

namespace arrevance {

inline constexpr int kTwipsPerInch = 1440;

// The pixels nearest to twips at logical_dpi dots per inch.
// REQUIRES: twips >= 0, logical_dpi > 0.
int TwipsToPixels(int twips, int logical_dpi);

// A rectangle in twips: left, top, width, height.
struct TwipsRect {
  int left;
  int top;
  int width;
  int height;

  constexpr int right() const { return left + width; }
  constexpr int bottom() const { return top + height; }
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_TWIPS_H_
